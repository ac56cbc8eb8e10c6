#pragma once

#include "signin/GHLoginModel.h"

#include <QJsonValue>
#include <optional>

// Writes a sign-in or registration reply into the session store. Every field is written: one the
// reply lacks is stored empty, so nothing of an account signed in before stays behind.
class LoginSession {
public:
    // The account, its session token and the current child; without a child the child's fields are
    // cleared.
    static void store(const GHLoginModel& model, const GHLoginStudentListsModel* child);
    // Only the current child.
    static void storeChild(const GHLoginStudentListsModel* child);
    // The text, or the empty text in place of a missing one.
    static QString present(const QString& value);
    // The chosen child's session token of a child choice's reply ("token"), when it is a text.
    static std::optional<QString> studentToken(const QJsonValue& reply);
};
