/*
 * Brings up the processes behind an audio/video room and hands out parameters for joining it.
 * start() first settles a Janus address and secret, from the environment or by running its own
 * Janus, and then puts a gateway in front: an in-process object or the sandbox program. Both ways
 * end with m_port set, from which url() is built; the sandbox way also fills m_users and
 * m_signatures, which params() reads by index. The address and the parameters are therefore of use
 * only after start() has returned true. stop() ends the gateway or sandbox before the Janus it
 * talks to.
 */
#include "RtcTestRoomServer.h"

#include "ChildProcess.h"

#include "sandbox/janus/JanusGateway.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

// The compiled-in path counts only while the variable is unset; one set to an empty string is
// taken as it is.
QString binaryDir() {
    return qEnvironmentVariable("DOLMESK_BINARY_DIR", QStringLiteral(DOLMESK_DEFAULT_BINARY_DIR));
}

QString sourceDir() {
    return qEnvironmentVariable("DOLMESK_SOURCE_DIR", QStringLiteral(DOLMESK_DEFAULT_SOURCE_DIR));
}

QString sandboxPath() {
    return binaryDir() + QStringLiteral("/sandbox/dolmesk-sandbox");
}

// The network impairment's settings reach Janus through the environment (see
// sandbox/janus/NetImpairSettings.h); the preload that makes it is added when any is set.
bool impairedNetwork() {
    return !qEnvironmentVariableIsEmpty("DOLMESK_IMPAIR") ||
           !qEnvironmentVariableIsEmpty("DOLMESK_IMPAIR_UP") ||
           !qEnvironmentVariableIsEmpty("DOLMESK_IMPAIR_DOWN");
}

// Listening on port 0 makes the system pick an unused port. The server closes on return, which
// releases the number for Janus to bind.
quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Tries a fresh connection each round, up to 200 ms plus a 50 ms pause. The deadline is checked
// only between rounds, so the wait can run over `ms` by about one round.
bool waitForPort(quint16 port, QProcess* process, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200)) {
            return true;
        }
        if (process && process->state() == QProcess::NotRunning) {
            return false;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace

RtcTestRoomServer::RtcTestRoomServer(Mode mode, JanusChoice janus)
    : m_mode(mode), m_ownJanus(janus == OwnJanus || qEnvironmentVariableIsEmpty("DOLMESK_JANUS_URL")) {
    // Set in this process's own environment, from which the children started below inherit it
    // through systemEnvironment(). It stays set after the object is gone.
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
}

RtcTestRoomServer::~RtcTestRoomServer() {
    stop();
}

bool RtcTestRoomServer::sandboxBuilt() {
    return QFileInfo(sandboxPath()).isExecutable();
}

bool RtcTestRoomServer::start(QString* error) {
    if (m_ownJanus) {
        // Secret, folder and port are chosen here and not in startJanus(), so that a Janus started
        // again keeps all three and a gateway that already has the address and secret can go on
        // using them.
        m_secret = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        m_janusDir = std::make_unique<QTemporaryDir>();
        m_janusPort = freePort();
        if (!startJanus(error)) {
            return false;
        }
    } else {
        m_janusUrl = QUrl(qEnvironmentVariable("DOLMESK_JANUS_URL"));
        m_secret = qgetenv("DOLMESK_JANUS_SECRET");
    }
    if (m_mode == Sandbox) {
        return startSandbox(error);
    }
    m_gateway =
        std::make_unique<JanusGateway>(m_janusUrl, m_secret, [](const QString& user, const QString& sig) {
            return sig == QStringLiteral("sig_ok_") + user;
        });
    if (!m_gateway->listen(QHostAddress::LocalHost, 0)) {
        *error = QStringLiteral("the gateway cannot listen");
        return false;
    }
    m_port = m_gateway->port();
    return true;
}

// Needs the folder, port and secret that start() made, so it can be called directly only after
// start(), and after stopJanus() when one was running.
bool RtcTestRoomServer::startJanus(QString* error) {
    if (!m_ownJanus) {
        *error = QStringLiteral("the run's own Janus is not started here");
        return false;
    }
    const QString dir = m_janusDir->path();
    QProcess config;
    config.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/lib/janus-config.sh"), dir,
                                          QString::number(m_janusPort), QString::fromLatin1(m_secret)});
    // A script that cannot be started, one that runs for more than ten seconds and one with a
    // nonzero exit code all end here.
    if (!config.waitForFinished(10000) || config.exitCode() != 0) {
        *error =
            QStringLiteral("janus-config.sh failed: ") + QString::fromUtf8(config.readAllStandardError());
        return false;
    }
    m_janus = std::make_unique<QProcess>();
    ChildProcess::endWithTest(*m_janus);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString preload = binaryDir() + QStringLiteral("/sandbox/libdolmesk-lo-shim.so");
    if (impairedNetwork()) {
        preload += QStringLiteral(":") + binaryDir() + QStringLiteral("/sandbox/libdolmesk-netimpair.so");
    }
    // Replaces any LD_PRELOAD inherited from the test run. The entries are separated by colons,
    // with the lo-shim library first.
    env.insert(QStringLiteral("LD_PRELOAD"), preload);
    m_janus->setProcessEnvironment(env);
    // Both channels append to one file, so neither cuts off the other's output and a second start
    // in the same folder keeps the first one's.
    m_janus->setStandardOutputFile(dir + QStringLiteral("/stdout.log"), QIODevice::Append);
    m_janus->setStandardErrorFile(dir + QStringLiteral("/stdout.log"), QIODevice::Append);
    m_janus->start(QStringLiteral("janus"), {QStringLiteral("-F"), dir, QStringLiteral("-C"),
                                             dir + "/janus.jcfg", QStringLiteral("-o"), QStringLiteral("-N"),
                                             QStringLiteral("-L"), dir + QStringLiteral("/janus.log")});
    // waitForStarted() says only that the program was launched; a connection accepted on the port
    // shows that Janus is listening.
    if (!m_janus->waitForStarted(5000) || !waitForPort(m_janusPort, m_janus.get(), 15000)) {
        QFile log(dir + QStringLiteral("/stdout.log"));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("Janus did not start (see %1): %2")
                     .arg(dir, QString::fromUtf8(log.readAll().right(400)).trimmed());
        // The error text points the reader to this folder, so it must outlive the object.
        m_janusDir->setAutoRemove(false);
        return false;
    }
    m_janusUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_janusPort));
    return true;
}

void RtcTestRoomServer::stopJanus() {
    if (m_janus) {
        m_janus->kill();
        // Waiting lets the process end before its object is deleted, its port is used again and
        // its log is copied.
        m_janus->waitForFinished(5000);
        m_janus.reset();
        // A benchmark run asked to keep its logs gets Janus' too.
        const QString keep = qEnvironmentVariable("DOLMESK_BENCH_LOGS");
        if (!keep.isEmpty() && m_janusDir && QDir().mkpath(keep)) {
            // The port in the file name keeps the logs of servers on different ports apart.
            QFile::copy(m_janusDir->path() + QStringLiteral("/janus.log"),
                        QStringLiteral("%1/janus-%2.log").arg(keep).arg(m_janusPort));
        }
    }
}

// Works in two phases: it reads the sandbox's standard output until both ports and the demo
// account are known, then uses the HTTP port to collect two room users through the service API.
bool RtcTestRoomServer::startSandbox(QString* error) {
    m_sandbox = std::make_unique<QProcess>();
    ChildProcess::endWithTest(*m_sandbox);
    // Errors go straight to the test's own standard error, which leaves only standard output to be
    // parsed below.
    m_sandbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DOLMESK_JANUS_URL"), m_janusUrl.toString());
    env.insert(QStringLiteral("DOLMESK_JANUS_SECRET"), QString::fromLatin1(m_secret));
    m_sandbox->setProcessEnvironment(env);
    m_sandbox->start(sandboxPath(), {QStringLiteral("--port"), QStringLiteral("0")});
    QString phone;
    QString password;
    // The three lines may come in any order. The password needs no test of its own, as it is read
    // from the same line as the phone.
    while (m_port == 0 || m_httpPort == 0 || phone.isEmpty()) {
        // Lines already buffered are taken first, since waitForReadyRead() waits for new data. The
        // ten seconds apply to each wait, not to the whole loop.
        if (!m_sandbox->canReadLine() && !m_sandbox->waitForReadyRead(10000)) {
            *error = QStringLiteral("the sandbox printed no RTC, LISTENING and DEMO lines");
            return false;
        }
        while (m_sandbox->canReadLine()) {
            const QStringList words =
                QString::fromUtf8(m_sandbox->readLine()).trimmed().split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("LISTENING")) {
                // "LISTENING 8080" gives 8080; a line without a number gives 0, so the loop goes
                // on waiting.
                m_httpPort = quint16(words.value(1).toUInt());
            } else if (words.value(0) == QLatin1String("RTC")) {
                m_port = quint16(words.value(1).toUInt());
            } else if (words.value(0) == QLatin1String("DEMO")) {
                phone = words.value(1);
                password = words.value(2);
            }
        }
    }
    // Sign in with the demo account, then ask for class rooms until two users are known: the
    // demo child in its own class, and the same child as an auditor of another class.
    const QJsonObject login =
        post(QStringLiteral("/customer/login"),
             {{"phone", phone}, {"phoneCode", "86"}, {"password", password}, {"signUpType", "1"}}, {}, error);
    const QString token = login.value("token").toString();
    const QString uid = login.value("customerId").toString();
    const QString child = login.value("studentLists").toArray().at(0).toObject().value("id").toString();
    if (token.isEmpty()) {
        return false;
    }
    const QList<QPair<QByteArray, QByteArray>> headers{
        {"token", token.toUtf8()}, {"uid", uid.toUtf8()}, {"stuId", child.toUtf8()}};
    for (const char* lesson : {"300101", "300601", "300201", "300501", "300402", "300901"}) {
        // A refused lesson is passed over: post() returns an empty object, the user id is empty
        // and the next lesson is tried.
        QString ignored;
        const QJsonObject room =
            post(QStringLiteral("/student/comeInClassTimetableRoom"),
                 {{"classTimetableId", lesson}, {"deviceType", "3"}, {"clientVersion", "1.0.0"}}, headers,
                 &ignored);
        const QString user = room.value("stuId").toString();
        // Lessons can name the same user, who is taken once. Both lists grow together, so one
        // index gives a user and the matching signature.
        if (!user.isEmpty() && !m_users.contains(user)) {
            m_users.append(user);
            m_signatures.append(room.value("userSig").toString());
        }
        if (m_users.size() == 2) {
            return true;
        }
    }
    *error = QStringLiteral("the sandbox handed out fewer than two room users: %1").arg(m_users.join(' '));
    return false;
}

// Sends a request and blocks in a local event loop, so other events of this thread are handled
// meanwhile. The answer is an envelope of `code`, `msg` and `data`; only code 200 yields `data`,
// anything else sets *error and returns an empty object.
QJsonObject RtcTestRoomServer::post(const QString& path, const QJsonObject& body,
                                    const QList<QPair<QByteArray, QByteArray>>& headers, QString* error) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api%2").arg(m_httpPort).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply* reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    // A body that is missing or is not JSON gives an empty envelope, whose code reads as 0 and so
    // counts as a failure.
    if (envelope.value("code").toInt() != 200) {
        *error = QStringLiteral("%1: %2").arg(path, envelope.value("msg").toString());
        return {};
    }
    return envelope.value("data").toObject();
}

void RtcTestRoomServer::stop() {
    m_gateway.reset();
    if (m_sandbox) {
        m_sandbox->kill();
        m_sandbox->waitForFinished(5000);
        m_sandbox.reset();
    }
    stopJanus();
}

QUrl RtcTestRoomServer::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

// Empty in Sandbox mode and before start(), when there is no gateway object here.
QString RtcTestRoomServer::janusRoomPrefix() const {
    return m_gateway ? m_gateway->roomPrefix() : QString();
}

// InProcess makes up a name for any index. Sandbox knows only indexes 0 and 1, and value() gives
// an empty string for others.
QString RtcTestRoomServer::userId(int index) const {
    return m_mode == InProcess ? QStringLiteral("user%1").arg(index) : m_users.value(index);
}

rtc::RoomParams RtcTestRoomServer::params(int index, qint32 room) const {
    const QString sig =
        m_mode == InProcess ? QStringLiteral("sig_ok_") + userId(index) : m_signatures.value(index);
    return {1400, userId(index), room, sig};
}

// Keeps the user id that params() gives, so the signature is the only difference.
rtc::RoomParams RtcTestRoomServer::wrongParams(int index, qint32 room) const {
    return {1400, userId(index), room, QStringLiteral("sig_wrong")};
}
