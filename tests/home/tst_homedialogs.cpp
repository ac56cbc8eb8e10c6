// The update window and the confirm dialog.
#include "FakeService.h"
#include "SigninTestKit.h"
#include "UrlRecorder.h"
#include "core/BaseWindow.h"
#include "home/JK_CheckUpdateWindowController.h"
#include "home/JK_loginOutAlertWindowController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

// Checks two windows against a fake service: the version check, whose texts and buttons follow the
// reply for /common/appConf, and the confirm dialog, whose question follows its type or a free
// text. initTestCase() starts the service and puts the settings in a temporary folder; init() then
// wipes replies and requests before each test or data row. The version tests set their reply first
// and call updateWindow() after it, because showing the window sends the request. The update
// button ends the program, so its test runs a real event loop and reads the exit code.
class TestHomeDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;

    // Returns once the request has reached the service, which can be before the reply is shown, so
    // callers poll for the texts. The count of 1 depends on init() having cleared earlier
    // requests: a leftover one could end the wait before this window has asked.
    std::unique_ptr<JK_CheckUpdateWindowController> updateWindow() {
        auto w = std::make_unique<JK_CheckUpdateWindowController>();
        w->showWindow();
        // The window asks the service itself when it loads; a test that needs the reply checks it.
        QTest::qWaitFor([this] { return m_service.count("/common/appConf") == 1; }, 5000);
        return w;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_service.start());
        useFreshSettings(m_dir.filePath("settings.ini"));
    }

    // Runs before each data row as well. The variable is unset because the store page rows point
    // it to a config file that stays in m_dir, and later tests must not pick that file up.
    void init() {
        m_service.clearReplies();
        m_service.clearRequests();
        qunsetenv("DOLMESK_CONFIG_FILE");
    }

    void newVersion() {
        m_service.setReply("/common/appConf", QJsonObject{{"update", "1"},
                                                          {"forceUpdate", false},
                                                          {"newVersion", "2.4.0"},
                                                          {"updateLog", "1. 课堂画面更流畅"}});
        auto w = updateWindow();
        QTRY_COMPARE(w->titleLabel()->text(), QString("发现有新版本2.4.0,建议升级使用!"));
        QVERIFY(w->titleLabel()->isVisible());
        QCOMPARE(w->versionLabel()->text(), QString("V2.4.0"));
        QCOMPARE(w->updateContentTextView()->toPlainText(), QString("1. 课堂画面更流畅"));
        QVERIFY(w->updateBtn()->isVisible() && w->closeBtn()->isVisible());
        // Whole objects are compared, so a missing or extra field in the request fails the test,
        // while the order of the keys does not matter.
        QCOMPARE(m_service.lastBody("/common/appConf"),
                 (QJsonObject{{"client", "client-mac"},
                              {"currentVersion", JK_CheckUpdateWindowController::currentVersion()}}));
    }

    void upToDate_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("0") << QJsonObject{{"update", "0"}, {"newVersion", "2.4.0"}};
        QTest::newRow("empty") << QJsonObject{{"update", ""}};
        QTest::newRow("missing") << QJsonObject{};
        QTest::newRow("number 1 is not the text 1") << QJsonObject{{"update", 11}};
    }

    void upToDate() {
        QFETCH(QJsonObject, reply);
        m_service.setReply("/common/appConf", reply);
        auto w = updateWindow();
        QTRY_COMPARE(w->updateContentTextView()->toPlainText(), QString("当前版本为最新版本!"));
        QVERIFY(!w->titleLabel()->isVisible());
        QCOMPARE(w->versionLabel()->text(), "版本号V" + JK_CheckUpdateWindowController::currentVersion());
        QCOMPARE(w->updateTitleLabel()->text(), QString("更新"));
        QVERIFY(!w->updateBtn()->isVisible());
        QVERIFY(!w->closeBtn()->isVisible());
        QVERIFY(w->rightCloseBtn()->isVisible());
    }

    void failedRequestKeepsTheDesign() {
        m_service.setFailure("/common/appConf", 500, "服务器繁忙");
        auto w = updateWindow();
        // A failure changes no text that could be polled for, so a fixed 200 ms lets it arrive.
        // The title checked next differs from the one upToDate() expects, which tells the
        // untouched design from a handled reply.
        QTest::qWait(200);
        QCOMPARE(w->updateTitleLabel()->text(), QString("版本更新"));
        QVERIFY(w->updateContentTextView()->toPlainText().isEmpty());
        int closed = 0;
        w->setCloseAction([&] { ++closed; });
        w->rightCloseBtn()->click();
        QCOMPARE(closed, 1);
        QVERIFY(!w->window()->isVisible());
    }

    void updateOpensTheStorePageOnlyOverHttpsAndQuits_data() {
        QTest::addColumn<QString>("storePage");
        QTest::addColumn<bool>("opened");
        QTest::newRow("shipped https page") << "" << true;
        QTest::newRow("plain http refused") << "http://downloads.example.com/dolmesk" << false;
        QTest::newRow("file refused") << "file:///tmp/dolmesk.deb" << false;
    }

    // In the refused rows the window still closes and the program still quits; just the page is
    // withheld. The recorder handles http and file besides https, so a page opened with a refused
    // scheme would be counted too.
    void updateOpensTheStorePageOnlyOverHttpsAndQuits() {
        QFETCH(QString, storePage);
        QFETCH(bool, opened);
        // Only a row that names a page writes a config file; otherwise the variable stays unset
        // from init().
        if (!storePage.isEmpty()) {
            const QString config = m_dir.filePath("config.ini");
            QFile f(config);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[update]\nstorePage=" + storePage.toUtf8() + "\n");
            // Closing flushes the buffered text, so the file is complete before its path goes into
            // the environment.
            f.close();
            qputenv("DOLMESK_CONFIG_FILE", config.toUtf8());
        }
        m_service.setReply("/common/appConf", QJsonObject{{"update", "1"}, {"newVersion", "2.4.0"}});
        auto w = updateWindow();
        UrlRecorder browser;
        int closed = 0;
        w->setCloseAction([&] { ++closed; });
        bool quit = false;
        QObject quitWatch; // the watch goes with this test: a later quit must not reach it
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
        // The click is queued so that it happens inside exec() below; a quit requested before the
        // loop runs would not end it.
        QTimer::singleShot(0, this, [&] { w->updateBtn()->click(); });
        // Ends the loop after 3 seconds if the click does not quit. Code 2 then fails the
        // comparison with 0 instead of leaving the test hanging.
        QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quit);
        QCOMPARE(closed, 1);
        QCOMPARE(browser.opened.size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(browser.opened.first().scheme(), QString("https"));
        }
    }

    // Types 1, 3 and 4 have questions of their own; 0, 2 and 5 share the one about switching
    // accounts, which is thus also the text for a type without its own.
    void confirmQuestions_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("question");
        QTest::newRow("1") << 1 << "是否退出登录？";
        QTest::newRow("3") << 3 << "是否确定注销账号？";
        QTest::newRow("4") << 4 << "是否确定退出共享？";
        QTest::newRow("0") << 0 << "是否确定退出当前账号，并使用其他账号登录？";
        QTest::newRow("2") << 2 << "是否确定退出当前账号，并使用其他账号登录？";
        QTest::newRow("5") << 5 << "是否确定退出当前账号，并使用其他账号登录？";
    }

    void confirmQuestions() {
        QFETCH(int, type);
        QFETCH(QString, question);
        JK_loginOutAlertWindowController dialog;
        dialog.setType(type); // before the window exists: the text comes a turn later
        QVERIFY(!dialog.isWindowLoaded());
        dialog.showWindow();
        QTRY_COMPARE(dialog.textLabel()->text(), question);
        QCOMPARE(dialog.sureBtn()->text(), QString("确认"));
        QCOMPARE(dialog.cancelBtn()->text(), QString("取消"));
        QVERIFY(!dialog.window()->windowTitle().isEmpty());
    }

    void freeTextAndButtons() {
        JK_loginOutAlertWindowController dialog;
        dialog.showWindow();
        dialog.setContent("该账号有未完成的课程，无法注销");
        QTRY_COMPARE(dialog.textLabel()->text(), QString("该账号有未完成的课程，无法注销"));
        dialog.sureBtn()->click(); // no callback: nothing happens
        dialog.cancelBtn()->click();
        QVERIFY(dialog.window()->isVisible());
        int sure = 0;
        int cancel = 0;
        // With callbacks set, a click runs the callback and also hides the window, unlike the two
        // clicks above. The dialog is reusable: showing it again brings back the same object for
        // the cancel button.
        dialog.setSureClickAction([&] { ++sure; });
        dialog.setCancelClickAction([&] { ++cancel; });
        dialog.sureBtn()->click();
        QCOMPARE(sure, 1);
        QVERIFY(!dialog.window()->isVisible());
        dialog.showWindow();
        dialog.cancelBtn()->click();
        QCOMPARE(cancel, 1);
        QVERIFY(!dialog.window()->isVisible());
    }
};

// The .moc include that follows supplies the meta-object code for a Q_OBJECT class declared in a
// .cpp; without it the test does not link.
QTEST_MAIN(TestHomeDialogs)
#include "tst_homedialogs.moc"
