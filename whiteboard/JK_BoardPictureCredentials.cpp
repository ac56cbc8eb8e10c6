/*
 * Supplies the board's picture uploader with a function that requests a credential from the
 * service and hands the outcome to the uploader's callback.
 */
#include "whiteboard/JK_BoardPictureCredentials.h"

#include "core/GHUploadImageModel.h"
#include "core/GetManager.h"
#include "platform/JsonMapper.h"

ObjectStoreBoardUploader::CredentialSource JK_BoardPictureCredentials::source() {
    // Each call sends its own request. The callback is copied into both handlers, so it is still
    // there when the reply comes.
    return [](ObjectStoreBoardUploader::CredentialsReady ready) {
        GetManager::httpManagerWithUrl(
            QStringLiteral("/common/getCommonCosCredential"), {{QStringLiteral("fileDirType"), kFileDirType}},
            0,
            [ready](const QJsonValue& data, const QString&) {
                // A successful reply without an object counts as a failure, so the uploader gets a
                // reason instead of an empty credential.
                if (!data.isObject()) {
                    ready(std::nullopt, QStringLiteral("no credential in the reply"));
                    return;
                }
                ready(JsonMapper::modelWithDictionary<GHUploadImageModel>(data), QString());
            },
            [ready](const QString& msg, int code) {
                ready(std::nullopt, QStringLiteral("%1 (%2)").arg(msg).arg(code));
            });
    };
}
