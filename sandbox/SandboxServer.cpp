/*
 * Runs the local HTTP service: start() loads the data, registers users and routes, listens, and
 * then brings up the optional room server and Prosody parts. The handler groups work on one
 * SandboxContext, which loadData() fills before any of them is created. A request goes by its
 * prefix to the API router, the object store or the static files. Changes to the accounts come
 * back through a listener that rewrites the state file.
 */
#include "SandboxServer.h"

#include "sandbox/janus/JanusGateway.h"

#include "AccountRoutes.h"
#include "ClassroomRoutes.h"
#include "CommonRoutes.h"
#include "DataFiles.h"
#include "ProsodyAccounts.h"
#include "ProsodyRooms.h"
#include "SandboxConsole.h"
#include "ScheduleRoutes.h"
#include "SignInRoutes.h"
#include "TeacherRoutes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QSettings>

namespace {

using Status = QHttpServerResponse::StatusCode;
const QByteArray kJson = QByteArrayLiteral("application/json; charset=utf-8");

} // namespace

// The members are built in the order of their declaration, so m_options and m_context exist before
// the router and the static files use them. The folder is read from m_options because the
// parameter has been moved from by then.
SandboxServer::SandboxServer(SandboxOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_router(m_context.sessions),
      m_static(QDir(m_options.dataDir).filePath(QStringLiteral("static"))), m_tcp(kMaxRequestBytes) {
}

// Defined here, where RouteGroup is a complete type; the header only declares it, and the
// unique_ptrs in m_groups need the full type to delete it.
SandboxServer::~SandboxServer() = default;

// Holds port 0 until start() has begun to listen.
QString SandboxServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Fills the context from the data folder. On false the reason is in *error and start() goes no
// further.
bool SandboxServer::loadData(QString* error) {
    const QString dir = m_options.dataDir;
    QSettings settings(DataFiles::path(dir, QStringLiteral("sandbox.ini")), QSettings::IniFormat);
    m_context.replayKey = settings.value(QStringLiteral("replay/key")).toString();
    m_context.sdkAppId =
        settings.value(QStringLiteral("room/sdkAppId"), QStringLiteral("20240001")).toString();
    // The command line wins when it is above 0; otherwise the setting in sandbox.ini counts, and
    // 1800 seconds if that is absent.
    const qint64 lifetime =
        m_options.credentialLifetimeSeconds > 0
            ? m_options.credentialLifetimeSeconds
            : settings.value(QStringLiteral("objectstore/credentialLifetime"), 1800).toLongLong();
    m_context.objects = ObjectStore(
        settings.value(QStringLiteral("objectstore/bucket"), QStringLiteral("dolmesk-sandbox")).toString(),
        lifetime);
    // Unlike the settings above, this key has no default, so a folder without one stops the start.
    if (m_context.replayKey.isEmpty()) {
        *error =
            QStringLiteral("no replay/key in %1").arg(DataFiles::path(dir, QStringLiteral("sandbox.ini")));
        return false;
    }
    m_context.sms.setFixedCode(m_options.fixedSmsCode);
    // The option is in seconds and the store takes milliseconds: 300 becomes 300000.
    m_context.sms.setValidMs(m_options.smsLifetimeSeconds * 1000);

    const QJsonDocument update = DataFiles::read(DataFiles::path(dir, QStringLiteral("update.json")), error);
    // Picks the answer by the name given to --update; a name that the file lacks yields an empty
    // object.
    m_context.updateInfo = update.object().value(m_options.update).toObject();
    // Cut to a whole second, so times counted from the start carry no stray milliseconds.
    const qint64 start = QDateTime::currentSecsSinceEpoch() * 1000;
    // The order matters: loadAccounts() asks the schedule for its highest student id, so the
    // schedule is loaded first. The chain stops at the first failure.
    return !update.isNull() &&
           m_context.countries.load(DataFiles::path(dir, QStringLiteral("countries.json")), error) &&
           m_context.schedule.load(dir, start, error) && loadAccounts(error);
}

// Takes the state file if it exists and the seeded accounts otherwise, so a first run with --state
// begins from the seeds and the file appears with the first save.
bool SandboxServer::loadAccounts(QString* error) {
    const bool fromState = !m_options.statePath.isEmpty() && QFileInfo::exists(m_options.statePath);
    const QString path =
        fromState ? m_options.statePath : DataFiles::path(m_options.dataDir, QStringLiteral("accounts.json"));
    const QJsonDocument document = DataFiles::read(path, error);
    // The store is handed the number after the schedule's highest student id, for example 1008
    // after 1007.
    if (document.isNull() ||
        !m_context.accounts.load(document.object(), m_context.schedule.highestStudentId() + 1, error)) {
        error->prepend(path + QStringLiteral(": "));
        return false;
    }
    // The demo account is the seeded one; its password is the seeded text.
    const QJsonDocument seed =
        DataFiles::read(DataFiles::path(m_options.dataDir, QStringLiteral("accounts.json")), error);
    // Read from the seed even when the accounts came from the state file. If no account has this
    // id, the demo phone and password stay empty and loading still succeeds.
    const QString demoId = seed.object().value(QLatin1String("demo")).toString();
    for (const QJsonValue& value : seed.object().value(QLatin1String("accounts")).toArray()) {
        const QJsonObject account = value.toObject();
        if (account.value(QLatin1String("customerId")).toString() == demoId) {
            m_demoPhone = account.value(QLatin1String("phone")).toString();
            m_demoPassword = account.value(QLatin1String("password")).toString();
        }
    }
    // Attached after loading, so that reading the accounts cannot itself trigger a save.
    m_context.accounts.setListener([this] { saveState(); });
    return true;
}

// Writes all accounts anew at each call. A failed write is only reported on stderr; the server
// goes on with what it has in memory.
void SandboxServer::saveState() {
    if (m_options.statePath.isEmpty()) {
        return;
    }
    QJsonObject state = m_context.accounts.toJson();
    state.insert(QStringLiteral("version"), 1);
    QString error;
    if (!DataFiles::write(m_options.statePath, QJsonDocument(state), &error)) {
        SandboxConsole::error(error);
    }
}

// Needs the loaded accounts and schedule. The listener is attached before the first add(), so that
// it is in place for every user registered below.
void SandboxServer::registerUsers() {
    if (!m_options.prosodyConfig.isEmpty()) {
        m_prosody = new ProsodyAccounts(m_options.prosodyConfig, m_options.prosodyDomain, this);
        m_context.users.setListener(
            [this](const QString& user, const QString& sig) { m_prosody->add(user, sig); });
        m_rooms = new ProsodyRooms(m_options.prosodyConfig, m_options.prosodyDomain, this);
        // Stays unset without a Prosody configuration, so code that calls this hook has to test it
        // first.
        m_context.prepareClassGroups = [this](const QStringList& groups, const QStringList& members) {
            for (const QString& group : groups) {
                m_rooms->setMembers(group, members);
            }
        };
    }
    for (const AccountRecord& account : m_context.accounts.accounts()) {
        for (const ChildRecord& child : account.children) {
            m_context.users.add(child.id);
        }
    }
    for (const QString& user : m_context.schedule.seededUserIds()) {
        m_context.users.add(user);
    }
}

// Hands each group the shared context and lets it enter its handlers in the router. m_groups keeps
// the groups alive as long as the server.
void SandboxServer::registerRoutes() {
    m_groups.push_back(std::make_unique<SignInRoutes>(m_context));
    m_groups.push_back(std::make_unique<CommonRoutes>(m_context));
    m_groups.push_back(std::make_unique<AccountRoutes>(m_context));
    m_groups.push_back(std::make_unique<ScheduleRoutes>(m_context));
    m_groups.push_back(std::make_unique<ClassroomRoutes>(m_context));
    m_groups.push_back(std::make_unique<TeacherRoutes>(m_context));
    for (const auto& group : m_groups) {
        group->addTo(m_router);
    }

    // A QUrl parameter lets <arg> match a rest that contains slashes, such as "common/appConf".
    // Its value is unused, as the handlers cut the path from the request themselves.
    m_http.route(QStringLiteral("/api/<arg>"),
                 [this](const QUrl&, const QHttpServerRequest& r) { return api(r); });
    m_http.route(QStringLiteral("/cos/<arg>"),
                 [this](const QUrl&, const QHttpServerRequest& r) { return objectStore(r); });
    m_http.route(QStringLiteral("/static/<arg>"),
                 [this](const QUrl&, const QHttpServerRequest& r) { return staticFile(r); });
}

// Once this has returned true, the server answers requests from the event loop. Failures can come
// from the data, the HTTP port or the room server.
bool SandboxServer::start(QString* error) {
    if (!loadData(error)) {
        return false;
    }
    registerUsers();
    registerRoutes();
    if (!m_tcp.listen(QHostAddress::LocalHost, m_options.port)) {
        *error =
            QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_options.port).arg(m_tcp.errorString());
        return false;
    }
    // QHttpServer expects a TCP server that is already listening, hence the order.
    m_http.bind(&m_tcp);
    // Read back from the socket, because with --port 0 the system chooses the number; baseUrl()
    // depends on it.
    m_port = m_tcp.serverPort();
    SandboxConsole::line(QStringLiteral("LISTENING %1").arg(m_port));
    SandboxConsole::line(QStringLiteral("DEMO %1 %2").arg(m_demoPhone, m_demoPassword));
    const QString janus = qEnvironmentVariable("DOLMESK_JANUS_URL");
    // Without the variable, m_rtc stays null and prepareRtcRoom stays unset.
    if (!janus.isEmpty()) {
        m_rtc = new JanusGateway(
            QUrl(janus), qgetenv("DOLMESK_JANUS_SECRET"),
            [this](const QString& user, const QString& sig) {
                return m_context.users.checkUserSig(user, sig);
            },
            this);
        m_rtc->setLogger([](const QString& text) { SandboxConsole::error(QStringLiteral("rtc: ") + text); });
        // Port 0 lets the system choose; the number becomes known through the RTC line below.
        if (!m_rtc->listen(QHostAddress::LocalHost, 0)) {
            *error = QStringLiteral("the audio/video room server cannot listen on 127.0.0.1");
            return false;
        }
        m_context.prepareRtcRoom = [this](qint32 room) { m_rtc->prepareRoom(room); };
        SandboxConsole::line(QStringLiteral("RTC %1").arg(m_rtc->port()));
    }
    // Comes after both hooks of the context have been set where they are configured.
    TeacherRoutes::announce(m_context, QDateTime::currentMSecsSinceEpoch());
    if (m_prosody) {
        m_prosody->start();
    }
    return true;
}

// The prefix is only measured, not compared, so it has to be the one that the route matched.
// "/cos/a%20b" with "/cos/" gives "a%20b".
QByteArray SandboxServer::pathAfter(const QHttpServerRequest& request, const char* prefix) {
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    return path.mid(qsizetype(qstrlen(prefix)));
}

QHttpServerResponse SandboxServer::api(const QHttpServerRequest& request) {
    // A body of exactly kMaxRequestBytes still passes.
    if (request.body().size() > kMaxRequestBytes) {
        return QHttpServerResponse(kJson, GuardedTcpServer::tooLargeBody(), Status::PayloadTooLarge);
    }
    // The prefix has no final slash here, so the router's path keeps its leading one:
    // "/api/common/appConf" becomes "/common/appConf".
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(pathAfter(request, "/api")));
    // The HTTP status is 200 whatever the router answers; a failure shows only in the JSON body.
    return QHttpServerResponse(kJson, m_router.dispatch(path, request, baseUrl()).toJson(), Status::Ok);
}

QHttpServerResponse SandboxServer::objectStore(const QHttpServerRequest& request) {
    if (request.body().size() > kMaxRequestBytes) {
        return QHttpServerResponse(kJson, GuardedTcpServer::tooLargeBody(), Status::PayloadTooLarge);
    }
    // The path stays percent-encoded here, unlike in api().
    const QByteArray path = pathAfter(request, "/cos/");
    switch (request.method()) {
    case QHttpServerRequest::Method::Put:
        // This clock is in seconds, while the schedule works in milliseconds.
        return m_context.objects.put(request, path, QDateTime::currentSecsSinceEpoch());
    case QHttpServerRequest::Method::Get:
        return m_context.objects.get(path);
    default:
        return QHttpServerResponse(Status::MethodNotAllowed);
    }
}

QHttpServerResponse SandboxServer::staticFile(const QHttpServerRequest& request) {
    if (request.method() != QHttpServerRequest::Method::Get) {
        return QHttpServerResponse(Status::MethodNotAllowed);
    }
    return m_static.serve(request, pathAfter(request, "/static/"));
}
