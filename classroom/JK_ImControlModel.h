#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// One command of the teacher's signalling, as received ("type", "state", "userId", "modules").
// Every value is text; a key that is absent leaves its field empty.
class JK_ImControlModel {
    Q_GADGET
    Q_PROPERTY(QString type READ type WRITE setType)
    Q_PROPERTY(QString state READ state WRITE setState)
    Q_PROPERTY(QString userId READ userId WRITE setUserId)
    Q_PROPERTY(QString modules READ modules WRITE setModules)
    DOLMESK_FIELD(QString, type, setType)
    DOLMESK_FIELD(QString, state, setState)
    DOLMESK_FIELD(QString, userId, setUserId)
    DOLMESK_FIELD(QString, modules, setModules)
};

Q_DECLARE_METATYPE(JK_ImControlModel)
