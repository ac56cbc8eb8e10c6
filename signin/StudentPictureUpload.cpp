/*
 * Runs one picture at a time through encoding, the credential request and the upload, and reports
 * the outcome with finished(). Every start() and reset() raises a serial number that the callbacks
 * carry along; an answer with an older number changes nothing but still removes its temporary
 * file. Both outcomes meet in settle(), which updates the state, emits the signal and then runs
 * the actions parked by whenSettled().
 */
#include "signin/StudentPictureUpload.h"

#include "cloud/objectstore/ObjectStoreClient.h"
#include "core/GHUploadImageModel.h"
#include "core/GH_TxCos_UpLoad.h"
#include "core/GetManager.h"
#include "platform/JsonMapper.h"
#include "platform/PrivateFiles.h"
#include "platform/ProgressHud.h"

#include <QBuffer>
#include <QFile>
#include <QVariantMap>

StudentPictureUpload::StudentPictureUpload(int fileDirType, QObject* parent)
    : QObject(parent), m_fileDirType(fileDirType) {
}

StudentPictureUpload::~StudentPictureUpload() = default;

void StudentPictureUpload::start(const QImage& image, QWidget* hudHost) {
    // From here on, answers for earlier pictures no longer match. Actions already waiting are
    // kept, so they wait for this newer picture instead of the superseded one.
    const quint64 serial = ++m_serial;
    m_state = State::Uploading;
    m_url.clear();
    if (m_uploader) {
        m_uploader->deleteLater(); // its answer no longer counts
    }
    const QString path = ObjectStoreClient::temporaryFilePath(QStringLiteral("png"));
    const QJsonObject parameters{{QStringLiteral("fileDirType"), m_fileDirType}};
    QPointer<StudentPictureUpload> self(this);
    GetManager::Success success = [self, serial, path](const QJsonValue& data, const QString&) {
        if (self) {
            self->credentialsArrived(serial, data, path);
        } else {
            QFile::remove(path);
        }
    };
    GetManager::Failure failure = [self, serial, path](const QString& msg, int) {
        // Done before the check of self: the temporary file has to go even when this object no
        // longer exists.
        QFile::remove(path);
        if (self) {
            self->settle(serial,
                         {{QStringLiteral("type"), QStringLiteral("1")}, {QStringLiteral("message"), msg}});
        }
    };
    ProgressHud::showWhileExecuting(
        hudHost, QStringLiteral("上传中"), [image, path, parameters, success, failure] {
            // A private copy: the upload removes it once it is sent or given up.
            QByteArray png;
            QBuffer buffer(&png);
            if (!path.isEmpty() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG")) {
                PrivateFiles::write(path, png);
            }
            GetManager::httpManagerWithUrl(QStringLiteral("/common/getCommonCosCredential"), parameters, 0,
                                           success, failure);
        });
}

void StudentPictureUpload::credentialsArrived(quint64 serial, const QJsonValue& data, const QString& path) {
    // A newer picture or a reset came while the credentials were on their way, so the upload is
    // not begun.
    if (serial != m_serial) {
        QFile::remove(path);
        return;
    }
    GHUploadImageModel model = JsonMapper::modelWithDictionary<GHUploadImageModel>(data);
    model.setFilePath(path);
    QPointer<StudentPictureUpload> self(this);
    m_uploader = new GH_TxCos_UpLoad(
        [self, serial, path](const QString& url) {
            QFile::remove(path);
            if (self) {
                self->settle(serial, {{QStringLiteral("type"), QStringLiteral("0")},
                                      {QStringLiteral("message"), QStringLiteral("上传成功")},
                                      {QStringLiteral("imageUrl"), url}});
            }
        },
        [self, serial, path](const NSError& error) {
            QFile::remove(path);
            if (self) {
                self->settle(serial, {{QStringLiteral("type"), QStringLiteral("1")},
                                      {QStringLiteral("message"), error.errorMessage()}});
            }
        },
        this);
    m_uploader->setModel(model);
}

void StudentPictureUpload::settle(quint64 serial, const QVariantMap& result) {
    if (serial != m_serial) {
        return;
    }
    // State and address are set before the signal goes out, so that a slot reading state() or
    // url() sees the new outcome. After a failure the address is empty.
    const bool ok = result.value(QStringLiteral("type")).toString() == QLatin1String("0");
    m_state = ok ? State::Done : State::Failed;
    m_url = ok ? result.value(QStringLiteral("imageUrl")).toString() : QString();
    emit finished(result);
    // The list is emptied before its actions run, so an action that calls whenSettled() again
    // cannot alter the list being walked.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& action : waiting) {
        action();
    }
}

// An upload still running is not stopped; the raised serial makes settle() drop its result, and
// finished() is not emitted for it. Waiting actions run now and find Idle with an empty address.
void StudentPictureUpload::reset() {
    ++m_serial;
    m_state = State::Idle;
    m_url.clear();
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& action : waiting) {
        action();
    }
}

// Idle and Failed count as settled too, so the action has to look at state() or url() itself.
// Actions still waiting when this object is destroyed never run.
void StudentPictureUpload::whenSettled(std::function<void()> action) {
    if (m_state == State::Uploading) {
        m_waiting.append(std::move(action));
    } else {
        action();
    }
}

GH_TxCos_UpLoad* StudentPictureUpload::uplaoad() const {
    return m_uploader;
}
