#pragma once

// Helpers of the account and child tests: child records as "/student/list" gives them, a picture
// file to pick, and the session store of a signed-in account.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QWidget;

namespace HomeAccountKit {

// A child record of the list reply.
QJsonObject childRecord(const QString& id, const QString& name, const QString& birthday = QString(),
                        const QString& levels = QStringLiteral("2,6"),
                        const QString& sex = QStringLiteral("1"));
// Children 100231, 100232, … (the first is the current one).
QJsonArray children(int count);
// Account 20001 with phone 13800138000 and child 100231 as the current one.
void signIn();
// A small PNG file in `folder`; returns its path.
QString pictureFile(const QString& folder);
// The texts of the toasts now shown in any window.
QStringList allToasts();

} // namespace HomeAccountKit
