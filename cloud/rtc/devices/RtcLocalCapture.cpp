/*
 * Turns the shared camera and the current microphone into what the local user sees and sends. Each
 * camera picture goes to the local view first, then, if sending is on and video is not muted, it
 * is thinned to the encoder's rate, cropped, mirrored on demand and emitted. Sound goes from the
 * level meter to soundCaptured under the like conditions. Muting changes flags and leaves the
 * devices running, while starting, stopping and muting announce themselves through
 * availabilityChanged.
 */
#include "cloud/rtc/devices/RtcLocalCapture.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcVideoView.h"
#include "cloud/rtc/devices/RtcAudioLevelMeter.h"
#include "cloud/rtc/devices/RtcCameraSource.h"
#include "cloud/rtc/devices/RtcQtDeviceManager.h"

#include <QDateTime>

RtcLocalCapture::RtcLocalCapture(RtcCameraSource* camera, RtcQtDeviceManager* devices, QObject* parent)
    : QObject(parent), m_camera(camera), m_devices(devices), m_meter(new RtcAudioLevelMeter(this)) {
    setEncoding(rtc::CameraEncoding{});
    // Connected for the object's whole life. The camera may also run for another holder, such as
    // the camera test, so onPicture() checks m_cameraStarted itself.
    connect(m_camera, &RtcCameraSource::picture, this, &RtcLocalCapture::onPicture);
    connect(m_devices, &RtcQtDeviceManager::currentDeviceChanged, this, [this](int type) {
        if (type == rtc::Microphone && m_micStarted) {
            restartMicrophone();
        }
    });
    connect(m_devices, &RtcQtDeviceManager::deviceLevelChanged, this, [this](int type, int volume) {
        if (type == rtc::Microphone) {
            m_meter->setVolume(volume);
        }
    });
    connect(m_meter, &RtcAudioLevelMeter::failed, this, &RtcLocalCapture::availabilityChanged);
    m_meter->setDeliversSound(true);
    connect(m_meter, &RtcAudioLevelMeter::captured, this, [this](const QByteArray& pcm) {
        if (m_sending && audioAvailable()) {
            Q_EMIT soundCaptured(pcm, QDateTime::currentMSecsSinceEpoch());
        }
    });
}

RtcLocalCapture::~RtcLocalCapture() {
    stopCamera();
    stopMicrophone();
}

void RtcLocalCapture::startCamera(QWidget* preview) {
    // The camera is held once however often this is called; a repeated call just moves the view.
    // This keeps the single release() in stopCamera() matched.
    if (!m_cameraStarted) {
        m_cameraStarted = true;
        m_camera->acquire();
    }
    moveViewTo(preview);
    RtcLogFiles::info(QStringLiteral("local: camera capture started%1")
                          .arg(m_camera->isRunning() ? QString() : QStringLiteral(" (no camera)")));
    Q_EMIT availabilityChanged();
}

void RtcLocalCapture::stopCamera() {
    if (!m_cameraStarted) {
        return;
    }
    m_cameraStarted = false;
    m_camera->release();
    delete m_view;
    RtcLogFiles::info(QStringLiteral("local: camera capture stopped"));
    Q_EMIT availabilityChanged();
}

void RtcLocalCapture::moveViewTo(QWidget* view) {
    if (!view) {
        return;
    }
    if (!m_view) {
        m_view = new RtcVideoView(view);
        // A new view begins with the last picture instead of waiting for the next frame.
        m_view->setPicture(m_camera->lastPicture());
    } else {
        m_view->setHost(view);
    }
    m_view->setMirrored(m_mirrorType == rtc::MirrorOn);
}

void RtcLocalCapture::setMirrorType(int mirrorType) {
    m_mirrorType = mirrorType == rtc::MirrorOn ? rtc::MirrorOn : rtc::MirrorOff;
    if (m_view) {
        m_view->setMirrored(m_mirrorType == rtc::MirrorOn);
    }
    m_devices->setPreviewMirrored(m_mirrorType == rtc::MirrorOn);
}

void RtcLocalCapture::setEncoding(const rtc::CameraEncoding& encoding) {
    // The lower bound of 1 also keeps the division by m_fps in onPicture() valid.
    m_fps = qBound(1, encoding.fps, 30);
    m_size = rtc::sizeOfResolution(encoding.resolution);
}

void RtcLocalCapture::setEncoderMirrored(bool mirrored) {
    m_encoderMirrored = mirrored;
}

QImage RtcLocalCapture::cropped(const QImage& picture, const QSize& size, bool mirrored) {
    QImage shaped = picture;
    // Only the shape is fitted, the result is not resized to the target. A 640x480 picture for a
    // 480x270 target gives a part of 640x360, taken from y = 60.
    if (size.isValid() && !picture.isNull()) {
        // The largest middle part of the picture in the target's shape.
        const QSize part = size.scaled(picture.size(), Qt::KeepAspectRatio);
        // A difference of one pixel comes from rounding in scaled() and is not worth a copy.
        if (qAbs(part.width() - picture.width()) > 1 || qAbs(part.height() - picture.height()) > 1) {
            QRect rect(QPoint(0, 0), part);
            rect.moveCenter(picture.rect().center());
            shaped = picture.copy(rect);
        }
    }
    return mirrored ? shaped.mirrored(true, false) : shaped;
}

void RtcLocalCapture::setVideoMuted(bool muted) {
    if (m_videoMuted != muted) {
        m_videoMuted = muted;
        Q_EMIT availabilityChanged();
    }
}

void RtcLocalCapture::setSending(bool sending) {
    m_sending = sending;
}

void RtcLocalCapture::onPicture(const QImage& picture) {
    if (!m_cameraStarted) {
        return;
    }
    if (m_view) {
        m_view->setPicture(picture);
    }
    if (!m_sending || m_videoMuted) {
        return;
    }
    // The 5 ms let a slightly early frame through. At 15 fps the limit is 66 - 5 = 61 ms: from a
    // camera with 33 ms between frames every second one is sent.
    if (m_sinceSent.isValid() && m_sinceSent.elapsed() < 1000 / m_fps - 5) {
        return;
    }
    m_sinceSent.restart();
    Q_EMIT pictureToSend(cropped(picture, m_size, m_encoderMirrored), QDateTime::currentMSecsSinceEpoch());
}

bool RtcLocalCapture::videoAvailable() const {
    return m_cameraStarted && m_camera->isRunning() && !m_videoMuted;
}

void RtcLocalCapture::startMicrophone(int quality) {
    m_quality = quality;
    m_micStarted = true;
    restartMicrophone();
    RtcLogFiles::info(QStringLiteral("local: microphone capture started, quality %1").arg(quality));
    Q_EMIT availabilityChanged();
}

void RtcLocalCapture::restartMicrophone() {
    m_meter->setVolume(m_devices->currentDeviceLevel(rtc::Microphone));
    // A failed start leaves m_micStarted set, so the next change of the current microphone tries
    // again.
    if (!m_meter->start(m_devices->currentAudioInput())) {
        RtcLogFiles::info(QStringLiteral("local: no microphone to capture"));
    }
}

void RtcLocalCapture::stopMicrophone() {
    if (!m_micStarted) {
        return;
    }
    m_micStarted = false;
    m_meter->stop();
    RtcLogFiles::info(QStringLiteral("local: microphone capture stopped"));
    Q_EMIT availabilityChanged();
}

void RtcLocalCapture::setAudioMuted(bool muted) {
    if (m_audioMuted != muted) {
        m_audioMuted = muted;
        Q_EMIT availabilityChanged();
    }
}

bool RtcLocalCapture::audioAvailable() const {
    return m_micStarted && m_meter->isRunning() && !m_audioMuted;
}

int RtcLocalCapture::level(int windowMs) const {
    return audioAvailable() ? m_meter->levelOver(windowMs) : 0;
}
