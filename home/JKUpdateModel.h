/*
 * Holds the reply to an update check as properties that can be set by name; the class info ties
 * NewVersion to the key "newVersion", which differs from the member in its first letter.
 */
#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// The update check's reply: `update` is "1" when a newer version exists.
class JKUpdateModel {
    Q_GADGET
    Q_CLASSINFO("json:NewVersion", "newVersion")
    Q_PROPERTY(QString update READ update WRITE setUpdate)
    Q_PROPERTY(bool forceUpdate READ forceUpdate WRITE setForceUpdate)
    Q_PROPERTY(QString NewVersion READ NewVersion WRITE setNewVersion)
    Q_PROPERTY(QString updateLog READ updateLog WRITE setUpdateLog)
    DOLMESK_FIELD(QString, update, setUpdate)
    DOLMESK_FIELD(bool, forceUpdate, setForceUpdate)
    DOLMESK_FIELD(QString, NewVersion, setNewVersion)
    DOLMESK_FIELD(QString, updateLog, setUpdateLog)
};

Q_DECLARE_METATYPE(JKUpdateModel)
