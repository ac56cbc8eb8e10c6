/*
 * Lists what can be shared and, while a share runs, grabs the target screen at a steady rate.
 * sources() offers the screens, a painted test screen if the environment asks for one, and this
 * application's own windows. chooseTarget() stores the target, which grab() reads anew for each
 * picture, so it can be changed during a share. start() sets the timer, and each tick grabs one
 * picture, shows it in the preview if there is one and emits it with its time.
 */
#include "cloud/rtc/devices/RtcScreenShare.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcVideoView.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QWidget>

namespace {

QImage thumbnailOf(const QImage& picture, const QSize& size) {
    return size.isValid() && !picture.isNull()
               ? picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
               : QImage();
}

bool testScreenEnabled() {
    return !qEnvironmentVariableIsEmpty("DOLMESK_RTC_TEST_SCREEN");
}

// An index out of range, for instance after a screen was unplugged, gives the primary screen. That
// may be null when there is no screen, which grab() checks.
QScreen* screenAt(int index) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : QGuiApplication::primaryScreen();
}

} // namespace

RtcScreenShare::RtcScreenShare(QObject* parent) : QObject(parent) {
    // Qt's default coarse timer may be off by 5 percent; the precise one keeps the frame rate
    // even.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RtcScreenShare::tick);
}

RtcScreenShare::~RtcScreenShare() {
    stop();
}

// A window titled "Board" of the application "demo" with process id 42 is named "Board-demo (42)".
QString RtcScreenShare::windowSourceName(const QString& title) {
    return QStringLiteral("%1-%2 (%3)")
        .arg(title, QCoreApplication::applicationName())
        .arg(QCoreApplication::applicationPid());
}

QList<rtc::CaptureSource> RtcScreenShare::sources(const QSize& thumbnailSize, const QSize& iconSize) const {
    QList<rtc::CaptureSource> list;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        rtc::CaptureSource source;
        source.type = rtc::CaptureScreen;
        // The id is the position in Qt's list at this moment, and screenAt() later uses it as an
        // index. It can mean another screen once screens have come or gone.
        source.id = i;
        source.name = screens.at(i)->name();
        // Grabbing a screen is costly, so without a valid thumbnail size it is left out and the
        // thumbnail stays null.
        if (thumbnailSize.isValid()) {
            source.thumbnail = thumbnailOf(screens.at(i)->grabWindow(0).toImage(), thumbnailSize);
        }
        list.append(source);
    }
    if (testScreenEnabled()) {
        rtc::CaptureSource source;
        source.type = rtc::CaptureScreen;
        source.id = kTestScreenId;
        source.name = QStringLiteral("测试屏幕");
        source.thumbnail = thumbnailOf(testScreenPicture(), thumbnailSize);
        list.append(source);
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Tooltips and popups are top-level widgets as well, but too short-lived to be offered.
        if (!window->isVisible() || window->windowType() == Qt::ToolTip ||
            window->windowType() == Qt::Popup) {
            continue;
        }
        rtc::CaptureSource source;
        source.type = rtc::CaptureWindow;
        source.id = qint64(window->winId());
        source.name = windowSourceName(window->windowTitle());
        if (thumbnailSize.isValid()) {
            source.thumbnail = thumbnailOf(window->grab().toImage(), thumbnailSize);
        }
        if (iconSize.isValid() && !window->windowIcon().isNull()) {
            source.icon = window->windowIcon().pixmap(iconSize).toImage();
        }
        list.append(source);
    }
    return list;
}

void RtcScreenShare::exclude(qint64 windowId) {
    m_excluded.insert(windowId);
    RtcLogFiles::info(QStringLiteral("screen: window %1 left out of the share").arg(windowId));
}

void RtcScreenShare::chooseTarget(const rtc::CaptureSource& source, const QRect& region, bool cursor,
                                  bool highlight) {
    if (source.type != rtc::CaptureScreen) {
        RtcLogFiles::warning(
            QStringLiteral("screen: only screens can be shared; source %1 taken as screen 0").arg(source.id));
    }
    // The id of a window is a native handle and no screen index, so any other kind of source
    // becomes screen 0.
    m_screen = source.type == rtc::CaptureScreen ? int(source.id) : 0;
    m_region = region;
    m_cursor = cursor;
    m_highlight = highlight;
    RtcLogFiles::info(QStringLiteral("screen: target screen %1, region %2,%3 %4x%5")
                          .arg(m_screen)
                          .arg(region.x())
                          .arg(region.y())
                          .arg(region.width())
                          .arg(region.height()));
}

void RtcScreenShare::start(QWidget* preview, const rtc::ScreenEncoding& encoding) {
    // Ends a share that is still running, so its preview is removed before a new one is made.
    stop();
    // The bound keeps the division below valid and the stored encoding in step with the timer: 0
    // becomes 1 fps with 1000 ms between ticks, 60 becomes 30 fps with 33 ms.
    const int fps = qBound(1, encoding.fps, 30);
    m_encoding = encoding;
    m_encoding.fps = fps;
    if (preview) {
        m_preview = new RtcVideoView(preview);
        m_preview->setFillMode(rtc::FillFit);
    }
    m_timer.start(1000 / fps);
    RtcLogFiles::info(
        QStringLiteral("screen: sharing at %1 fps, %2 kbps").arg(fps).arg(encoding.bitrateKbps));
}

void RtcScreenShare::stop() {
    // The check keeps the log line to shares that really ran, since start() and the destructor
    // call this in any case.
    if (m_timer.isActive()) {
        m_timer.stop();
        RtcLogFiles::info(QStringLiteral("screen: share stopped"));
    }
    delete m_preview;
}

QImage RtcScreenShare::testScreenPicture() {
    QImage picture(1280, 720, QImage::Format_RGB32);
    picture.fill(QColor(0xF4, 0xF1, 0xE8));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(0, 0, 1280, 110), QColor(0x2E, 0x7D, 0x5B));
    QFont font = painter.font();
    font.setPixelSize(54);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString value = qEnvironmentVariable("DOLMESK_RTC_TEST_SCREEN");
    // The value "1" just switches the test screen on; another value is its title.
    const QString title = value.isEmpty() || value == QLatin1String("1") ? QStringLiteral("测试屏幕") : value;
    painter.drawText(QRect(60, 0, 1160, 110), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, 1160));
    // Four coloured cards, a marker going round them, and the time of day.
    const QColor cards[] = {QColor(0xE5, 0x39, 0x35), QColor(0xFB, 0x8C, 0x00), QColor(0x1E, 0x88, 0xE5),
                            QColor(0x8E, 0x24, 0xAA)};
    for (int i = 0; i < 4; ++i) {
        painter.fillRect(QRect(100 + i * 280, 200, 240, 240), cards[i]);
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // The marker moves on once a second and stands below the middle of a card. At 6500 ms the step
    // is 6 % 4 = 2, so x = 220 + 560 = 780, the middle of the third card (660 to 900).
    const int step = int(ms / 1000 % 4);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(220 + step * 280, 500), 26, 26);
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QRect(0, 560, 1280, 140), Qt::AlignCenter,
                     QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    return picture;
}

QImage RtcScreenShare::grab() const {
    if (m_screen == kTestScreenId && testScreenEnabled()) {
        return testScreenPicture();
    }
    QScreen* screen = screenAt(m_screen);
    if (!screen) {
        return {};
    }
    const QRect screenRect(QPoint(0, 0), screen->geometry().size());
    // The region counts from the screen's own top left corner and is cut to the screen: on a 1920
    // pixel wide screen, one at x = 1800 with a width of 400 keeps 120. An invalid region means
    // the whole screen.
    const QRect region = m_region.isValid() ? m_region.intersected(screenRect) : screenRect;
    // A region wholly off the screen gives a null picture, and tick() then sends nothing.
    if (region.isEmpty()) {
        return {};
    }
    QImage picture = screen->grabWindow(0, region.x(), region.y(), region.width(), region.height()).toImage();
    if (picture.isNull()) {
        return {};
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const double scale = double(picture.width()) / region.width();
    // Window frames and the mouse position are in desktop coordinates, so this point is subtracted
    // from them. With a screen at 1920,0 and a region at 100,50 the origin is 2020,50, and a
    // window at 2100,150 lands at 80,100.
    const QPoint origin = screen->geometry().topLeft() + region.topLeft();
    QPainter painter(&picture);
    painter.scale(scale, scale);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The application's own opaque windows are covered with a dark patch, frame included;
        // otherwise a preview on the shared screen would show the share within itself. Translucent
        // windows are left out of this, as a patch would hide what shows through them.
        if (window->isVisible() && !window->testAttribute(Qt::WA_TranslucentBackground)) {
            painter.fillRect(window->frameGeometry().translated(-origin), QColor(0x20, 0x20, 0x20));
        }
    }
    if (m_cursor) {
        // A screen grab generally comes without the mouse pointer, so an arrow is drawn with its
        // tip at the pointer's position, provided the tip lies inside the region.
        const QPoint at = QCursor::pos(screen) - origin;
        if (QRect(QPoint(0, 0), region.size()).contains(at)) {
            const QPolygon arrow({at, at + QPoint(0, 16), at + QPoint(4, 12), at + QPoint(8, 19),
                                  at + QPoint(10, 18), at + QPoint(7, 11), at + QPoint(12, 11)});
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawPolygon(arrow);
        }
    }
    return picture;
}

void RtcScreenShare::tick() {
    const QImage picture = grab();
    // A failed grab skips this tick: the preview keeps its picture and the timer tries again.
    if (picture.isNull()) {
        return;
    }
    if (m_preview) {
        m_preview->setPicture(picture);
    }
    Q_EMIT pictureGrabbed(picture, QDateTime::currentMSecsSinceEpoch());
}
