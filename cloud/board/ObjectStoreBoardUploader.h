#pragma once

#include "cloud/board/BoardPictureUploader.h"
#include "core/GHUploadImageModel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class ObjectStoreClient;

// Board pictures through the object store: asks for temporary credentials (a credential reply of
// the service, as GHUploadImageModel), then uploads the file with GH_TxCos_UpLoad. A file larger
// than the participants load is refused before anything is asked.
class ObjectStoreBoardUploader : public QObject, public BoardPictureUploader {
    Q_OBJECT
public:
    // Answers a credential reply, or none with the reason.
    using CredentialsReady =
        std::function<void(std::optional<GHUploadImageModel> model, const QString& error)>;
    using CredentialSource = std::function<void(CredentialsReady ready)>;

    explicit ObjectStoreBoardUploader(CredentialSource source, QObject* parent = nullptr);
    // The client that transfers; an HTTP client unless a test puts another in.
    void setClient(std::shared_ptr<ObjectStoreClient> client) { m_client = std::move(client); }

    void upload(const QString& localPath, Done done, Failed failed) override;

private:
    CredentialSource m_source;
    std::shared_ptr<ObjectStoreClient> m_client;
};
