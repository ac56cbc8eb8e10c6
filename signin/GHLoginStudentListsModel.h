#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// One child of the account in the sign-in and registration replies.
class GHLoginStudentListsModel {
    Q_GADGET
    Q_CLASSINFO("json:studentID", "id")
    Q_PROPERTY(QString studentID READ studentID WRITE setStudentID)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(QString sex READ sex WRITE setSex)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString countryId READ countryId WRITE setCountryId)
    Q_PROPERTY(QString invitationCode READ invitationCode WRITE setInvitationCode)
    DOLMESK_FIELD(QString, studentID, setStudentID)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(QString, sex, setSex)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(QString, countryId, setCountryId)
    DOLMESK_FIELD(QString, invitationCode, setInvitationCode)
    // Local to the choose-child window: chosen, and the tile's position.
    DOLMESK_FIELD(bool, isSelect, setIsSelect)
    DOLMESK_FIELD(qint64, index, setIndex)
};

Q_DECLARE_METATYPE(GHLoginStudentListsModel)
