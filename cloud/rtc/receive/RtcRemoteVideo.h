#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include "cloud/rtc/RtcVideoView.h"

// Remote pictures by user and stream: which view shows them, with which fill mode, whether they
// are received at all, the first picture after a stream became available, and the bitrate and
// frame rate received.
class RtcRemoteVideo : public QObject {
    Q_OBJECT
public:
    explicit RtcRemoteVideo(QObject* parent = nullptr);
    ~RtcRemoteVideo() override;

    void attach(const QString& user, int stream, QWidget* host);
    void detach(const QString& user, int stream);
    void setFillMode(const QString& user, int stream, int mode);
    // True when the state changed.
    bool setBlocked(const QString& user, int stream, bool blocked);
    bool isBlocked(const QString& user, int stream) const;
    // (user, stream) pairs that are blocked.
    QList<QPair<QString, int>> blockedStreams() const;
    RtcVideoView* view(const QString& user, int stream) const;

    // A decoded picture of the stream; bytes: what it took to receive it.
    void handlePicture(const QString& user, int stream, const QImage& picture, qint64 bytes);
    // The stream went away or came back: the next picture counts as the first again.
    void resetStream(const QString& user, int stream);
    // The user left: pictures cleared, statistics dropped.
    void forgetUser(const QString& user);

    // Received bitrate and frame rate of every stream since the last call.
    QList<rtc::StreamStatistics> takeStatistics();

Q_SIGNALS:
    void firstFrame(const QString& user, int stream, int width, int height);
    void frameShown(const QString& user, int stream, const QImage& picture);

private:
    struct Stream {
        QPointer<RtcVideoView> view;
        int fillMode = rtc::FillCrop;
        bool blocked = false;
        bool seen = false;
        QSize size;
        qint64 bytes = 0;
        int frames = 0;
    };
    static QString key(const QString& user, int stream);
    Stream& stream(const QString& user, int stream);

    QHash<QString, Stream> m_streams;
    QElapsedTimer m_window;
};
