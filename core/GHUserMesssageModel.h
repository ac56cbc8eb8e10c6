/*
 * Holds a profile as a plain copyable value whose fields can also be reached by property name at
 * run time.
 */
#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// The account's profile as the service returns it.
class GHUserMesssageModel {
    // A gadget has properties but no signals, so a changed field notifies nobody. Age and sex are
    // text like the rest, so a reader that needs a number must convert it and handle empty text.
    Q_GADGET
    Q_PROPERTY(QString nickName READ nickName WRITE setNickName)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(QString age READ age WRITE setAge)
    Q_PROPERTY(QString signature READ signature WRITE setSignature)
    Q_PROPERTY(QString cname READ cname WRITE setCname)
    Q_PROPERTY(QString sex READ sex WRITE setSex)
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString countryId READ countryId WRITE setCountryId)
    DOLMESK_FIELD(QString, nickName, setNickName)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(QString, age, setAge)
    DOLMESK_FIELD(QString, signature, setSignature)
    DOLMESK_FIELD(QString, cname, setCname)
    DOLMESK_FIELD(QString, sex, setSex)
    DOLMESK_FIELD(QString, address, setAddress)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(QString, countryId, setCountryId)
};

// Lets the profile be stored in a QVariant and passed on as one value.
Q_DECLARE_METATYPE(GHUserMesssageModel)
