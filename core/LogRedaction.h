#pragma once

#include <QJsonValue>
#include <QString>

// Secrets never reach the log: the values of these keys are written as "***".
namespace LogRedaction {

bool isSecretKey(const QString& key);
QJsonValue redact(const QJsonValue& value);
// "***" for a non-empty secret, the empty text otherwise.
QString mask(const QString& secret);

} // namespace LogRedaction
