// The windows a step of a class opens over the class window, on a real desktop (the test display's
// window manager, openbox under scripts/test): the pre-class checks, the settings, the exit and
// stop-share confirmations, the floating chat, the picture viewer and the sheets of a failed
// messaging login or chat join. Each comes up above the class window and active within a second,
// round after round; when it goes, the class window has the focus again.
#include "DesktopChecks.h"
#include "LiveClassFixture.h"
#include "RecordingBoardController.h"
#include "chat/JK_CheckBigImageWindowController.h"
#include "chat/JK_LiveChatWiring.h"
#include "classroom/JK_AlertWindowController.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveOwnShare.h"
#include "classroom/LiveTopBar.h"
#include "classroom/LiveWindowView.h"
#include "core/BaseWindow.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "devicecheck/PreClassCheckWindow.h"
#include "home/JK_loginOutAlertWindowController.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int kRounds = 3;

// The sheet (a message box) shown over `window`, if any.
QMessageBox* sheetOver(QWidget* window) {
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

class TestClassWindowsOnTop : public QObject {
    Q_OBJECT

    // The window the class is entered from (the home window's place): shown and active first, then
    // put away as the class window comes up, as the class entry does.
    std::unique_ptr<BaseWindow> m_opener;

    std::unique_ptr<JK_LiveWindowController> openClass(LiveClassFixture& f, const JK_LiveModelPtr& model,
                                                       bool enter) {
        m_opener = std::make_unique<BaseWindow>();
        m_opener->setWindowTitle(QStringLiteral("课表"));
        m_opener->resize(1000, 640);
        m_opener->show();
        m_opener->activateWindow();
        if (!QTest::qWaitForWindowActive(m_opener.get())) {
            return nullptr;
        }
        auto live = f.open(model, false);
        m_opener->hide();
        if (enter) {
            f.enter(live.get());
        }
        return live;
    }

private slots:
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void cleanup() { m_opener.reset(); }

    // Entering a class: its window fills the screen, dark, and the check comes up over it, every
    // time, never behind it.
    void preClassCheck_data() {
        QTest::addColumn<qint64>("studentType");
        QTest::newRow("full check") << qint64(1);
        QTest::newRow("speaker-only check") << qint64(0);
    }

    void preClassCheck() {
        QFETCH(qint64, studentType);
        for (int round = 1; round <= kRounds; ++round) {
            LiveClassFixture f;
            JK_LiveModelPtr model = LiveClassFixture::classModel(2);
            model->setClassStudentType(studentType);
            auto live = openClass(f, model, false);
            QVERIFY(live);
            PreClassCheckWindow* check = live->deviceTestWC();
            QVERIFY(check);
            const QString onTop = DesktopChecks::comesUpOnTop(check->window(), live->window());
            QVERIFY2(onTop.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(onTop)));
            check->enterClick();
            const QString back = DesktopChecks::isActive(live->window());
            QVERIFY2(back.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(back)));
        }
    }

    // In the class: each window a control opens.
    void inClass_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("settings") << "settings";
        QTest::newRow("exit confirmation") << "exit";
        QTest::newRow("floating chat") << "chat";
        QTest::newRow("picture viewer") << "picture";
        QTest::newRow("stop-share confirmation") << "stop share";
    }

    void inClass() {
        QFETCH(QString, window);
        LiveClassFixture f;
        RecordingBoardFactory boards;
        auto live = openClass(f, LiveClassFixture::classModel(2), true);
        QVERIFY(live);
        if (window == "stop share") {
            live->ownShare()->setOverlayBoardFactory(
                std::shared_ptr<BoardFactory>(&boards, [](BoardFactory*) {}));
            f.command("students_share", "", "startSharingRequest");
            QTRY_VERIFY(live->ownShare()->acceptButton()->isVisible());
            live->ownShare()->acceptButton()->click();
            QTRY_VERIFY(live->views()->shareSelfStopBtn->isVisible());
        }
        const QString ready = DesktopChecks::isActive(live->window());
        QVERIFY2(ready.isEmpty(), qPrintable(ready));
        for (int round = 1; round <= kRounds; ++round) {
            QPointer<QWidget> opened;
            std::function<void()> close;
            if (window == "settings") {
                live->setClick();
                opened = live->setWindowController()->window();
                close = [&live] { live->setClick(); };
            } else if (window == "exit") {
                live->closeClick();
                JK_AlertWindowController* alert = live->alertWC();
                QVERIFY(alert);
                opened = alert->window();
                close = [alert] { alert->cancelBtn()->click(); };
            } else if (window == "chat") {
                live->messageClick();
                opened = live->chat()->chatWindowController()->window();
                close = [&live] { live->messageClick(); };
            } else if (window == "picture") {
                live->chat()->openChatImage(QStringLiteral("http://127.0.0.1:9/picture.png"));
                JK_CheckBigImageWindowController* viewer = live->chat()->bigImageWindowController();
                QVERIFY(viewer);
                opened = viewer->window();
                close = [viewer] { viewer->backClick(); };
            } else {
                live->views()->shareSelfStopBtn->click();
                JK_loginOutAlertWindowController* confirm = live->loginOutWC();
                QVERIFY(confirm);
                opened = confirm->window();
                close = [confirm] { confirm->cancelBtn()->click(); };
            }
            QVERIFY(opened);
            const QString onTop = DesktopChecks::comesUpOnTop(opened, live->window());
            QVERIFY2(onTop.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(onTop)));
            close();
            QTRY_VERIFY(!opened || !opened->isVisible()); // a window may go once closed
            const QString back = DesktopChecks::isActive(live->window());
            QVERIFY2(back.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(back)));
        }
    }

    // The sheets of a class whose messaging fails: modal over the class window, on top and active.
    void sheets_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("text");
        QTest::newRow("login failed") << int(FakeImClient::Operation::Login) << "im登录失败6017";
        QTest::newRow("chat join failed") << int(FakeImClient::Operation::JoinGroup) << "im加群失败10010";
    }

    void sheets() {
        QFETCH(int, operation);
        QFETCH(QString, text);
        for (int round = 1; round <= kRounds; ++round) {
            LiveClassFixture f;
            const int code = text.mid(text.indexOf(QRegularExpression("[0-9]"))).toInt();
            f.im.failNext(FakeImClient::Operation(operation), code);
            auto live = openClass(f, LiveClassFixture::classModel(2), false);
            QVERIFY(live);
            live->deviceTestWC()->enterClick();
            QMessageBox* sheet = nullptr;
            QTRY_VERIFY((sheet = sheetOver(live->window())));
            QCOMPARE(sheet->text(), text);
            QCOMPARE(sheet->windowModality(), Qt::WindowModal);
            const QString onTop = DesktopChecks::comesUpOnTop(sheet, live->window());
            QVERIFY2(onTop.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(onTop)));
            sheet->buttons().first()->click();
            const QString back = DesktopChecks::isActive(live->window());
            QVERIFY2(back.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(back)));
        }
    }
};

QTEST_MAIN(TestClassWindowsOnTop)
#include "tst_classwindowsontop.moc"
