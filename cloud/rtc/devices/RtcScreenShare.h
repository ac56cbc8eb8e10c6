#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "cloud/rtc/RtcVideoView.h"

// The own screen as the sub stream: capture sources (the screens and the program's own windows),
// the capture target (a screen and a region of it), and pictures grabbed from the screen at the
// encoder's rate, handed on as they are (the sender scales them to the encoder's size). The
// program's own opaque windows are painted over in every picture, whenever they were created; the
// mouse cursor is drawn in when asked for.
//
// With DOLMESK_RTC_TEST_SCREEN set in the environment, a test picture (a slide with a moving
// marker and a clock, unlike the test camera's) is listed as one more screen, with the source id
// kTestScreenId; a value other than "1" is written on it as its title. Sharing it needs no screen.
class RtcScreenShare : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTestScreenId = -1;

    explicit RtcScreenShare(QObject* parent = nullptr);
    ~RtcScreenShare() override;

    QList<rtc::CaptureSource> sources(const QSize& thumbnailSize, const QSize& iconSize) const;
    void exclude(qint64 windowId);
    QSet<qint64> excluded() const { return m_excluded; }
    void chooseTarget(const rtc::CaptureSource& source, const QRect& region, bool cursor, bool highlight);
    void start(QWidget* preview, const rtc::ScreenEncoding& encoding);
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // One picture of the target as it is sent (before encoding).
    QImage grab() const;
    rtc::ScreenEncoding encoding() const { return m_encoding; }

    // The source name of a window: "<title>-<application> (<process id>)".
    static QString windowSourceName(const QString& title);
    // The test screen's picture at this moment.
    static QImage testScreenPicture();

Q_SIGNALS:
    void pictureGrabbed(const QImage& picture, qint64 captureMs);

private:
    void tick();

    rtc::ScreenEncoding m_encoding;
    QTimer m_timer;
    QSet<qint64> m_excluded;
    int m_screen = 0;
    QRect m_region;
    bool m_cursor = true;
    bool m_highlight = false;
    QPointer<RtcVideoView> m_preview;
};
