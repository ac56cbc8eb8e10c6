/*
 * Copies the fields of a sign-in model and its chosen child into the shared Singleton, and reads
 * the token from a child choice's reply. store writes the account and token and leaves the child's
 * fields to storeChild, which can also be called alone and does not touch the token.
 */
#include "signin/LoginSession.h"

#include "core/Singleton.h"

#include <QJsonObject>

// Turns a null QString into an empty, non-null one; other texts pass unchanged.
QString LoginSession::present(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

void LoginSession::store(const GHLoginModel& model, const GHLoginStudentListsModel* child) {
    Singleton* store = Singleton::defaultSingleton();
    store->setUserID(present(model.customerId()));
    store->setUserHeaderImage(present(model.headPic()));
    store->setUserName(present(model.name()));
    store->setUserNickName(present(model.nickName()));
    store->setUserSignature(present(model.signature()));
    store->setStudentToken(present(model.token()));
    storeChild(child);
    store->setUserPhone(present(model.phone()));
    store->setUserEmail(present(model.email()));
}

void LoginSession::storeChild(const GHLoginStudentListsModel* child) {
    Singleton* store = Singleton::defaultSingleton();
    const GHLoginStudentListsModel none;
    const GHLoginStudentListsModel& c = child ? *child : none;
    store->setStudentSex(present(c.sex()));
    store->setStudentHeaderImage(present(c.headPic()));
    store->setStudentName(present(c.name()));
    store->setStudentID(present(c.studentID()));
}

// A reply that is not an object, or a token such as 5, gives nullopt, while an empty text still
// counts as a token.
std::optional<QString> LoginSession::studentToken(const QJsonValue& reply) {
    const QJsonValue token = reply.toObject().value(QStringLiteral("token"));
    if (!token.isString()) {
        return std::nullopt;
    }
    return token.toString();
}
