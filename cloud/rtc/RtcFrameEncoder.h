#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

// Turns pictures into JPEG frames of the encoder's size on a worker thread, one at a time (a
// picture that comes while one is being encoded is passed over). The JPEG quality follows the
// encoder's bitrate: it is lowered while frames come out larger than bitrate / frame rate, and
// raised while they come out smaller.
class RtcFrameEncoder : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinQuality = 15;
    static constexpr int kMaxQuality = 85;

    explicit RtcFrameEncoder(QObject* parent = nullptr);
    ~RtcFrameEncoder() override;

    void setTarget(const QSize& size, int bitrateKbps, int fps);
    QSize targetSize() const { return m_size; }
    int targetBytes() const;
    void setMirrored(bool mirrored) { m_mirrored = mirrored; }
    bool mirrored() const { return m_mirrored; }
    int quality() const { return m_quality; }
    bool isBusy() const { return m_busy; }

    // False when the picture is passed over.
    bool encode(const QImage& picture, qint64 captureMs);

    // The picture cropped to fill the size, then scaled (and mirrored).
    static QImage fitted(const QImage& picture, const QSize& size, bool mirrored);

Q_SIGNALS:
    void encoded(const QByteArray& jpeg, const QSize& size, qint64 captureMs);

private:
    void finished(const QByteArray& jpeg, const QSize& size, qint64 captureMs);

    QThreadPool m_pool;
    QSize m_size{480, 270};
    int m_bitrateKbps = 250;
    int m_fps = 15;
    int m_quality = 60;
    bool m_mirrored = false;
    bool m_busy = false;
};
