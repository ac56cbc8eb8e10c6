/*
 * Runs one camera for several holders and hands its pictures on as a signal. Holders are counted:
 * the first acquire() starts a device, and the release() that brings the count to zero stops it.
 * Pictures come either from Qt's camera through a capture session and a video sink, or from a
 * timer that paints the test picture. Both ways end in deliver(), which keeps the last picture and
 * emits it.
 */
#include "cloud/rtc/devices/RtcCameraSource.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "platform/MediaDeviceGuard.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QTime>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Pictures faster than this are passed over.
constexpr int kMinFrameGapMs = 30;

bool patternEnabled() {
    return !qEnvironmentVariableIsEmpty("DOLMESK_RTC_TEST_CAMERA");
}

QString patternCaption() {
    const QString value = qEnvironmentVariable("DOLMESK_RTC_TEST_CAMERA");
    return value == QLatin1String("1") ? QString() : value;
}

} // namespace

RtcCameraSource::RtcCameraSource(QObject* parent) : QObject(parent) {
    m_pattern.setInterval(1000 / kPatternFps);
    m_pattern.setTimerType(Qt::PreciseTimer);
    connect(&m_pattern, &QTimer::timeout, this, [this] { deliver(patternPicture()); });
    m_clock.start();
}

RtcCameraSource::~RtcCameraSource() {
    stopDevice();
}

QList<rtc::DeviceInfo> RtcCameraSource::cameras() {
    MediaDeviceGuard::install(); // before Qt first lists the cameras
    QList<rtc::DeviceInfo> list;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        list.append({QString::fromUtf8(device.id()), device.description()});
    }
    if (patternEnabled()) {
        list.append({patternId(), QStringLiteral("测试画面")});
    }
    return list;
}

void RtcCameraSource::setDeviceId(const QString& id) {
    if (id == m_deviceId) {
        return;
    }
    m_deviceId = id;
    if (m_running) {
        stopDevice();
        startDevice();
    }
}

void RtcCameraSource::acquire() {
    if (++m_users == 1) {
        startDevice();
    }
}

void RtcCameraSource::release() {
    if (m_users > 0 && --m_users == 0) {
        stopDevice();
    }
}

void RtcCameraSource::startDevice() {
    const QList<rtc::DeviceInfo> list = cameras();
    if (list.isEmpty()) {
        RtcLogFiles::info(QStringLiteral("camera: no camera"));
        return;
    }
    // m_deviceId stays as it is when the first listed camera stands in, so the chosen one is taken
    // at a later start once it is listed.
    QString id = m_deviceId;
    const bool listed =
        std::any_of(list.begin(), list.end(), [&](const rtc::DeviceInfo& d) { return d.id == id; });
    if (!listed) {
        id = list.constFirst().id;
    }
    m_running = true;
    // With no valid time the first picture of the new device passes the frame gap at once.
    m_sinceLast.invalidate();
    if (id == patternId()) {
        RtcLogFiles::info(QStringLiteral("camera: test picture"));
        m_pattern.start();
        return;
    }
    QCameraDevice device;
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(d.id()) == id) {
            device = d;
        }
    }
    m_camera = new QCamera(device, this);
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        // Checked before toImage(), so a dropped frame costs no conversion. At 60 frames a second
        // the frame 17 ms after a picture is dropped and the one after 33 ms passes, which gives
        // about 30 a second.
        if (m_sinceLast.isValid() && m_sinceLast.elapsed() < kMinFrameGapMs) {
            return;
        }
        deliver(frame.toImage());
    });
    connect(m_camera, &QCamera::errorOccurred, this, [](QCamera::Error, const QString& text) {
        RtcLogFiles::warning(QStringLiteral("camera: %1").arg(text));
    });
    RtcLogFiles::info(QStringLiteral("camera: starting \"%1\"").arg(device.description()));
    m_camera->start();
}

// May be called when nothing runs: the QPointers are null after their delete, so a second call
// finds nothing left to do.
void RtcCameraSource::stopDevice() {
    m_pattern.stop();
    if (m_camera) {
        m_camera->stop();
    }
    delete m_session;
    delete m_camera;
    delete m_sink;
    m_running = false;
    m_last = QImage();
}

void RtcCameraSource::deliver(const QImage& image) {
    if (image.isNull()) {
        return;
    }
    // A null image has returned by now, so a failed conversion does not hold back the next frame.
    // m_last is set before the signal, so a slot that asks lastPicture() gets this same picture.
    m_sinceLast.restart();
    m_last = image;
    Q_EMIT picture(image);
}

QImage RtcCameraSource::patternPicture() const {
    QImage image(640, 360, QImage::Format_RGB32);
    // Colour and bar follow the elapsed time, not a frame count, so a late tick does not slow
    // them. After 1000 ms the hue is 25 and the bar stands at x = 200.
    const qint64 t = m_clock.elapsed();
    image.fill(QColor::fromHsv(int(t / 40 % 360), 90, 200));
    QPainter painter(&image);
    const int x = int(t / 5 % 640);
    painter.fillRect(QRect(x, 0, 40, 360), Qt::white);
    painter.fillRect(QRect(40, 40, 120, 120), Qt::darkBlue); // marks left from right
    // The bottom band: the caption on the left, the time of day on the right.
    const QRect band(0, 290, 640, 70);
    painter.fillRect(band, QColor(0, 0, 0, 150));
    QFont font = painter.font();
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect text = band.adjusted(24, 0, -24, 0);
    // The text area is 592 pixels wide; a caption cut at 440 leaves 152 for the clock.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(patternCaption(), Qt::ElideRight, 440));
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                     QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    return image;
}
