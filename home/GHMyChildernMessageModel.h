/*
 * Carries one child's record, mostly as text, from the reply's JSON to the windows that show it.
 * The text fields are declared as properties and so can be set by name, while didMapJson() takes
 * over the two values that have no property: one of open type and one nested list.
 */
#pragma once

#include "core/ModelField.h"
#include "home/GHMyChildernMessageClassInfoVOListModel.h"
#include "platform/JsonMapper.h"

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

// One child of the account as the child list reads it ("/student/list"); the child details window
// reads it too. `selectStudentType` is the client's own: 1 for the current child, 0 for the others.
class GHMyChildernMessageModel {
    // The member studentID is tied to the key "id" by the class info below. selectStudentType has
    // no property and didMapJson() leaves it alone, so it has to be set through its setter.
    Q_GADGET
    Q_CLASSINFO("json:studentID", "id")
    Q_PROPERTY(QString studentID READ studentID WRITE setStudentID)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(QString sex READ sex WRITE setSex)
    Q_PROPERTY(QString age READ age WRITE setAge)
    Q_PROPERTY(QString birthday READ birthday WRITE setBirthday)
    Q_PROPERTY(QString educationLevelIds READ educationLevelIds WRITE setEducationLevelIds)
    Q_PROPERTY(QString countryId READ countryId WRITE setCountryId)
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString classInfoVO READ classInfoVO WRITE setClassInfoVO)
    DOLMESK_FIELD(QString, studentID, setStudentID)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(QString, sex, setSex)
    DOLMESK_FIELD(QString, age, setAge)
    DOLMESK_FIELD(QString, birthday, setBirthday)
    DOLMESK_FIELD(QString, educationLevelIds, setEducationLevelIds)
    DOLMESK_FIELD(QString, countryId, setCountryId)
    DOLMESK_FIELD(QString, address, setAddress)
    DOLMESK_FIELD(QString, classInfoVO, setClassInfoVO)
    DOLMESK_FIELD(QJsonValue, countryIdStr, setCountryIdStr)
    DOLMESK_FIELD(QList<GHMyChildernMessageClassInfoVOListModel>, classInfoVOList, setClassInfoVOList)
    DOLMESK_FIELD(qint64, selectStudentType, setSelectStudentType)

public:
    // Needs the same JSON object the properties are read from. When the key is absent,
    // countryIdStr becomes an undefined JSON value, so check its type before use.
    void didMapJson(const QJsonObject& object) {
        m_countryIdStr = object.value(QStringLiteral("countryIdStr"));
        m_classInfoVOList = JsonMapper::modelArrayWithArray<GHMyChildernMessageClassInfoVOListModel>(
            object.value(QStringLiteral("classInfoVOList")));
    }
};

// Has to follow the complete class and stand outside any namespace.
Q_DECLARE_METATYPE(GHMyChildernMessageModel)
