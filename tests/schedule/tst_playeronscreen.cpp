// The recorded-class player on a real display (no offscreen platform): after a pause and at the
// end its big play button is what the screen shows at its place, not the recording's picture,
// which the window system draws as a window of its own.
#include "ReplayCipher.h"
#include "SandboxProcess.h"
#include "core/AppConfig.h"
#include "schedule/JK_VideoPlayerWindowController.h"
#include "schedule/SBPlayer.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// How much of the button's own picture (inside its round shape) the screen shows at its place.
double shownFraction(QPushButton* button) {
    const QImage own = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = button->mapToGlobal(QPoint(0, 0));
    QScreen* screen = button->screen();
    const QPoint onScreen = origin - screen->geometry().topLeft();
    const QImage shown = screen->grabWindow(0, onScreen.x(), onScreen.y(), button->width(), button->height())
                             .toImage()
                             .scaled(own.size())
                             .convertToFormat(QImage::Format_RGB32);
    const QRegion round(QRect(QPoint(0, 0), own.size()), QRegion::Ellipse);
    int inside = 0;
    int same = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            if (!round.contains(QPoint(x, y))) {
                continue;
            }
            ++inside;
            const QColor a = own.pixelColor(x, y);
            const QColor b = shown.pixelColor(x, y);
            if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60) {
                ++same;
            }
        }
    }
    return inside ? double(same) / inside : 0;
}

} // namespace

class TestPlayerOnScreen : public QObject {
    Q_OBJECT
    SandboxProcess m_sandbox;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QSKIP("needs a display: the recording's picture is a window of the window system");
        }
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.failure()));
    }

    void playButtonIsSeenWheneverItIsShown() {
        JK_VideoPlayerWindowController controller;
        controller.setFileUrl(ReplayCipher::encrypt(
            m_sandbox.baseUrl() + QStringLiteral("/static/replay/300095.mp4"), AppConfig::replayKey()));
        controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QTRY_VERIFY(controller.playBtn);
        QTest::mouseClick(controller.playBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller.isPlayed(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(controller.maskView->isVisible(), 5000);
        QTest::qWait(300); // the picture is on screen

        controller.PausePlayer();
        QTRY_VERIFY_WITH_TIMEOUT(controller.playBtn->isVisible(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(shownFraction(controller.playBtn) > 0.9, 3000);

        // Played on to its end: the button is seen again.
        QSignalSpy ended(controller.player(), &SBPlayer::playedToEnd);
        controller.playClick();
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(controller.playBtn->isVisible(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(shownFraction(controller.playBtn) > 0.9, 3000);
    }
};

QTEST_MAIN(TestPlayerOnScreen)
#include "tst_playeronscreen.moc"
