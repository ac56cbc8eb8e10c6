/*
 * Carries the account data of a sign-in as a copyable value. The plain texts are declared as
 * properties and can be set by name, while the list of children is converted separately in
 * didMapJson() from the raw reply object.
 */
#pragma once

#include "core/ModelField.h"
#include "platform/JsonMapper.h"
#include "signin/GHLoginStudentListsModel.h"

#include <QList>
#include <QMetaType>
#include <QString>

// The data of the sign-in reply (the registration reply has the same form). `password` and
// `areaCode` are not read from the reply: the form sets them after mapping.
class GHLoginModel {
    Q_GADGET
    Q_PROPERTY(QString token READ token WRITE setToken)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(QString signature READ signature WRITE setSignature)
    Q_PROPERTY(QString customerId READ customerId WRITE setCustomerId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString nickName READ nickName WRITE setNickName)
    Q_PROPERTY(QString phone READ phone WRITE setPhone)
    Q_PROPERTY(QString email READ email WRITE setEmail)
    DOLMESK_FIELD(QString, token, setToken)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(QString, signature, setSignature)
    DOLMESK_FIELD(QString, customerId, setCustomerId)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(QString, nickName, setNickName)
    DOLMESK_FIELD(QString, phone, setPhone)
    DOLMESK_FIELD(QString, email, setEmail)
    DOLMESK_FIELD(QList<GHLoginStudentListsModel>, studentLists, setStudentLists)
    DOLMESK_FIELD(QString, password, setPassword)
    DOLMESK_FIELD(QString, areaCode, setAreaCode)

public:
    // studentLists is not declared as a property, so setting properties by name cannot reach it;
    // it has to be filled here. The assignment replaces an earlier list instead of adding to it.
    void didMapJson(const QJsonObject& object) {
        m_studentLists = JsonMapper::modelArrayWithArray<GHLoginStudentListsModel>(
            object.value(QStringLiteral("studentLists")));
    }
};

// Lets the model be stored in a QVariant.
Q_DECLARE_METATYPE(GHLoginModel)
