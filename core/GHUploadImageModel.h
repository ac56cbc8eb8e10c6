/*
 * Carries what one upload needs as a plain value: where the object goes, which local file it comes
 * from and the credentials nested inside. GH_TxCos_UpLoad keeps a copy and derives the object key
 * from it.
 */
#pragma once

#include "core/GHUploadImageCredentialsModel.h"
#include "core/ModelField.h"
#include <QByteArray>
#include <QMetaType>
#include <QString>

// The target and temporary credentials of one upload.
class GHUploadImageModel {
    // Both times stay text here and are parsed only when the upload starts. The directory also
    // selects the key's form: "logfile" uses the file name, while other directories take just the
    // extension of the file path.
    Q_GADGET
    Q_PROPERTY(QString region READ region WRITE setRegion)
    Q_PROPERTY(QString bucket READ bucket WRITE setBucket)
    Q_PROPERTY(QString expiration READ expiration WRITE setExpiration)
    Q_PROPERTY(QString expiredTime READ expiredTime WRITE setExpiredTime)
    Q_PROPERTY(GHUploadImageCredentialsModel credentials READ credentials WRITE setCredentials)
    Q_PROPERTY(QString startTime READ startTime WRITE setStartTime)
    Q_PROPERTY(QString fileDir READ fileDir WRITE setFileDir)
    Q_PROPERTY(QString requestId READ requestId WRITE setRequestId)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName)
    Q_PROPERTY(QByteArray fileData READ fileData WRITE setFileData)
    DOLMESK_FIELD(QString, region, setRegion)
    DOLMESK_FIELD(QString, bucket, setBucket)
    DOLMESK_FIELD(QString, expiration, setExpiration)
    DOLMESK_FIELD(QString, expiredTime, setExpiredTime)
    DOLMESK_FIELD(GHUploadImageCredentialsModel, credentials, setCredentials)
    DOLMESK_FIELD(QString, startTime, setStartTime)
    DOLMESK_FIELD(QString, fileDir, setFileDir)
    DOLMESK_FIELD(QString, requestId, setRequestId)
    DOLMESK_FIELD(QString, filePath, setFilePath)
    DOLMESK_FIELD(QString, fileName, setFileName)
    DOLMESK_FIELD(QByteArray, fileData, setFileData)
};

// Lets the model travel in a QVariant; the nested credentials type has its own declaration in the
// header included above.
Q_DECLARE_METATYPE(GHUploadImageModel)
