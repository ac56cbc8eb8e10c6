/*
 * Holds one roster entry as plain values which the JSON mapper can fill by property name. Each
 * field takes two lines that must agree: Q_PROPERTY names the getter and setter, and DOLMESK_FIELD
 * defines them with the storage. The list holds shared pointers, so copying a list still leaves
 * both copies with the same entries.
 */
#pragma once

#include "core/ModelField.h"
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

// One entry of a class roster.
class JKHomeCourseStudentListModel {
    // Q_GADGET gives the properties without making the class a QObject, so entries stay copyable.
    // The class info ties studentID to the JSON key "id".
    Q_GADGET
    Q_CLASSINFO("json:studentID", "id")
    Q_PROPERTY(QString address READ address WRITE setAddress)
    Q_PROPERTY(QString studentID READ studentID WRITE setStudentID)
    Q_PROPERTY(QString age READ age WRITE setAge)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(QString classInfoVO READ classInfoVO WRITE setClassInfoVO)
    Q_PROPERTY(QString countryId READ countryId WRITE setCountryId)
    Q_PROPERTY(QString countryIdStr READ countryIdStr WRITE setCountryIdStr)
    Q_PROPERTY(QString classInfoVOList READ classInfoVOList WRITE setClassInfoVOList)
    Q_PROPERTY(QString sex READ sex WRITE setSex)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString educationLevelIds READ educationLevelIds WRITE setEducationLevelIds)
    Q_PROPERTY(qint64 cupCount READ cupCount WRITE setCupCount)
    DOLMESK_FIELD(QString, address, setAddress)
    DOLMESK_FIELD(QString, studentID, setStudentID)
    DOLMESK_FIELD(QString, age, setAge)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(QString, classInfoVO, setClassInfoVO)
    DOLMESK_FIELD(QString, countryId, setCountryId)
    DOLMESK_FIELD(QString, countryIdStr, setCountryIdStr)
    DOLMESK_FIELD(QString, classInfoVOList, setClassInfoVOList)
    DOLMESK_FIELD(QString, sex, setSex)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(QString, educationLevelIds, setEducationLevelIds)
    DOLMESK_FIELD(qint64, cupCount, setCupCount)
};

// Lets an entry be stored by value in a QVariant; the macro needs the complete type and so follows
// the class.
Q_DECLARE_METATYPE(JKHomeCourseStudentListModel)

// A class roster: its entries are shared by the live window, the stage and the chat (the stage
// counts cups into them).
using JKHomeCourseStudentList = QList<std::shared_ptr<JKHomeCourseStudentListModel>>;
