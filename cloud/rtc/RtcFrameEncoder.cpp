/*
 * Fits and compresses pictures on a single worker thread, steering the JPEG quality by the size of
 * each result. The job posts its outcome back to finished on this object's thread, which frees the
 * encoder and adjusts the quality for the next picture. The busy flag and quality have no lock, so
 * encode belongs on that thread too.
 */
#include "cloud/rtc/RtcFrameEncoder.h"

#include <QBuffer>

RtcFrameEncoder::RtcFrameEncoder(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(1);
}

RtcFrameEncoder::~RtcFrameEncoder() {
    // A job still running posts to this object; it must end before the object goes.
    m_pool.waitForDone();
}

void RtcFrameEncoder::setTarget(const QSize& size, int bitrateKbps, int fps) {
    m_size = size.isValid() ? size : QSize(480, 270);
    m_bitrateKbps = qBound(16, bitrateKbps, 20000);
    m_fps = qBound(1, fps, 30);
}

int RtcFrameEncoder::targetBytes() const {
    // The defaults, 250 kbps at 15 fps, give 2083 bytes a frame.
    return m_bitrateKbps * 1000 / 8 / m_fps;
}

bool RtcFrameEncoder::encode(const QImage& picture, qint64 captureMs) {
    if (m_busy || picture.isNull()) {
        return false;
    }
    m_busy = true;
    // The job works on copies, as the setters may run meanwhile.
    const QSize size = m_size;
    const bool mirrored = m_mirrored;
    const int quality = m_quality;
    m_pool.start([this, picture, size, mirrored, quality, captureMs] {
        const QImage frame = fitted(picture, size, mirrored);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPG", quality);
        QMetaObject::invokeMethod(
            this, [this, jpeg, size = frame.size(), captureMs] { finished(jpeg, size, captureMs); },
            Qt::QueuedConnection);
    });
    return true;
}

void RtcFrameEncoder::finished(const QByteArray& jpeg, const QSize& size, qint64 captureMs) {
    m_busy = false;
    const int target = targetBytes();
    // For a target of 2083, sizes from 1770 to 2395 keep the quality, which stops it swinging at
    // every frame.
    if (jpeg.size() > target * 115 / 100) {
        m_quality = qMax(kMinQuality, m_quality - 5);
    } else if (jpeg.size() < target * 85 / 100) {
        m_quality = qMin(kMaxQuality, m_quality + 5);
    }
    if (!jpeg.isEmpty()) {
        Q_EMIT encoded(jpeg, size, captureMs);
    }
}

QImage RtcFrameEncoder::fitted(const QImage& picture, const QSize& size, bool mirrored) {
    // A 640x480 picture for 480x270 becomes 480x360, then loses 45 rows at top and bottom.
    QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (scaled.size() != size) {
        const QRect crop(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2),
                         size);
        scaled = scaled.copy(crop);
    }
    return mirrored ? scaled.mirrored(true, false) : scaled;
}
