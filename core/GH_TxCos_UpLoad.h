#pragma once

#include "core/GHUploadImageModel.h"
#include "core/NSError.h"

#include <QObject>
#include <functional>
#include <memory>

class ObjectStoreClient;

// Uploads one local file to the object store with the temporary credentials of a credential reply
// and reports the public address of the stored object (a null text for log files). Each model set
// starts a new upload with the same two callbacks; every upload keeps its own credentials. The
// callbacks run on the GUI thread, and not at all once the uploader is gone.
class GH_TxCos_UpLoad : public QObject {
    Q_OBJECT
public:
    using SuccessBlock = std::function<void(const QString& url)>;
    using FailBlock = std::function<void(const NSError& error)>;

    explicit GH_TxCos_UpLoad(QObject* parent = nullptr);
    GH_TxCos_UpLoad(SuccessBlock success, FailBlock fail, QObject* parent = nullptr);
    ~GH_TxCos_UpLoad() override;

    SuccessBlock upLoadSuccess;
    FailBlock uploadFail;

    const GHUploadImageModel& model() const { return m_model; }
    // Keeps the model and starts its upload at once. `ended` (when given) runs once, after the
    // callbacks, when this upload is over (true: stored); not at all once the uploader is gone.
    void setModel(const GHUploadImageModel& model, std::function<void(bool stored)> ended = {});

    // The object key: "<fileDir>/ios/mac/<child id>-AppVersion-<version>/<file name>" for log files,
    // else "<fileDir>/<child id>-<seconds>-<unique>.<extension of the file>".
    static QString objectKey(const GHUploadImageModel& model, const QString& studentID, qint64 seconds,
                             const QString& unique);
    static QString applicationVersion();

    // The client that transfers; an HTTP client unless a test puts another in.
    void setClient(std::shared_ptr<ObjectStoreClient> client);
    void removeHud() {}

private:
    std::shared_ptr<ObjectStoreClient> m_client;
    GHUploadImageModel m_model;
};
