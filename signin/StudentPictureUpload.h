#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class GH_TxCos_UpLoad;

// The upload of a child's picture: the picture is written as PNG to a temporary file (on the
// progress HUD's worker), the service is asked for upload credentials, and the object store takes
// the file. A newer picture supersedes one still on its way. Whoever must wait for the picture's
// address (the save of the form) waits with whenSettled().
class StudentPictureUpload : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Uploading, Done, Failed };

    // `fileDirType` of the credential request: 1 account picture, 2 child picture.
    explicit StudentPictureUpload(int fileDirType, QObject* parent = nullptr);
    ~StudentPictureUpload() override;

    void start(const QImage& image, QWidget* hudHost);
    // Forgets the picture (the form goes back to no picture).
    void reset();

    State state() const { return m_state; }
    QString url() const { return m_url; }
    // The uploader of the current picture.
    GH_TxCos_UpLoad* uplaoad() const;
    // Runs `action` at once unless an upload is on its way, else when it has ended.
    void whenSettled(std::function<void()> action);

signals:
    // An upload ended: {"type": "0", "message": "上传成功", "imageUrl": url} or {"type": "1", "message":
    // text}.
    void finished(const QVariantMap& result);

private:
    void credentialsArrived(quint64 serial, const QJsonValue& data, const QString& path);
    void settle(quint64 serial, const QVariantMap& result);

    int m_fileDirType;
    State m_state = State::Idle;
    QString m_url;
    quint64 m_serial = 0;
    QPointer<GH_TxCos_UpLoad> m_uploader;
    QList<std::function<void()>> m_waiting;
};
