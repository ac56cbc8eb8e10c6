// The recorded-class player on a real display (no offscreen platform): after a pause and at the
// end its big play button is what the screen shows at its place, not the recording's picture,
// which the window system draws as a window of its own.
#include "ReplayCipher.h"
#include "SandboxProcess.h"
#include "core/AppConfig.h"
#include "schedule/JK_VideoPlayerWindowController.h"
#include "schedule/SBPlayer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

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

// The GUI thread busy (a slow machine) for `blockMs` at a time with only short breaks, until
// `until` is true.
void keepBusyUntil(const std::function<bool()>& until, int blockMs) {
    QElapsedTimer clock;
    clock.start();
    while (!until() && clock.elapsed() < 60000) {
        QThread::msleep(blockMs);
        QTest::qWait(10);
    }
}

std::unique_ptr<JK_VideoPlayerWindowController> openPlayer(const QString& address) {
    auto controller = std::make_unique<JK_VideoPlayerWindowController>();
    controller->setFileUrl(ReplayCipher::encrypt(address, AppConfig::replayKey()));
    controller->window()->show();
    // (The play button is made on the window's first turn.)
    if (!QTest::qWaitForWindowExposed(controller->window()) ||
        !QTest::qWaitFor([&] { return controller->playBtn != nullptr; }, 5000)) {
        return nullptr;
    }
    return controller;
}

} // namespace

class TestPlayerOnScreen : public QObject {
    Q_OBJECT
    SandboxProcess m_sandbox;

    QString replay() const { return m_sandbox.baseUrl() + QStringLiteral("/static/replay/300095.mp4"); }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QSKIP("needs a display: the recording's picture is a window of the window system");
        }
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.failure()));
    }

    void playButtonIsSeenWheneverItIsShown() {
        auto controller = openPlayer(replay());
        QVERIFY(controller);
        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        QVERIFY(controller->player());
        QSignalSpy ended(controller->player(), &SBPlayer::playedToEnd);
        QTRY_VERIFY_WITH_TIMEOUT(controller->isPlayed(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->maskView->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->player()->shownFrames() > 0, 15000); // the picture is there

        controller->PausePlayer();
        QTRY_VERIFY_WITH_TIMEOUT(controller->playBtn->isVisible(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(shownFraction(controller->playBtn) > 0.9, 3000);

        // Played on to its end (on a slow machine it may have got there before the pause: then it
        // plays again from the start): the end comes, and the button is seen again.
        const qsizetype endsBefore = ended.size();
        controller->playClick();
        QTRY_VERIFY_WITH_TIMEOUT(ended.size() > endsBefore, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->playBtn->isVisible(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(shownFraction(controller->playBtn) > 0.9, 3000);
    }

    // A slow machine: the GUI thread is kept busy for seconds at a time while the recording opens
    // (the media pipeline then gives up on starting its picture, and when it waits in vain every
    // time, on the whole stream), or just as it reaches its end before a pause. The replay still
    // shows its picture, reaches its end and ends, and the play button comes back. Several times in
    // a row: the pipeline does not fail the same way each time.
    void theReplayHoldsOnASlowMachine_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("busyMs"); // at a time
        QTest::addColumn<int>("rounds");
        QTest::newRow("busy while it opens") << "opening" << 2500 << 4;
        QTest::newRow("busy for longer while it opens") << "opening" << 6000 << 2;
        QTest::newRow("busy as it ends, then paused and played") << "ending" << 800 << 4;
    }

    void theReplayHoldsOnASlowMachine() {
        QFETCH(QString, when);
        QFETCH(int, busyMs);
        QFETCH(int, rounds);
        for (int round = 0; round < rounds; ++round) {
            auto controller = openPlayer(replay());
            QVERIFY(controller);
            QTest::mouseClick(controller->playBtn, Qt::LeftButton);
            SBPlayer* player = controller->player();
            QVERIFY(player);
            QSignalSpy ended(player, &SBPlayer::playedToEnd);
            if (when == QLatin1String("opening")) {
                keepBusyUntil([&] { return controller->isPlayed(); }, busyMs);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(controller->isPlayed(), 15000);
                QTRY_VERIFY_WITH_TIMEOUT(player->player()->duration() > 0 &&
                                             player->player()->position() >=
                                                 player->player()->duration() - 60,
                                         30000);
                // The end comes while the GUI thread is busy; the pause is the next thing it does.
                QThread::msleep(busyMs);
                controller->PausePlayer();
                QTRY_VERIFY_WITH_TIMEOUT(controller->playBtn->isVisible(), 5000);
                controller->playClick();
            }
            const qsizetype endsBefore = when == QLatin1String("opening") ? 0 : ended.size();
            QTRY_VERIFY2_WITH_TIMEOUT(player->shownFrames() > 0,
                                      qPrintable(QStringLiteral("round %1: no picture").arg(round)), 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(ended.size() > endsBefore,
                                      qPrintable(QStringLiteral("round %1: no end at %2 ms of %3 ms")
                                                     .arg(round)
                                                     .arg(player->player()->position())
                                                     .arg(player->player()->duration())),
                                      40000);
            QTRY_VERIFY_WITH_TIMEOUT(controller->playBtn->isVisible(), 5000);
            qInfo("round %d: opened again %d times, %d pictures", round, player->reopenCount(),
                  player->shownFrames());
        }
    }
};

QTEST_MAIN(TestPlayerOnScreen)
#include "tst_playeronscreen.moc"
