#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class RtcAudioLevelMeter;
class RtcCameraSource;
class RtcQtDeviceManager;
#include "cloud/rtc/RtcVideoView.h"

// The local user's camera and microphone: the camera picture in the local view (with the local
// mirror type), camera pictures for sending at the encoder's rate, cut to the encoder's shape and
// with the encoder mirror, the microphone's level and sound, and the mute switches.
class RtcLocalCapture : public QObject {
    Q_OBJECT
public:
    RtcLocalCapture(RtcCameraSource* camera, RtcQtDeviceManager* devices, QObject* parent = nullptr);
    ~RtcLocalCapture() override;

    void startCamera(QWidget* preview);
    void stopCamera();
    void moveViewTo(QWidget* view);
    void setMirrorType(int mirrorType);
    int mirrorType() const { return m_mirrorType; }
    void setEncoding(const rtc::CameraEncoding& encoding);
    void setEncoderMirrored(bool mirrored);
    bool encoderMirrored() const { return m_encoderMirrored; }
    QSize encodedSize() const { return m_size; }
    int frameRate() const { return m_fps; }
    void setVideoMuted(bool muted);
    // Camera pictures and sound are handed on only while sending is on (in a room).
    void setSending(bool sending);

    void startMicrophone(int quality);
    void stopMicrophone();
    void setAudioMuted(bool muted);

    bool cameraStarted() const { return m_cameraStarted; }
    bool microphoneStarted() const { return m_micStarted; }
    bool videoAvailable() const;
    bool audioAvailable() const;
    // The own voice level over the last windowMs (0 while the microphone is off or muted).
    int level(int windowMs) const;
    RtcVideoView* view() const { return m_view; }

    // The middle of the picture in the shape of size (nothing cut when it has that shape), mirrored
    // left to right on demand.
    static QImage cropped(const QImage& picture, const QSize& size, bool mirrored);

Q_SIGNALS:
    void availabilityChanged();
    // A camera picture to send (see cropped()), at most at the encoder's frame rate.
    void pictureToSend(const QImage& picture, qint64 captureMs);
    // Microphone sound (RtcPcm's wire format) while sending is on and the microphone not muted.
    void soundCaptured(const QByteArray& pcm, qint64 captureMs);

private:
    void onPicture(const QImage& picture);
    void restartMicrophone();

    RtcCameraSource* m_camera;
    RtcQtDeviceManager* m_devices;
    RtcAudioLevelMeter* m_meter;
    QPointer<RtcVideoView> m_view;
    QElapsedTimer m_sinceSent;
    int m_fps = 15;
    QSize m_size{480, 270};
    bool m_encoderMirrored = false;
    int m_mirrorType = rtc::MirrorOff;
    int m_quality = rtc::AudioQualityDefault;
    bool m_cameraStarted = false;
    bool m_micStarted = false;
    bool m_videoMuted = false;
    bool m_audioMuted = false;
    bool m_sending = false;
};
