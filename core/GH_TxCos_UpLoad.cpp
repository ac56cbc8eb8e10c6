/*
 * Uploads one file to an object store and reports the outcome on the GUI thread. setModel turns
 * the model into a target, a key and credentials, then hands them to the client, which answers
 * later through a callback. That answer is queued to the application object, where the uploader's
 * own callbacks run first and the caller's ended after them. An uploader deleted meanwhile reports
 * nothing.
 */
#include "core/GH_TxCos_UpLoad.h"

#include "cloud/objectstore/HttpObjectStoreClient.h"
#include "core/GH_Tools.h"
#include "core/Singleton.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUuid>

GH_TxCos_UpLoad::GH_TxCos_UpLoad(QObject* parent)
    : QObject(parent), m_client(std::make_shared<HttpObjectStoreClient>()) {
}

GH_TxCos_UpLoad::GH_TxCos_UpLoad(SuccessBlock success, FailBlock fail, QObject* parent)
    : GH_TxCos_UpLoad(parent) {
    upLoadSuccess = std::move(success);
    uploadFail = std::move(fail);
}

GH_TxCos_UpLoad::~GH_TxCos_UpLoad() = default;

// Takes effect at the next setModel, which uses the client unconditionally, so it must not be null
// by then.
void GH_TxCos_UpLoad::setClient(std::shared_ptr<ObjectStoreClient> client) {
    m_client = std::move(client);
}

QString GH_TxCos_UpLoad::applicationVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(DOLMESK_VERSION) : version;
}

QString GH_TxCos_UpLoad::objectKey(const GHUploadImageModel& model, const QString& studentID, qint64 seconds,
                                   const QString& unique) {
    // Log keys carry no time or unique part, so the same student, version and file name give the
    // same key, such as logfile/ios/mac/42-AppVersion-1.2/a.txt.
    if (model.fileDir() == QLatin1String("logfile")) {
        return QStringLiteral("%1/ios/mac/%2-AppVersion-%3/%4")
            .arg(model.fileDir(), studentID, applicationVersion(), model.fileName());
    }
    // For directory img, student 42 and a file ending in .png this gives
    // img/42-1700000000-ab12cd34ef56.png. Without an extension the dot is left out too.
    QString key = QStringLiteral("%1/%2-%3-%4").arg(model.fileDir(), studentID).arg(seconds).arg(unique);
    const QString extension = QFileInfo(model.filePath()).suffix();
    if (!extension.isEmpty()) {
        key += QLatin1Char('.') + extension;
    }
    return key;
}

void GH_TxCos_UpLoad::setModel(const GHUploadImageModel& model, std::function<void(bool stored)> ended) {
    m_model = model;

    ObjectStoreTarget target;
    target.region = model.region();
    target.bucket = model.bucket();
    target.localPath = model.filePath();
    // The 12 hexadecimal digits from a fresh UUID keep apart uploads made by one student within
    // the same second.
    target.key = objectKey(model, Singleton::defaultSingleton()->studentID(), GH_Tools::currentTimeStemp(),
                           QUuid::createUuid().toString(QUuid::Id128).left(12));
    // Worked out now and captured by value, so a later setModel can't change how this upload is
    // reported.
    const bool isLog = model.fileDir() == QLatin1String("logfile");

    ObjectStoreCredentials credentials;
    credentials.secretId = model.credentials().tmpSecretId();
    credentials.secretKey = model.credentials().tmpSecretKey();
    credentials.sessionToken = model.credentials().sessionToken();
    credentials.startTime = ObjectStoreClient::parseTime(model.startTime());
    credentials.expiredTime = ObjectStoreClient::parseTime(model.expiredTime());

    QPointer<GH_TxCos_UpLoad> self(this);
    m_client->upload(target, credentials, [self, isLog, ended](const ObjectStoreResult& result) {
        // On the client's thread: hand the outcome to the GUI thread without waiting; the uploader is
        // looked at only there, where it can be deleted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, isLog, result, ended] {
                // The uploader was deleted while the upload ran, so ended is not called either.
                if (!self) {
                    return;
                }
                self->removeHud();
                if (result.ok) {
                    if (self->upLoadSuccess) {
                        // A stored log reports success with an empty string in place of its
                        // address.
                        self->upLoadSuccess(isLog ? QString() : result.publicUrl);
                    }
                } else if (self->uploadFail) {
                    self->uploadFail(
                        NSError(result.errorCode, QStringLiteral("ObjectStore"), result.errorDetail));
                }
                // Checked again because the success or failure callback may have deleted the
                // uploader.
                if (self && ended) {
                    ended(result.ok);
                }
            },
            Qt::QueuedConnection);
    });
}
