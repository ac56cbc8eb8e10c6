/*
 * Uploads a local picture in steps that each continue in a callback: check the file, obtain
 * credentials, then run one GH_TxCos_UpLoad per picture. Failures at each step reach the caller as
 * PictureFailed with a reason.
 */
#include "cloud/board/ObjectStoreBoardUploader.h"

#include "cloud/board/BoardPictureLoader.h"
#include "cloud/board/BoardTypes.h"
#include "core/GH_TxCos_UpLoad.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

ObjectStoreBoardUploader::ObjectStoreBoardUploader(CredentialSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
}

void ObjectStoreBoardUploader::upload(const QString& localPath, Done done, Failed failed) {
    const QPointer<ObjectStoreBoardUploader> self(this);
    // Every participant loads the picture from the store, which they do up to a size: a larger file
    // would be stored for nobody, so it is not sent at all.
    const QFileInfo file(localPath);
    if (!file.isFile() || file.size() > BoardPictureLoader::kMaxBytes) {
        const QString reason =
            file.isFile() ? QStringLiteral("picture larger than %1 bytes").arg(BoardPictureLoader::kMaxBytes)
                          : QStringLiteral("no picture file");
        // Deferred to the event loop, so failed does not run inside upload(); if this object is
        // deleted first, it is not called.
        QTimer::singleShot(0, this, [failed, reason] { failed(BoardError::PictureFailed, reason); });
        return;
    }
    m_source([self, localPath, done, failed](std::optional<GHUploadImageModel> model, const QString& error) {
        // Credentials may arrive after this object is gone; then neither callback runs.
        if (!self) {
            return;
        }
        if (!model) {
            failed(BoardError::PictureFailed, QStringLiteral("no upload credentials: ") + error);
            return;
        }
        model->setFilePath(localPath);
        // As a child it is deleted with this object, even in mid-upload.
        auto* uploader = new GH_TxCos_UpLoad(self);
        if (self->m_client) {
            uploader->setClient(self->m_client);
        }
        uploader->upLoadSuccess = [uploader, done](const QString& url) {
            // Deferred deletion, because this lambda is still being run from the uploader's own
            // member.
            uploader->deleteLater();
            done(url);
        };
        uploader->uploadFail = [uploader, failed](const NSError& error) {
            uploader->deleteLater();
            failed(BoardError::PictureFailed, QStringLiteral("upload failed: %1").arg(error.code()));
        };
        uploader->setModel(*model);
    });
}
