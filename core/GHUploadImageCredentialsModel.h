/*
 * Plain text values that GH_TxCos_UpLoad copies into the store's credentials for an upload.
 */
#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// Temporary object-store credentials.
class GHUploadImageCredentialsModel {
    Q_GADGET
    Q_PROPERTY(QString sessionToken READ sessionToken WRITE setSessionToken)
    Q_PROPERTY(QString tmpSecretId READ tmpSecretId WRITE setTmpSecretId)
    Q_PROPERTY(QString tmpSecretKey READ tmpSecretKey WRITE setTmpSecretKey)
    DOLMESK_FIELD(QString, sessionToken, setSessionToken)
    DOLMESK_FIELD(QString, tmpSecretId, setTmpSecretId)
    DOLMESK_FIELD(QString, tmpSecretKey, setTmpSecretKey)
};

// Lets a QVariant carry the whole object, as when GHUploadImageModel's credentials property is
// read by name.
Q_DECLARE_METATYPE(GHUploadImageCredentialsModel)
