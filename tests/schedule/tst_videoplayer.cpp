// The recorded-class player: which decrypted addresses it opens, and the sandbox's real video
// played to its end with the player's controls (pause layer, play button, window controls).
#include "ReplayCipher.h"
#include "SandboxProcess.h"
#include "core/AppConfig.h"
#include "schedule/JK_VideoPlayerWindowController.h"
#include "schedule/SBPlayer.h"
#include "schedule/SBPlayerView.h"
#include "support/LocalHttpServer.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// One sandbox server serves the whole run, while each playing test builds its own player window. A
// test encrypts an address as the service would send it, opens the window with `openPlayer()`,
// clicks play and then polls, because loading and playback go on in the event loop. The window
// gets only the encrypted text, so these tests also depend on it using the same key as `key()`.
class TestVideoPlayer : public QObject {
    Q_OBJECT
    SandboxProcess m_sandbox;
    // Plain address of the recording. It can be set only once the sandbox runs and its base
    // address is known; the tests encrypt it themselves.
    QString m_video;

    QString key() const { return AppConfig::replayKey(); }

    // Shows the window and waits for its play button, which may not exist right after `show()`.
    // `qWait()` runs the event loop between the looks, so the window can finish building itself.
    // The wait ends after 5 seconds at the latest. The caller owns the controller, which goes at
    // the end of the test together with its window.
    std::unique_ptr<JK_VideoPlayerWindowController> openPlayer(const QString& fileUrl) {
        auto controller = std::make_unique<JK_VideoPlayerWindowController>();
        controller->setFileUrl(fileUrl);
        controller->setTitleString(QStringLiteral("第12课 我的学校"));
        controller->window()->show();
        QElapsedTimer clock;
        clock.start();
        while (!controller->playBtn && clock.elapsed() < 5000) {
            QTest::qWait(20);
        }
        return controller;
    }

private slots:
    // If the sandbox does not start, its own message is reported and no test runs, so the others
    // may count on the server, the video address and the key.
    void initTestCase() {
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.failure()));
        m_video = m_sandbox.baseUrl() + QStringLiteral("/static/replay/300095.mp4");
        QVERIFY(!key().isEmpty());
    }

    void playableUrl_data() {
        QTest::addColumn<QString>("fileUrl");
        QTest::addColumn<bool>("accepted");
        const QString k = AppConfig::replayKey();
        // Plain http is accepted for this machine only; any other host needs https. The sandbox
        // and the local servers below rely on this exception.
        QTest::newRow("loopback http")
            << ReplayCipher::encrypt(QStringLiteral("http://127.0.0.1:8080/r.mp4"), k) << true;
        QTest::newRow("https") << ReplayCipher::encrypt(
                                      QStringLiteral("https://media.example.com/replay/300095.mp4"), k)
                               << true;
        QTest::newRow("remote plain http")
            << ReplayCipher::encrypt(QStringLiteral("http://media.example.com/r.mp4"), k) << false;
        // This and the next two rows decrypt properly and are refused for their scheme alone.
        QTest::newRow("file") << ReplayCipher::encrypt(QStringLiteral("file:///etc/passwd"), k) << false;
        QTest::newRow("script") << ReplayCipher::encrypt(QStringLiteral("javascript:alert(1)"), k) << false;
        QTest::newRow("rtsp") << ReplayCipher::encrypt(QStringLiteral("rtsp://media.example.com/r"), k)
                              << false;
        QTest::newRow("no address") << ReplayCipher::encrypt(QStringLiteral("回放"), k) << false;
        // The address itself would be accepted, as the https row shows, so this refusal can come
        // only from the wrong key.
        QTest::newRow("other key") << ReplayCipher::encrypt(QStringLiteral("https://media.example.com/r.mp4"),
                                                            QStringLiteral("0123456789abcdef"))
                                   << false;
        QTest::newRow("damaged") << QStringLiteral("WFlYW1lDbaKsoXXky3+Zoleb4MX") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void playableUrl() {
        QFETCH(QString, fileUrl);
        QFETCH(bool, accepted);
        // An empty result means refused. Only acceptance is compared here; that the decrypted
        // address is the right one is checked in `playsToTheEnd()`, through the player's URL.
        QCOMPARE(!JK_VideoPlayerWindowController::playableUrl(fileUrl, key()).isEmpty(), accepted);
    }

    // The whole road: cover, play, pause by the picture, the play button back, resume, the end.
    void playsToTheEnd() {
        auto controller = openPlayer(ReplayCipher::encrypt(m_video, key()));
        QVERIFY(controller->backgroundImageView->isVisible());
        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        // Not polled: the cover must go with the click itself, before any of the video has loaded.
        QVERIFY(!controller->backgroundImageView->isVisible());
        SBPlayer* player = controller->player();
        QVERIFY(player);
        QCOMPARE(player->url(), QUrl(m_video));
        // Connected before playback gets going, so the end signal cannot be missed however short
        // the recording is.
        QSignalSpy ended(player, &SBPlayer::playedToEnd);
        // Loading from the server takes its time, hence the long limit. The layer that takes the
        // pausing click appears only after that, and the play button must be hidden while it is
        // there.
        QTRY_VERIFY_WITH_TIMEOUT(controller->isPlayed(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(controller->maskView->isVisible(), 5000);
        QVERIFY(!controller->playBtn->isVisible());

        QTest::mouseClick(controller->maskView, Qt::LeftButton);
        QVERIFY(!controller->maskView->isVisible());
        // The layer hides at once, but the player reports its pause later, so the status is
        // polled. The cast gives both sides the same type, which the comparison needs.
        QTRY_COMPARE(player->status(), uint(SBPlayer::Paused));
        QTRY_VERIFY_WITH_TIMEOUT(controller->playBtn->isVisible(), 3000);
        // The status alone would not prove a pause. The position must also be the same after 1.2
        // seconds, in which a running video would clearly have moved on.
        const qint64 pausedAt = player->player()->position();
        QTest::qWait(1200);
        QCOMPARE(player->player()->position(), pausedAt);

        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        QCOMPARE(controller->player(), player); // resumed, no new player
        // Exactly one end signal is expected, counted over the pause and the resume.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        // The recording is shown as 3 seconds long. At least 2500 ms leaves room for rounding, yet
        // fails if the player has jumped back to its start.
        QVERIFY(player->player()->position() >= 2500);
        // After the end the play button is back.
        QTRY_VERIFY_WITH_TIMEOUT(controller->playBtn->isVisible(), 3000);
        auto* view = player->playerView();
        QVERIFY(view && view->isVisible());
        QVERIFY2(view->timeLabel()->text().endsWith(QStringLiteral("/ 00:03")),
                 qPrintable(view->timeLabel()->text()));
        // Closed at its end, the recording stays there: back at its start it would be read from the
        // server again while the window goes.
        controller->closeClick();
        // Gives late events time to act. Stopped together with EndOfMedia then shows that closing
        // did not rewind or reload the recording.
        QTest::qWait(300);
        QCOMPARE(player->player()->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(player->player()->mediaStatus(), QMediaPlayer::EndOfMedia);
    }

    // The address decrypts well but has a refused scheme, so no player is created at all. The
    // message needs no waiting, since nothing is loaded.
    void refusedAddressIsSaidSo() {
        auto controller = openPlayer(ReplayCipher::encrypt(QStringLiteral("file:///etc/passwd"), key()));
        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        QVERIFY(!controller->player());
        QVERIFY(controller->messageLabel->isVisible());
        QCOMPARE(controller->messageLabel->text(), QStringLiteral("回放地址无效，无法播放"));
    }

    // Here the address is acceptable and only the file is absent, so the failure comes from the
    // server and later, hence the polling. Its text asks the user to try again, unlike the one for
    // a refused address.
    void missingRecordingIsSaidSo() {
        auto controller = openPlayer(
            ReplayCipher::encrypt(m_sandbox.baseUrl() + QStringLiteral("/static/replay/none.mp4"), key()));
        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller->messageLabel->isVisible(), 15000);
        QCOMPARE(controller->messageLabel->text(), QStringLiteral("回放加载失败，请稍后再试"));
        QVERIFY(!controller->isPlayed());
    }

    // A recording whose address answers with a redirect (to another port of this machine here) is
    // not played: the other address is never asked, and the failure is said.
    void redirectedRecordingIsNotFollowed_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
    }

    void redirectedRecordingIsNotFollowed() {
        QFETCH(int, status);
        // Declared before the redirecting server because that server's handler keeps a reference
        // to it; locals are destroyed in reverse order, so the handler goes first.
        LocalHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        LocalHttpServer redirecting;
        QVERIFY(redirecting.listen());
        redirecting.setHandler([&elsewhere, status](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            response.status = status;
            response.contentType = "text/plain";
            // Points to the same path as the real recording, but on the other server's port.
            response.location = elsewhere.baseUrl().toUtf8() + "/static/replay/300095.mp4";
            return response;
        });
        auto controller =
            openPlayer(ReplayCipher::encrypt(redirecting.baseUrl() + QStringLiteral("/replay/r.mp4"), key()));
        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller->messageLabel->isVisible(), 15000);
        QCOMPARE(controller->messageLabel->text(), QStringLiteral("回放加载失败，请稍后再试"));
        // Shows that the player really asked and got the redirect; without this, a player that
        // sent nothing would pass the check below as well.
        QVERIFY(!redirecting.requests().isEmpty());
        // A followed redirect might arrive only after the message is shown, so the other server is
        // given a moment before its list is checked.
        QTest::qWait(300);
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(!controller->isPlayed());
    }

    // `maxsizeClick()` is a toggle: the first call enlarges the window and the second restores it.
    // Closing is then tried in the middle of playback, not at the end as in `playsToTheEnd()`.
    void windowControls() {
        auto controller = openPlayer(ReplayCipher::encrypt(m_video, key()));
        QList<qint64> closes;
        controller->setClickAction([&closes](qint64 code) { closes.append(code); });
        controller->maxsizeClick();
        QVERIFY(controller->isMax());
        controller->maxsizeClick();
        QVERIFY(!controller->isMax());
        QTest::mouseClick(controller->playBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller->isPlayed(), 15000);
        controller->closeClick();
        // Closing must call the action exactly once, with code 0; a second call would make the
        // list longer.
        QCOMPARE(closes, QList<qint64>{0});
        // The player still exists after the close and must stop running. This is polled, as the
        // state may change only after the call returns.
        QTRY_VERIFY(controller->player()->player()->playbackState() != QMediaPlayer::PlayingState);
    }
};

QTEST_MAIN(TestVideoPlayer)
#include "tst_videoplayer.moc"
