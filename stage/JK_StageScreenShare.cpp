/*
 * Publishes a region of one screen as the sub stream while keeping this program's own windows out
 * of the capture. startSelfScreenShare works in a fixed order: it lists the sources, excludes the
 * own windows, sets the target, starts publishing and then switches the layout. From then on
 * watchEvent does the same for windows shown later. Both go through exclude, whose set of ids
 * keeps a window from being handed to the engine twice within one share.
 */
#include "stage/JK_StageScreenShare.h"

#include "cloud/rtc/RtcEngine.h"
#include "stage/JK_StageState.h"
#include "stage/JK_TRTCView.h"

#include <QApplication>
#include <QDebug>
#include <QScreen>
#include <QTimer>

JK_StageScreenShare::JK_StageScreenShare(JK_TRTCView& stage, JK_StageState& state)
    : m_stage(stage), m_state(state) {
}

QRectF JK_StageScreenShare::captureRegion(const QSizeF& screen) {
    const double width = screen.width();
    const double usable = screen.height() - 25;
    // A wide screen keeps its usable height and loses width on both sides. 1920x1080 leaves 1055
    // usable, a ratio of 1.82, so the region is 1055 * 16 / 9 = 1875.6 wide and starts at x 22.2,
    // y 25. The first test also keeps the division away from zero.
    if (usable > 0 && width / usable > 1.77) {
        const double regionWidth = usable * 16 / 9;
        return QRectF((width - regionWidth) / 2, 25, regionWidth, usable);
    }
    const double regionHeight = 9 * width / 16;
    return QRectF(0, (usable - regionHeight) / 2, width, regionHeight);
}

bool JK_StageScreenShare::isOwnWindow(const rtc::CaptureSource& source) {
    if (source.type != rtc::CaptureWindow) {
        return false;
    }
    // Window sources are named "<title>-<application> (<process id>)".
    const QString ownSuffix = QStringLiteral("-%1 (%2)")
                                  .arg(QCoreApplication::applicationName())
                                  .arg(QCoreApplication::applicationPid());
    if (source.name.endsWith(ownSuffix) || source.name.contains(QStringLiteral("Window-Dolmesk"))) {
        return true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [&source](const QWidget* window) {
        // Compares native ids for windows the name test does not catch. internalWinId only reads
        // the id, where winId would create a native window; a widget without one gives 0 and is
        // passed over.
        return window->internalWinId() != 0 && qint64(window->internalWinId()) == source.id;
    });
}

void JK_StageScreenShare::exclude(qint64 windowId) {
    if (!m_excluded.contains(windowId)) {
        m_excluded.insert(windowId);
        RtcEngine::sharedInstance()->excludeWindowFromCapture(windowId);
    }
}

void JK_StageScreenShare::startSelfScreenShare() {
    RtcEngine* engine = RtcEngine::sharedInstance();
    const QList<rtc::CaptureSource> sources = engine->listCaptureSources(QSize(300, 300), QSize(128, 128));
    rtc::CaptureSource screen;
    bool screenFound = false;
    // Emptied for each share, so that windows excluded during an earlier one are passed to the
    // engine again.
    m_excluded.clear();
    for (const rtc::CaptureSource& source : sources) {
        // The first screen listed is the one shared; further screens reach isOwnWindow, which
        // turns down anything that is not a window.
        if (source.type == rtc::CaptureScreen && !screenFound) {
            screen = source;
            screenFound = true;
        } else if (isOwnWindow(source)) {
            exclude(source.id);
        }
    }
    m_started = true;
    engine->stopScreenPublishing();

    const QScreen* main = QGuiApplication::primaryScreen();
    const QSizeF size = main ? QSizeF(main->geometry().size()) : QSizeF(1280, 720);
    const QRectF region = captureRegion(size);
    engine->chooseCaptureTarget(screen, region.toRect(), true, true);
    qInfo().noquote() << QStringLiteral("stage: sharing %1,%2 %3x%4 of a %5x%6 screen (ratio %7)")
                             .arg(region.x())
                             .arg(region.y())
                             .arg(region.width())
                             .arg(region.height())
                             .arg(size.width())
                             .arg(size.height())
                             .arg(size.width() / (size.height() - 25));

    rtc::ScreenEncoding encoding;
    encoding.resolution = rtc::Resolution1280x720;
    encoding.bitrateKbps = 1200;
    encoding.fps = 15;
    engine->startScreenPublishing(nullptr, rtc::ScreenStream, encoding);

    m_state.type = 3;
    m_stage.updateUI();
    // With the stage as context, the callback is dropped if the stage is destroyed within the
    // delay. Qt hides a window when its flags change, hence the show().
    QTimer::singleShot(kFloatDelayMs, &m_stage, [stage = &m_stage] {
        QWidget* window = stage->window();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        window->show();
    });
}

void JK_StageScreenShare::watchEvent(QObject* watched, QEvent* event) {
    // The type test has to come before the cast, because events of objects that are not widgets
    // arrive here too.
    if (!m_started || event->type() != QEvent::Show || !watched->isWidgetType()) {
        return;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow()) {
        exclude(qint64(widget->winId()));
    }
}
