// The service API client against a real local HTTP server: request shape, the reply envelope,
// null cleaning, the session end, transport errors and the request log.
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/NSError.h"
#include "core/Singleton.h"
#include "platform/NotificationCenter.h"
#include "support/FloodServer.h"
#include "support/HostileMarkup.h"
#include "support/LocalHttpServer.h"
#include "support/StdoutCapture.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>
#include <limits>

namespace {

// What the callbacks of one request reported. Calls are counted rather than flagged, so a callback
// that runs twice, or a success and a failure for the same request, shows up in the checks.
struct Outcome {
    int successCount = 0;
    int failureCount = 0;
    QJsonValue data;
    QString msg;
    // A value no reply in these tests produces. Transport failures report 0, so a default of 0
    // could not be told from a reported one; a success leaves this untouched.
    int code = -12345;
    bool toastBeforeFailure = false;
    // Starts as true and is overwritten inside the callback, the one place where the calling
    // thread can be observed.
    bool onGuiThread = true;
};

// The memory the process holds now, in KiB.
qint64 residentKiB() {
    // The kernel's own account of this process, as found on Linux. Where it cannot be opened, the
    // result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The whole text is read at once because files under /proc report a size of 0, which makes
    // reading line by line until atEnd() unreliable.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // Skips the six characters of the label, then takes the first word: "VmRSS:   51200
            // kB" becomes "51200 kB" and then 51200.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// The texts of the toasts at any depth below the window, in the order of its children. An empty
// list means that no toast exists, which the tests use both as a check and as a way to see what
// came first.
QStringList toastTexts(QWidget* window) {
    QStringList texts;
    for (EMRToast* toast : window->findChildren<EMRToast*>()) {
        texts << toast->contentLabel()->text();
    }
    return texts;
}

} // namespace

// The tests share one server, one window, the process environment and the singleton store, so
// state passes from one test to the next. A handler stays installed until another replaces it, and
// stored account values stay set. A test that points DOLMESK_API_BASE elsewhere puts it back
// before its result checks, because a failed check returns from the function at once.
class TestGetManager : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    HostileMarkup m_markup;
    LocalHttpServer* m_server = nullptr;
    QWidget* m_window = nullptr;

    // Sends one request of kind 0 and runs the event loop until either callback has reported. Only
    // requests that do report belong here: for one that stays quiet this waits the full time and
    // returns an Outcome with both counts at 0.
    Outcome send(const QString& path, const QJsonObject& params = {}) {
        // Shared with both callbacks, so a report that comes after the wait has run out still
        // writes to living memory. The caller gets a copy.
        auto outcome = std::make_shared<Outcome>();
        QWidget* window = m_window;
        GetManager::httpManagerWithUrl(
            path, params, 0,
            [outcome](const QJsonValue& data, const QString& msg) {
                outcome->successCount++;
                outcome->data = data;
                outcome->msg = msg;
                outcome->onGuiThread = QThread::currentThread() == qApp->thread();
            },
            [outcome, window](const QString& msg, int code) {
                outcome->failureCount++;
                outcome->msg = msg;
                outcome->code = code;
                // Read inside the callback, since afterwards the order of toast and callback can
                // no longer be seen. It relies on init() having removed the toasts of earlier
                // tests.
                outcome->toastBeforeFailure = !toastTexts(window).isEmpty();
                outcome->onGuiThread = QThread::currentThread() == qApp->thread();
            });
        // The wait must keep events running, as the callbacks are delivered on this thread. When
        // it runs out there is only a warning here; the caller's count checks then fail.
        if (!QTest::qWaitFor([&] { return outcome->successCount + outcome->failureCount > 0; }, 5000)) {
            qWarning("no callback within 5 s for %s", qPrintable(path));
        }
        return *outcome;
    }

    // Deletes at once instead of through deleteLater(), so the next toastTexts() finds none of
    // them. findChildren() returns a list of its own, which the deletions do not disturb.
    void clearToasts() { qDeleteAll(m_window->findChildren<EMRToast*>()); }

private slots:
    // The order matters: the settings path is set before a test touches the store, and the server
    // listens before its address is put into the environment. The window has to be active before
    // the first test, since the toasts are looked for in it.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath("settings.ini").toUtf8());
        // Owned by the test object, unlike the window: a widget can only have another widget as
        // its parent, so cleanupTestCase() deletes that one by hand.
        m_server = new LocalHttpServer(this);
        QVERIFY(m_server->listen());
        qputenv("DOLMESK_API_BASE", (m_server->baseUrl() + "/api").toUtf8());
        m_window = new QWidget;
        m_window->resize(800, 600);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanupTestCase() { delete m_window; }

    // Qt Test runs this before each test function and before each row of a data-driven one, so a
    // toast found later belongs to the current request. A window hidden by an earlier test is
    // shown and activated again.
    void init() {
        clearToasts();
        if (!m_window->isVisible()) {
            m_window->show();
            QApplication::setActiveWindow(m_window);
            QVERIFY(QTest::qWaitForWindowActive(m_window));
        }
    }

    // The three ids of the store travel as the headers token, uid and stuid, and the path is
    // appended to the base: "/api" and "/student/list" give "/api/student/list".
    void requestCarriesSessionHeadersAndJsonBody() {
        Singleton* store = Singleton::defaultSingleton();
        store->setStudentToken("tok-1");
        store->setUserID("u-7");
        store->setStudentID("s-3");
        m_server->setHandler([](const LocalHttpServer::Request&) {
            return LocalHttpServer::json(R"({"code":200,"data":{},"msg":""})");
        });
        // The server's list of requests grows over the whole run, so the check is on the
        // difference and not on a fixed count.
        const int before = m_server->requests().size();
        send("/student/list", QJsonObject{{"pageNum", "1"}, {"registerSource", 4}});
        QCOMPARE(m_server->requests().size(), before + 1);
        const auto& r = m_server->requests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/api/student/list"));
        QVERIFY(r.headers.value("content-type").startsWith("application/json"));
        QCOMPARE(r.headers.value("token"), QByteArray("tok-1"));
        QCOMPARE(r.headers.value("uid"), QByteArray("u-7"));
        QCOMPARE(r.headers.value("stuid"), QByteArray("s-3"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // QJsonValue does not convert between types: toString() on a number gives an empty text
        // and toInt() on a text gives 0. These checks therefore prove that "1" stayed a text and 4
        // stayed a number.
        QCOMPARE(body.value("pageNum").toString(), QString("1"));
        QCOMPARE(body.value("registerSource").toInt(), 4);
        QVERIFY(body.value("registerSource").isDouble());
    }

    void headersPresentWhenStoreIsEmpty() {
        Singleton* store = Singleton::defaultSingleton();
        store->setStudentToken("");
        store->setUserID("");
        store->setStudentID("");
        // No handler is set, as only the request is looked at; in a full run the one from the test
        // before still answers.
        send("/common/appConf");
        const auto& r = m_server->requests().last();
        // value() gives an empty array for a missing header as well, so contains() is what tells
        // an empty header from an absent one.
        QVERIFY(r.headers.contains("token"));
        QVERIFY(r.headers.contains("uid"));
        QVERIFY(r.headers.contains("stuid"));
        QCOMPARE(r.headers.value("token"), QByteArray());
    }

    // Each row is one reply and what must come of it. The data column counts for successes only,
    // the code and toast columns for failures only; msg is compared in both cases.
    void envelope_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QByteArray>("expectedData"); // JSON of [data] for a success
        QTest::addColumn<QString>("msg");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("toast"); // empty: no toast

        const QByteArray json = "application/json; charset=utf-8";
        QTest::newRow("200 with data")
            << 200 << json << QByteArray(R"({"code":200,"data":{"a":1},"msg":"ok"})") << true
            << QByteArray(R"([{"a":1}])") << "ok" << 0 << "";
        // A null at the top of the data reaches the caller as an empty text, and so does data that
        // is missing altogether.
        QTest::newRow("200 null data") << 200 << json << QByteArray(R"({"code":200,"data":null,"msg":"m"})")
                                       << true << QByteArray(R"([""])") << "m" << 0 << "";
        QTest::newRow("200 without data") << 200 << json << QByteArray(R"({"code":200,"msg":"m"})") << true
                                          << QByteArray(R"([""])") << "m" << 0 << "";
        // The code may come as a text: "200" counts as success just like the number.
        QTest::newRow("code as text") << 200 << json << QByteArray(R"({"code":"200","data":[1],"msg":""})")
                                      << true << QByteArray("[[1]]") << "" << 0 << "";
        // Cleaning replaces nulls and does not remove them: the key "x" stays, and the list keeps
        // its length and positions, so [null,1,{"y":null}] becomes ["",1,{"y":""}]. The null msg
        // turns into an empty text too.
        QTest::newRow("nulls at every depth")
            << 200 << json
            << QByteArray(R"({"code":200,"data":{"x":null,"list":[null,1,{"y":null}],"t":true},"msg":null})")
            << true << QByteArray(R"([{"x":"","list":["",1,{"y":""}],"t":true}])") << "" << 0 << "";
        // This one message keeps the toast away. The failure callback still gets it, together with
        // the code 500.
        QTest::newRow("500 no notice") << 200 << json << QByteArray(R"({"code":500,"msg":"无需提示"})")
                                       << false << QByteArray() << "无需提示" << 500 << "";
        QTest::newRow("500 with message") << 200 << json << QByteArray(R"({"code":500,"msg":"验证码错误"})")
                                          << false << QByteArray() << "验证码错误" << 500 << "验证码错误";
        QTest::newRow("negative code") << 200 << json << QByteArray(R"({"code":-4,"msg":"有未完成的课程"})")
                                       << false << QByteArray() << "有未完成的课程" << -4 << "有未完成的课程";
        // A code beyond every integer is no success; the failure gets the nearest int.
        QTest::newRow("code beyond every integer")
            << 200 << json << QByteArray(R"({"code":1e300,"msg":"x"})") << false << QByteArray() << "x"
            << std::numeric_limits<int>::max() << "x";
        QTest::newRow("code below every integer")
            << 200 << json << QByteArray(R"({"code":-1e300,"msg":"x"})") << false << QByteArray() << "x"
            << std::numeric_limits<int>::min() << "x";
        // 99999999999 is above the largest int, 2147483647, so the text form is clamped in the
        // same way as the number.
        QTest::newRow("code as text beyond int")
            << 200 << json << QByteArray(R"({"code":"99999999999","msg":"x"})") << false << QByteArray()
            << "x" << std::numeric_limits<int>::max() << "x";
        // For a body that is no envelope the callback gets an empty message and code 0, while the
        // toast shows a text of its own. The next two rows, valid JSON of the wrong shape, end the
        // same way.
        QTest::newRow("body not JSON") << 200 << json << QByteArray("<html>oops</html>") << false
                                       << QByteArray() << "" << 0 << "服务请求错误";
        QTest::newRow("array at top level")
            << 200 << json << QByteArray("[1,2]") << false << QByteArray() << "" << 0 << "服务请求错误";
        QTest::newRow("object without code") << 200 << json << QByteArray(R"({"data":1})") << false
                                             << QByteArray() << "" << 0 << "服务请求错误";
        // The body alone would be a success; the content type by itself makes the request fail.
        QTest::newRow("other content type")
            << 200 << QByteArray("text/html") << QByteArray(R"({"code":200,"data":1})") << false
            << QByteArray() << "不能解码内容数据" << 0 << "不能解码内容数据";
        QTest::newRow("HTTP 500") << 500 << json << QByteArray(R"({"code":200})") << false << QByteArray()
                                  << "服务无响应" << 0 << "服务无响应";
    }

    void envelope() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QByteArray, expectedData);
        QFETCH(QString, msg);
        QFETCH(int, code);
        QFETCH(QString, toast);

        // Captures by value because the server keeps the handler after this row has returned.
        m_server->setHandler([=](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            r.status = status;
            r.contentType = contentType;
            r.body = body;
            return r;
        });
        const Outcome o = send("/x");
        QCOMPARE(o.successCount, success ? 1 : 0);
        QCOMPARE(o.failureCount, success ? 0 : 1);
        QCOMPARE(o.msg, msg);
        QVERIFY(o.onGuiThread);
        if (success) {
            // A QJsonDocument holds only an object or an array, so a bare value such as "" is
            // wrapped in a one-element array on both sides. Compact output makes the comparison
            // independent of spacing.
            QCOMPARE(QJsonDocument(QJsonArray{o.data}).toJson(QJsonDocument::Compact),
                     QJsonDocument::fromJson(expectedData).toJson(QJsonDocument::Compact));
            QVERIFY(toastTexts(m_window).isEmpty());
            return;
        }
        QCOMPARE(o.code, code);
        // The table has no column for this, so it is derived. "HTTP 500" has code 0 and a message,
        // which makes it a transport error; "body not JSON" has code 0 but an empty message, and
        // "500 with message" has a code other than 0, so both count as envelope failures.
        const bool transport = code == 0 && !msg.isEmpty();
        // Envelope failures run the callback before the toast; transport errors show the toast first.
        QCOMPARE(o.toastBeforeFailure, transport);
        // Nothing waits here, so a toast shown after the callback must already exist when send()
        // returns.
        QCOMPARE(toastTexts(m_window), toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    // The message of a failed request is the service's text, shown as written: markup in it is
    // shown as its characters, a picture it names is neither read nor drawn.
    void failureMessagesShowAsWritten_data() {
        QTest::addColumn<QString>("msg");
        QTest::newRow("picture") << m_markup.pictureTag();
        QTest::newRow("bold") << HostileMarkup::boldTag();
    }

    void failureMessagesShowAsWritten() {
        QFETCH(QString, msg);
        // Built through QJsonDocument so that quotes and backslashes in the markup are escaped and
        // the service's text arrives unchanged.
        const QByteArray body =
            QJsonDocument(QJsonObject{{"code", 500}, {"msg", msg}}).toJson(QJsonDocument::Compact);
        m_server->setHandler([body](const LocalHttpServer::Request&) { return LocalHttpServer::json(body); });
        const Outcome o = send("/x");
        QCOMPARE(o.failureCount, 1);
        QCOMPARE(o.msg, msg);
        const QList<EMRToast*> toasts = m_window->findChildren<EMRToast*>();
        QCOMPARE(toasts.size(), 1);
        QLabel* label = toasts.first()->contentLabel();
        QCOMPARE(label->text(), msg);
        // Checked besides the text because QLabel's default format guesses: it would render a text
        // that looks like rich text while text() still returned the raw characters.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(!HostileMarkup::showsThePicture(toasts.first()));
    }

    // A redirect is not followed: the session's headers and the parameters (a password) go to the
    // API base alone, and the request is a failure whatever the other address answers.
    void redirectsAreNotFollowed_data() {
        QTest::addColumn<int>("status");
        // Both kinds of redirect are covered: 301 to 303 commonly turn a POST into a GET, while
        // 307 and 308 repeat it with its body, which here holds the password.
        for (int status : {301, 302, 303, 307, 308}) {
            QTest::addRow("%d", status) << status;
        }
    }

    void redirectsAreNotFollowed() {
        QFETCH(int, status);
        LocalHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        // The second server would answer with a full success, so a followed redirect would show as
        // a success callback as well as in its list of requests.
        elsewhere.setHandler([](const LocalHttpServer::Request&) {
            return LocalHttpServer::json(R"({"code":200,"data":{"token":"t"},"msg":"ok"})");
        });
        m_server->setHandler([&elsewhere, status](const LocalHttpServer::Request& r) {
            LocalHttpServer::Response response = LocalHttpServer::json("{}", status);
            response.location = elsewhere.baseUrl().toUtf8() + r.path;
            return response;
        });
        Singleton::defaultSingleton()->setStudentToken("tok-9");
        // Covers only the request. The text is taken before the first check, since the test report
        // is written to the same stdout.
        StdoutCapture capture;
        const Outcome o =
            send("/customer/login", QJsonObject{{"phone", "13800000000"}, {"password", "PW-9"}});
        const QByteArray printed = capture.text(); // the console is the test's report again
        QCOMPARE(o.successCount, 0);
        QCOMPARE(o.failureCount, 1);
        QCOMPARE(o.code, 0);
        QCOMPARE(o.msg, QString("服务无响应"));
        QCOMPARE(toastTexts(m_window), QStringList{"服务无响应"});
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(printed.contains("not followed"));
    }

    // A reply larger than the bound (4 MB) is a failed request ("数据长度超过最大") read no further:
    // the connection is closed as soon as the bound is passed (at its headers when they declare the
    // length), long before the reply's end, and the program's memory grows by little more than the
    // bound.
    void largeRepliesAreNotRead_data() {
        QTest::addColumn<bool>("declared");
        QTest::newRow("length declared") << true;
        QTest::newRow("length not declared") << false;
    }

    void largeRepliesAreNotRead() {
        QFETCH(bool, declared);
        constexpr qint64 kMiB = 1024 * 1024;
        FloodServer flood(96 * kMiB, declared, 32 * kMiB);
        QVERIFY(flood.isListening());
        qputenv("DOLMESK_API_BASE", (flood.baseUrl() + "/api").toUtf8());
        // send() is not used here: its wait is shorter, and the memory has to be sampled while the
        // reply is coming in.
        auto outcome = std::make_shared<Outcome>();
        const qint64 before = residentKiB();
        qint64 most = before;
        GetManager::httpManagerWithUrl(
            "/student/list", {}, 0, [outcome](const QJsonValue&, const QString&) { outcome->successCount++; },
            [outcome](const QString& msg, int code) {
                outcome->failureCount++;
                outcome->msg = msg;
                outcome->code = code;
            });
        const bool answered = QTest::qWaitFor(
            [&] {
                // Sampled at each poll of the wait, since a single reading at the end would miss
                // memory that had already been released.
                most = qMax(most, residentKiB());
                return outcome->successCount + outcome->failureCount > 0;
            },
            60000);
        qputenv("DOLMESK_API_BASE", (m_server->baseUrl() + "/api").toUtf8());
        QVERIFY(answered);
        QCOMPARE(outcome->successCount, 0);
        QCOMPARE(outcome->msg, QString("数据长度超过最大"));
        QCOMPARE(outcome->code, 0);
        QCOMPARE(toastTexts(m_window), QStringList{"数据长度超过最大"});
        // The server learns of the closed connection only through further events, so this has to
        // be retried and not read once.
        QTRY_VERIFY(flood.isDone());
        // What the connection took: the bound, and what the system's buffers held on the way.
        qInfo("%lld bytes written, %lld KiB more memory at the most", flood.written(), most - before);
        QVERIFY2(flood.written() < 32 * kMiB, qPrintable(QString::number(flood.written())));
        // residentKiB() counts in KiB, so 24 * 1024 stands for 24 MiB.
        QVERIFY2(most - before < 24 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(most - before)));
    }

    // The console shows a long reply cut to its first few KB; the caller gets it whole.
    void longRepliesAreCutInTheLog() {
        // Each entry takes at least 34 characters as compact JSON, so the reply is over 100,000
        // characters long, far beyond the 5000 allowed in the log below.
        QJsonArray list;
        for (int i = 0; i < 3000; ++i) {
            list.append(QJsonObject{{"name", QStringLiteral("学生%1").arg(i)},
                                    {"phone", QStringLiteral("1380000%1").arg(i)}});
        }
        const QByteArray body =
            QJsonDocument(QJsonObject{{"code", 200}, {"msg", ""}, {"data", QJsonObject{{"list", list}}}})
                .toJson(QJsonDocument::Compact);
        m_server->setHandler([body](const LocalHttpServer::Request&) { return LocalHttpServer::json(body); });
        StdoutCapture capture;
        const Outcome o = send("/student/list");
        QCOMPARE(o.successCount, 1);
        QCOMPARE(o.data.toObject().value("list").toArray().size(), 3000);
        const QString log = QString::fromUtf8(capture.text());
        const qsizetype at = log.indexOf("result======");
        QVERIFY(at >= 0);
        // Counted from the result marker, so that what was logged before it does not matter, and
        // in characters, not bytes, as the text has been decoded. The first entry must be there
        // and the last must not, which shows that the end was cut.
        QVERIFY2(log.size() - at < 5000, qPrintable(QString::number(log.size() - at)));
        QVERIFY(log.contains("学生0"));
        QVERIFY(!log.contains("学生2999"));
        QVERIFY(log.contains("characters in all"));
    }

    // The envelope code -1002 ends the session: the store is cleared and a notification goes out,
    // but neither callback runs. That is why the request is made directly, as send() would wait
    // for a report that never comes.
    void sessionEndClearsAccountButKeepsChildId() {
        Singleton* store = Singleton::defaultSingleton();
        store->setUserID("u1");
        store->setUserName("王");
        store->setUserNickName("nick");
        store->setUserPhone("13800000000");
        store->setUserEmail("a@b.c");
        store->setUserHeaderImage("http://x/1.png");
        store->setUserSignature("sig");
        store->setStudentToken("tok");
        store->setStudentID("42");
        store->setStudentName("小明");
        store->setStudentSex("1");
        store->setStudentHeaderImage("http://x/2.png");
        store->setIsLogin(true);
        store->setLoginUsers(QVariantList{QVariantMap{{"phone", "13800000000"}}});

        m_server->setHandler([](const LocalHttpServer::Request&) {
            return LocalHttpServer::json(R"({"code":-1002,"msg":"登录已过期"})");
        });
        bool called = false;
        // The sign-in view and the home windows follow the session's end; the store is already
        // cleared when they hear of it.
        QObject observer;
        // Records the token as it stands at each notification. A single empty text proves two
        // things: the store was cleared before the notification, and it was sent once.
        QStringList tokensSeen;
        NotificationCenter::defaultCenter()->addObserver(
            &observer, GetManager::kSessionEndedNotification,
            [&](const Notification&) { tokensSeen.append(store->studentToken()); });
        GetManager::httpManagerWithUrl(
            "/student/list", {}, 0, [&](const QJsonValue&, const QString&) { called = true; },
            [&](const QString&, int) { called = true; });
        QTRY_COMPARE(tokensSeen, QStringList{""});
        // Leaves time for a late callback or a second notification, whose absence is checked next.
        QTest::qWait(50);
        QVERIFY(!called);
        QCOMPARE(tokensSeen.size(), 1);
        // No window is put away here: that would leave a program without a window.
        QVERIFY(m_window->isVisible());
        QVERIFY(toastTexts(m_window).isEmpty());
        for (const QString& v :
             {store->userID(), store->UserName(), store->UserNickName(), store->UserPhone(),
              store->UserEmail(), store->UserHeaderImage(), store->UserSignature(), store->studentToken(),
              store->studentName(), store->studentSex(), store->StudentHeaderImage()}) {
            QCOMPARE(v, QString(""));
        }
        QVERIFY(!store->isLogin());
        // The id, unlike the name, sex and picture stored next to it, must survive the end of the
        // session, and so must the list of login users.
        QCOMPARE(store->studentID(), QString("42"));
        QVERIFY(store->loginUsers().has_value());
    }

    void connectionRefused() {
        QString base;
        {
            // Listens only to obtain an address that was really usable. The server is gone at the
            // end of the block, so nothing accepts connections there when the request is sent.
            LocalHttpServer closed;
            QVERIFY(closed.listen());
            base = closed.baseUrl() + "/api";
        }
        qputenv("DOLMESK_API_BASE", base.toUtf8());
        const Outcome o = send("/x");
        qputenv("DOLMESK_API_BASE", (m_server->baseUrl() + "/api").toUtf8());
        QCOMPARE(o.failureCount, 1);
        QCOMPARE(o.code, 0);
        QCOMPARE(o.msg, QString("不能连接到主机"));
        QVERIFY(o.toastBeforeFailure);
    }

    // A transport error while no window of the program is active (the student waits in another
    // program): the toast shows in the program's window all the same.
    void transportErrorShowsWithoutAnActiveWindow() {
        QString base;
        {
            LocalHttpServer closed;
            QVERIFY(closed.listen());
            base = closed.baseUrl() + "/api";
        }
        qputenv("DOLMESK_API_BASE", base.toUtf8());
        // Takes the active state away for the length of the request. It is given back before the
        // result checks, so that a failure here does not spill over into later tests.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        const Outcome o = send("/x");
        qputenv("DOLMESK_API_BASE", (m_server->baseUrl() + "/api").toUtf8());
        QApplication::setActiveWindow(m_window);
        QCOMPARE(o.failureCount, 1);
        QVERIFY(o.toastBeforeFailure);
        QCOMPARE(toastTexts(m_window), QStringList{"不能连接到主机"});
    }

    // A reply with an HTTP status outside 200-299 is a bad server reply, whatever the status and
    // whatever its body says: transport error -1011 ("服务无响应") with code 0.
    void httpStatusOutsideSuccess_data() {
        QTest::addColumn<int>("status");
        for (int status : {400, 401, 403, 404, 410, 429, 500, 502, 503}) {
            QTest::addRow("%d", status) << status;
        }
    }

    void httpStatusOutsideSuccess() {
        QFETCH(int, status);
        m_server->setHandler([status](const LocalHttpServer::Request&) {
            // The body is a complete success envelope, so only the status can make these requests
            // fail.
            return LocalHttpServer::json(R"({"code":200,"msg":"success","data":{"a":1}})", status);
        });
        const Outcome o = send("/status");
        QCOMPARE(o.successCount, 0);
        QCOMPARE(o.failureCount, 1);
        QCOMPARE(o.code, 0);
        QCOMPARE(o.msg, QString("服务无响应"));
        QVERIFY(o.toastBeforeFailure);
        QCOMPARE(toastTexts(m_window), QStringList{"服务无响应"});
    }

    // The application ends while a request is on its way: the request is cancelled and freed
    // before the application object goes (it never reports), and the program ends cleanly.
    void quitWhileARequestIsOnItsWay() {
        // Runs in a process of its own, since destroying the application object here would take
        // the rest of the test run with it.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes main() of this same executable run quitWhileRequesting() instead of the tests.
        env.insert(QStringLiteral("DOLMESK_QUIT_WHILE_REQUESTING"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Longer than the 10 s the child itself may wait for its request to arrive, so the child's
        // own exit code is seen first.
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput();
        // Comes before the exit code, which means something only after a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Shows that a request really was open when the application went; without it, the zeros
        // checked next would prove nothing.
        QVERIFY2(out.contains("PENDING 1\n"), out.constData());
        QVERIFY2(out.contains("AFTER THE APPLICATION 0 CALLBACKS 0\n"), out.constData());
    }

    void timeout() {
        m_server->setHandler([](const LocalHttpServer::Request&) {
            LocalHttpServer::Response r;
            // The server takes the request and never answers, so only the client's own time limit
            // can end it.
            r.silent = true;
            return r;
        });
        // Well below the 5 s that send() waits, so the failure arrives before the helper gives up.
        // It is unset before the checks so that later requests get the usual limit back.
        qputenv("DOLMESK_API_TIMEOUT_MS", "300");
        const Outcome o = send("/slow");
        qunsetenv("DOLMESK_API_TIMEOUT_MS");
        QCOMPARE(o.msg, QString("网络超时"));
        QCOMPARE(o.code, 0);
        QCOMPARE(toastTexts(m_window), QStringList{"网络超时"});
    }

    void plainHttpOnlyToLoopback() {
        // Plain HTTP to a host that is not this machine. The other tests use plain HTTP as well,
        // but to the local server, where it is accepted.
        qputenv("DOLMESK_API_BASE", "http://service.example.com/api");
        const int before = m_server->requests().size();
        const Outcome o = send("/x");
        qputenv("DOLMESK_API_BASE", (m_server->baseUrl() + "/api").toUtf8());
        QCOMPARE(o.msg, QString("安全连接失败"));
        QCOMPARE(o.code, 0);
        QCOMPARE(m_server->requests().size(), before);
    }

    void kindOtherThanZeroSendsNothing() {
        const int before = m_server->requests().size();
        StdoutCapture capture;
        bool called = false;
        // A kind of 1 still writes the log but sends nothing and reports nothing, so the request
        // is made without send(), which would wait for a callback.
        GetManager::httpManagerWithUrl(
            "/x", {}, 1, [&](const QJsonValue&, const QString&) { called = true; },
            [&](const QString&, int) { called = true; });
        // Nothing signals that a request was not sent, so the test allows some time and then
        // checks that neither a callback nor a request has turned up.
        QTest::qWait(200);
        QVERIFY(capture.text().contains("token===="));
        QVERIFY(!called);
        QCOMPARE(m_server->requests().size(), before);
    }

    void callbacksComeBackOnGuiThreadFromWorker() {
        m_server->setHandler([](const LocalHttpServer::Request&) {
            return LocalHttpServer::json(R"({"code":200,"data":"x","msg":""})");
        });
        auto outcome = std::make_shared<Outcome>();
        // The thread runs just this function, with no event loop, and may end before the reply
        // arrives. The reply therefore cannot depend on the worker, and the callbacks have to be
        // handed to the GUI thread.
        QThread* worker = QThread::create([outcome] {
            GetManager::httpManagerWithUrl(
                "/x", {}, 0,
                [outcome](const QJsonValue&, const QString&) {
                    outcome->successCount++;
                    outcome->onGuiThread = QThread::currentThread() == qApp->thread();
                },
                [outcome](const QString&, int) { outcome->failureCount++; });
        });
        worker->start();
        QTRY_COMPARE(outcome->successCount, 1);
        QVERIFY(outcome->onGuiThread);
        // A QThread must not be deleted while it is still running.
        worker->wait();
        delete worker;
    }

    void logMasksSecretsAndShowsHeadersOfReplyTime() {
        Singleton* store = Singleton::defaultSingleton();
        store->setStudentToken("SECRET-TOKEN");
        store->setUserID("before");
        m_server->setHandler([store](const LocalHttpServer::Request&) {
            // Runs between the sending of the request and the reading of its reply. Finding
            // "after" in the log therefore proves that the headers printed are those in the store
            // when the reply came.
            store->setUserID("after"); // changes before the reply is read
            return LocalHttpServer::json(
                R"({"code":200,"data":{"token":"SECRET-REPLY","credentials":{"tmpSecretKey":"K1","sessionToken":"S1"},"name":"可见"},"msg":""})");
        });
        StdoutCapture capture;
        send("/customer/login", QJsonObject{{"phone", "13800000000"}, {"password", "PW-123"}});
        const QString log = QString::fromUtf8(capture.text());
        // Secrets are masked in the headers, in the parameters and at depth in the reply: K1 and
        // S1 sit inside the nested credentials object. The checks further down make sure that
        // ordinary values such as the phone number and the name stay readable.
        for (const char* secret : {"SECRET-TOKEN", "SECRET-REPLY", "PW-123", "K1", "S1"}) {
            QVERIFY2(!log.contains(secret), secret);
        }
        QVERIFY(log.contains("token====***"));
        QVERIFY(log.contains("URL========" + m_server->baseUrl() + "/api/customer/login"));
        QVERIFY(log.contains("请求参数====="));
        QVERIFY(log.contains("13800000000"));
        QVERIFY(log.contains("可见"));
        QVERIFY(log.contains("\"after\""));
        QVERIFY(log.contains("method: replyFinished"));
    }

    // The texts belonging to the error codes, checked without a request. A code that is not known,
    // here 12345, falls back to a general text.
    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out") << -1001 << "网络超时";
        QTest::newRow("no file") << -1100 << "文件不存在";
        QTest::newRow("unsupported URL") << -1002 << "不支持的URL";
        QTest::newRow("JSON") << 3840 << "服务请求错误";
        QTest::newRow("certificate") << -1202 << "服务器证书不受信任";
        QTest::newRow("unknown") << 12345 << "没有数据";
    }

    void errorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(NSError(code, "any domain").errorMessage(), text);
    }
};

namespace {

// Global because both the request's callbacks and the handler for the application's destruction
// use it, and those may run while the application is being taken down.
int g_callbacks = 0;

// The program of quitWhileARequestIsOnItsWay: a request to a server that never answers, then the end.
int quitWhileRequesting(int argc, char** argv) {
    // On the heap so that it can be destroyed at a chosen point, with the server and the counter
    // still alive.
    auto* app = new QApplication(argc, argv);
    QTemporaryDir dir;
    qputenv("DOLMESK_SETTINGS_FILE", dir.filePath("settings.ini").toUtf8());
    LocalHttpServer silent;
    silent.setHandler([](const LocalHttpServer::Request&) {
        LocalHttpServer::Response r;
        r.silent = true;
        return r;
    });
    if (!silent.listen()) {
        // Each early end has its own exit code, 2 for the server and 3 for the request; the parent
        // test accepts only 0.
        return 2;
    }
    qputenv("DOLMESK_API_BASE", (silent.baseUrl() + "/api").toUtf8());
    GetManager::httpManagerWithUrl(
        "/student/list", {}, 0, [](const QJsonValue&, const QString&) { ++g_callbacks; },
        [](const QString&, int) { ++g_callbacks; });
    // The request must have reached the server before the application ends, otherwise the quit
    // would not meet a request in flight.
    if (!QTest::qWaitFor([&] { return silent.requests().size() == 1; }, 10000)) {
        return 3;
    }
    std::printf("PENDING %d\n", GetManager::pendingRequestCount());
    // Output to a pipe is buffered in blocks, so it is pushed out now; a crash during the shutdown
    // would otherwise lose the line.
    std::fflush(stdout);
    // The application's last word, after everything its destructor runs.
    QObject::connect(app, &QObject::destroyed, [] {
        std::printf("AFTER THE APPLICATION %d CALLBACKS %d\n", GetManager::pendingRequestCount(),
                    g_callbacks);
        std::fflush(stdout);
    });
    delete app;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Decided before an application object is built, because a process can have only one at a time
    // and the child creates its own.
    if (qEnvironmentVariableIsSet("DOLMESK_QUIT_WHILE_REQUESTING")) {
        return quitWhileRequesting(argc, argv);
    }
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first, and the server it owns goes while
    // the application still exists.
    TestGetManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_getmanager.moc"
