/*
 * Gives the tests a relay address and two users with matching signatures, from either a relay in
 * this process or a child sandbox program. start() fills the port, the users and the signatures,
 * and url(), userId() and the parameter methods only read them, so they mean something only after
 * a successful start. In sandbox mode the ports and the demo account are read from the child's
 * output, and the users then come from blocking HTTP calls to it.
 */
#include "RtcTestRelay.h"

#include "support/ChildProcess.h"

#include "sandbox/relay/RoomRelay.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

QString sandboxPath() {
    return qEnvironmentVariable("DOLMESK_BINARY_DIR") + QStringLiteral("/sandbox/dolmesk-sandbox");
}

} // namespace

RtcTestRelay::RtcTestRelay(Mode mode) : m_mode(mode) {
}

RtcTestRelay::~RtcTestRelay() {
    stop();
}

bool RtcTestRelay::sandboxBuilt() {
    return QFileInfo(sandboxPath()).isExecutable();
}

bool RtcTestRelay::start(QString* error) {
    if (m_mode == Sandbox) {
        return startSandbox(error);
    }
    // The check ties a signature to its user: user0 gets in with "sig_ok_user0" but not with
    // "sig_ok_user1".
    m_relay = std::make_unique<RoomRelay>(
        [](const QString& user, const QString& sig) { return sig == QStringLiteral("sig_ok_") + user; });
    m_relay->setLogger([](const QString&) {});
    // m_port is 0 on the first start and holds the relay's own port afterwards; stop() leaves it
    // alone, so a second start asks for the same port.
    if (!m_relay->listen(QHostAddress::LocalHost, m_port)) {
        *error = QStringLiteral("the relay cannot listen on port %1").arg(m_port);
        return false;
    }
    m_port = m_relay->port();
    m_users = {QStringLiteral("user0"), QStringLiteral("user1")};
    m_signatures = {QStringLiteral("sig_ok_user0"), QStringLiteral("sig_ok_user1")};
    return true;
}

bool RtcTestRelay::startSandbox(QString* error) {
    m_sandbox = std::make_unique<QProcess>();
    // Only standard error is forwarded to the test's own; standard output stays readable here, as
    // the announcements are parsed from it.
    m_sandbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildProcess::endWithTest(*m_sandbox);
    m_sandbox->start(sandboxPath(), {QStringLiteral("--port"), QStringLiteral("0")});
    QString phone;
    QString password;
    // The three announcements may come in any order and mixed with other lines. The 10 s limit
    // applies to each wait for more output, not to the whole start.
    while (m_port == 0 || m_httpPort == 0 || phone.isEmpty()) {
        // Lines already buffered are taken first, since waitForReadyRead() waits for new data and
        // could time out with a complete line at hand.
        if (!m_sandbox->canReadLine() && !m_sandbox->waitForReadyRead(10000)) {
            *error = QStringLiteral("the sandbox printed no RELAY, LISTENING and DEMO lines");
            return false;
        }
        while (m_sandbox->canReadLine()) {
            const QStringList words =
                QString::fromUtf8(m_sandbox->readLine()).trimmed().split(QLatin1Char(' '));
            // value() gives an empty string for a missing word, so a short line does not go out of
            // bounds; a port without its number becomes 0 and the loop keeps waiting.
            if (words.value(0) == QLatin1String("LISTENING")) {
                m_httpPort = quint16(words.value(1).toUInt());
            } else if (words.value(0) == QLatin1String("RELAY")) {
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
    // A failed login comes back as an empty object with *error already filled by post(), so the
    // missing token is enough to stop here.
    if (token.isEmpty()) {
        return false;
    }
    const QList<QPair<QByteArray, QByteArray>> headers{
        {"token", token.toUtf8()}, {"uid", uid.toUtf8()}, {"stuId", child.toUtf8()}};
    // A lesson that is refused is just passed over, which is why its error goes to a throwaway
    // string; only running out of lessons fails the start.
    for (const char* lesson : {"300101", "300601", "300201", "300501", "300402", "300901"}) {
        QString ignored;
        const QJsonObject room =
            post(QStringLiteral("/student/comeInClassTimetableRoom"),
                 {{"classTimetableId", lesson}, {"deviceType", "3"}, {"clientVersion", "1.0.0"}}, headers,
                 &ignored);
        const QString user = room.value("stuId").toString();
        // Several lessons can return the same user, who is taken once. User and signature are
        // appended together because params() pairs them by index.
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

// Blocks the caller by running a local event loop until the reply is finished or 10 s have passed.
// The service wraps its answers in an envelope, and only the "data" object is returned.
QJsonObject RtcTestRelay::post(const QString& path, const QJsonObject& body,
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
    // An empty or unparsable body gives an empty envelope whose code reads as 0, so a timeout ends
    // up here too, with no message after the path.
    if (envelope.value("code").toInt() != 200) {
        *error = QStringLiteral("%1: %2").arg(path, envelope.value("msg").toString());
        return {};
    }
    return envelope.value("data").toObject();
}

// Does nothing when already stopped, so the destructor can follow an explicit call. The child is
// killed and then waited for, so that it has normally ended before its QProcess is deleted.
void RtcTestRelay::stop() {
    m_relay.reset();
    if (m_sandbox) {
        m_sandbox->kill();
        m_sandbox->waitForFinished(5000);
        m_sandbox.reset();
    }
}

QUrl RtcTestRelay::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

QString RtcTestRelay::userId(int index) const {
    return m_users.value(index);
}

rtc::RoomParams RtcTestRelay::params(int index, qint32 room) const {
    // An index without a user gives an empty id and signature instead of failing.
    return {1400, userId(index), room, m_signatures.value(index)};
}

// Keeps the real user id and room, so the signature is the only thing that can be refused.
rtc::RoomParams RtcTestRelay::wrongParams(int index, qint32 room) const {
    return {1400, userId(index), room, QStringLiteral("sig_wrong")};
}
