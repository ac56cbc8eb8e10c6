#include "platform/SingleInstance.h"

#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

} // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(UserDefaults::filePath(), parent) {
}

SingleInstance::SingleInstance(const QString& settingsFile, QObject* parent)
    : QObject(parent), m_name(serverName(settingsFile)) {
}

SingleInstance::~SingleInstance() {
    if (m_server) {
        m_server->close(); // removes the socket
    }
}

QString SingleInstance::serverName(const QString& settingsFile) {
    const QString file = QDir::cleanPath(QFileInfo(settingsFile).absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString name = QStringLiteral("dolmesk-") + QString::fromLatin1(digest.left(16));
    // The user's runtime folder is the user's alone (0700); Qt makes one when the session has none.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

bool SingleInstance::askRunningClient() const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kAnswerMs)) {
        return false;
    }
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(kAnswerMs)) {
        return false;
    }
    // The answer says the running client took the request (it is not one hanging on its way out).
    while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerMs)) {
    }
    return socket.canReadLine() && socket.readLine() == kDone;
}

bool SingleInstance::claim() {
    if (m_server) {
        return true;
    }
    if (askRunningClient()) {
        qInfo().noquote()
            << "single instance: the client already running for these settings comes to the front";
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    if (!m_server->listen(m_name)) {
        // A socket is there but nobody answered on it: left by a client that died. One that started
        // at the same moment may have made it meanwhile: it is asked first.
        if (m_server->serverError() == QAbstractSocket::AddressInUseError && askRunningClient()) {
            return false;
        }
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            // Without the socket the program still runs; a second start then runs too.
            qWarning().noquote() << "single instance: cannot listen on" << m_name << m_server->errorString();
        }
    }
    return true;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard || !guard->canReadLine()) {
                return;
            }
            // One short request per connection; anything else is not ours and is dropped.
            if (guard->readLine(64) == kActivate) {
                guard->write(kDone);
                guard->flush();
                emit activationRequested();
            }
            guard->disconnectFromServer();
        });
    }
}
