#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoSink>

// The pictures of the current camera, shared by the camera test and the local capture: it runs
// while at least one user holds it. With DOLMESK_RTC_TEST_CAMERA set in the environment, a moving
// test picture is listed as one more camera (for machines without one, like the test machines),
// with a clock in its bottom band; a value other than "1" is written there as its caption
// (DOLMESK_RTC_TEST_CAMERA="王老师" shows who is on the picture).
class RtcCameraSource : public QObject {
    Q_OBJECT
public:
    static constexpr int kPatternFps = 15;
    static QString patternId() { return QStringLiteral("dolmesk-test-pattern"); }

    explicit RtcCameraSource(QObject* parent = nullptr);
    ~RtcCameraSource() override;

    static QList<rtc::DeviceInfo> cameras();
    // The device used at the next start (and now, when running); empty: the first camera.
    void setDeviceId(const QString& id);
    void acquire();
    void release();
    bool isRunning() const { return m_running; }
    QImage lastPicture() const { return m_last; }

Q_SIGNALS:
    void picture(const QImage& image);

private:
    void startDevice();
    void stopDevice();
    void deliver(const QImage& image);
    QImage patternPicture() const;

    QString m_deviceId;
    int m_users = 0;
    bool m_running = false;
    QPointer<QCamera> m_camera;
    QPointer<QMediaCaptureSession> m_session;
    QPointer<QVideoSink> m_sink;
    QTimer m_pattern;
    QElapsedTimer m_sinceLast;
    QElapsedTimer m_clock;
    QImage m_last;
};
