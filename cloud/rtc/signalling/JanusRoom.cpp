#include "cloud/rtc/signalling/JanusRoom.h"

#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/signalling/JanusConnection.h"

#include <QCoreApplication>
#include <QPointer>

JanusRoom::JanusRoom(QObject* parent) : QObject(parent), m_roster(new JanusRoster(this)) {
    m_clock.start();
    connect(m_roster, &JanusRoster::memberJoined, this, &JanusRoom::memberJoined);
    connect(m_roster, &JanusRoster::memberLeft, this, &JanusRoom::memberLeft);
    connect(m_roster, &JanusRoster::memberChanged, this, &JanusRoom::memberChanged);
    connect(m_roster, &JanusRoster::kicked, this, [this] {
        m_wanted = false;
        m_entered = false;
        m_retry.stop();
        Q_EMIT kicked();
        closeConnection();
    });
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &JanusRoom::attempt);
    m_refusal.setSingleShot(true);
    connect(&m_refusal, &QTimer::timeout, this, [this] { Q_EMIT enterFailed(m_refusalResult); });
    m_enterTimeout.setSingleShot(true);
    m_enterTimeout.setInterval(kEnterTimeoutMs);
    connect(&m_enterTimeout, &QTimer::timeout, this, [this] {
        RtcLogFiles::warning(QStringLiteral("room: no entry in %1 ms").arg(kEnterTimeoutMs));
        fail(rtc::EnterTimedOut);
    });
}

JanusRoom::~JanusRoom() {
    m_retry.stop();
    m_refusal.stop();
    m_enterTimeout.stop();
    closeConnection();
}

int JanusRoom::backoffMs(int baseMs, int n) {
    if (n <= 0) {
        return 0;
    }
    qint64 ms = baseMs;
    for (int i = 1; i < n && ms < kMaxBackoffMs; ++i) {
        ms *= 2;
    }
    return int(qMin<qint64>(ms, kMaxBackoffMs));
}

void JanusRoom::join(const rtc::RoomParams& params) {
    m_refusal.stop();
    m_params = params;
    m_roster->setSelf(params.userId);
    m_wanted = true;
    m_reconnecting = false;
    m_attempt = 0;
    m_since.start();
    const int wait = backoffMs(m_retryBaseMs, m_failures);
    RtcLogFiles::info(
        QStringLiteral("room: entering room %1 as %2%3")
            .arg(params.roomId)
            .arg(params.userId,
                 wait ? QStringLiteral(" in %1 ms (%2 failed in a row)").arg(wait).arg(m_failures)
                      : QString()));
    m_retry.start(wait);
}

void JanusRoom::refuse(int result) {
    leave();
    const int wait = backoffMs(m_retryBaseMs, m_failures);
    ++m_failures;
    RtcLogFiles::warning(QStringLiteral("room: entry refused (%1), reported in %2 ms (%3 failed in a row)")
                             .arg(result)
                             .arg(wait)
                             .arg(m_failures));
    m_refusalResult = result;
    m_refusal.start(wait);
}

void JanusRoom::leave(const QList<QObject*>& media, std::function<void()> over) {
    m_refusal.stop();
    m_wanted = false;
    m_reconnecting = false;
    m_retry.stop();
    m_enterTimeout.stop();
    if (m_connection && m_handle && m_entered) {
        // The goodbye outlives this room object: it ends when the server has answered, or soon.
        auto* farewell = new QObject(QCoreApplication::instance());
        JanusConnection* connection = std::exchange(m_connection, nullptr);
        connection->disconnect(this);
        connection->setParent(farewell);
        for (QObject* object : media) {
            if (object) {
                object->setParent(farewell);
            }
        }
        auto finish = [farewell, connection, media = QList<QPointer<QObject>>(media.cbegin(), media.cend()),
                       over] {
            if (farewell->property("done").toBool()) {
                return;
            }
            farewell->setProperty("done", true);
            for (const QPointer<QObject>& object : media) {
                delete object.data();
            }
            RtcGst::releaseFreedMemory();
            connection->destroySession();
            connection->close();
            farewell->deleteLater();
            if (over) {
                over();
            }
        };
        connection->message(m_handle, QJsonObject{{"request", "leave"}}, {}, farewell,
                            [finish](const QJsonObject&) { finish(); });
        QTimer::singleShot(kLeaveTimeoutMs, farewell, finish);
    } else {
        qDeleteAll(media);
        RtcGst::releaseFreedMemory();
        if (over) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(over));
        }
    }
    m_entered = false;
    m_roster->clear();
    closeConnection();
}

void JanusRoom::closeConnection() {
    ++m_generation;
    m_handle = 0;
    if (JanusConnection* connection = std::exchange(m_connection, nullptr)) {
        connection->disconnect(this);
        connection->close();
        connection->deleteLater();
    }
}

void JanusRoom::attempt() {
    if (!m_wanted) {
        return;
    }
    closeConnection();
    const int generation = m_generation;
    m_connection = new JanusConnection(this);
    if (m_keepAliveMs > 0) {
        m_connection->setKeepAliveMs(m_keepAliveMs);
    }
    auto current = [this, generation] { return generation == m_generation && m_wanted; };
    // A failed request: refused at once, else tried again.
    auto failed = [this](const QJsonObject& reply) {
        const int code = JanusConnection::errorOf(reply);
        RtcLogFiles::warning(
            QStringLiteral("room: entry refused (%1 %2)").arg(code).arg(JanusConnection::errorText(reply)));
        if (code == JanusConnection::kTimedOut) {
            fail(rtc::EnterTimedOut);
        } else if (code != JanusConnection::kLost) {
            fail(code == 503 ? rtc::EnterUnreachable : rtc::EnterRefused);
        }
    };
    connect(m_connection, &JanusConnection::lost, this, [this, current] {
        if (current()) {
            m_entered ? onLost(1) : fail(rtc::EnterUnreachable);
        }
    });
    connect(m_connection, &JanusConnection::opened, this, [this, current, failed] {
        m_connection->createSession(this, [this, current, failed](const QJsonObject& session) {
            if (!current()) {
                return;
            }
            if (JanusConnection::errorOf(session)) {
                failed(session);
                return;
            }
            m_connection->attach(this, [this, current, failed](const QJsonObject& attached) {
                if (!current()) {
                    return;
                }
                if (JanusConnection::errorOf(attached)) {
                    failed(attached);
                    return;
                }
                m_handle = JanusConnection::idOf(attached);
                m_connection->setHandleListener(m_handle, this,
                                                [this](const QJsonObject& event) { onEvent(event); });
                const QJsonObject body{{"request", "join"},
                                       {"ptype", "publisher"},
                                       {"room", m_params.roomId},
                                       {"id", m_params.userId},
                                       {"display", m_params.userId}};
                m_connection->message(
                    m_handle, body, {}, this, [this, current, failed](const QJsonObject& reply) {
                        if (!current()) {
                            return;
                        }
                        const QJsonObject data = JanusConnection::dataOf(reply);
                        if (JanusConnection::errorOf(reply) ||
                            data.value(QLatin1String("videoroom")).toString() != QLatin1String("joined")) {
                            failed(
                                JanusConnection::errorOf(reply)
                                    ? reply
                                    : QJsonObject{{"janus", "error"}, {"error", QJsonObject{{"code", 500}}}});
                            return;
                        }
                        onJoined(data);
                    });
            });
        });
    });
    m_enterTimeout.start();
    m_connection->open(m_server, m_params.userSig);
}

void JanusRoom::fail(int result) {
    m_enterTimeout.stop();
    closeConnection();
    if (!m_wanted) {
        return;
    }
    const int limit = m_reconnecting ? kReconnectAttempts : kAttempts;
    if (result != rtc::EnterRefused && ++m_attempt < limit) {
        const int wait = backoffMs(m_retryBaseMs, m_attempt);
        RtcLogFiles::info(QStringLiteral("room: entry attempt %1 failed (%2); next in %3 ms")
                              .arg(m_attempt)
                              .arg(result)
                              .arg(wait));
        m_retry.start(wait);
        return;
    }
    ++m_failures;
    m_wanted = false;
    if (m_reconnecting) {
        m_reconnecting = false;
        RtcLogFiles::warning(QStringLiteral("room: re-entering failed (%1); giving up").arg(result));
        Q_EMIT gaveUp();
    } else {
        RtcLogFiles::warning(QStringLiteral("room: entry failed (%1)").arg(result));
        Q_EMIT enterFailed(result);
    }
}

void JanusRoom::onJoined(const QJsonObject& data) {
    m_enterTimeout.stop();
    m_entered = true;
    m_roster->joined(data);
    const bool again = m_reconnecting;
    m_failures = 0;
    m_attempt = 0;
    m_reconnecting = false;
    RtcLogFiles::info(QStringLiteral("room: %1 with %2 members")
                          .arg(again ? "re-entered" : "entered")
                          .arg(members().size()));
    Q_EMIT entered(int(qMax<qint64>(1, m_since.elapsed())), members().values(), again);
}

// Media that keeps failing is entered again with a longer wait each time, and given up like an
// unreachable server when it does not come right.
void JanusRoom::restart(const QString& why) {
    if (!m_entered) {
        return;
    }
    const qint64 now = m_clock.elapsed();
    if (now - m_lastRestartMs > kRestartMemoryMs) {
        m_restartsInRow = 0;
    }
    m_lastRestartMs = now;
    ++m_restartsInRow;
    RtcLogFiles::warning(
        QStringLiteral("room: %1; entering again (%2 in a row)").arg(why).arg(m_restartsInRow));
    onLost(m_restartsInRow);
}

void JanusRoom::onLost(int attempt) {
    RtcLogFiles::warning(QStringLiteral("room: connection to the server lost; re-entering"));
    m_entered = false;
    const QStringList users = members().keys();
    m_roster->clear();
    m_reconnecting = true;
    m_attempt = attempt;
    m_since.start();
    Q_EMIT connectionLost(users);
    closeConnection();
    if (m_attempt >= kReconnectAttempts) {
        fail(rtc::EnterUnreachable);
    } else if (m_wanted) {
        m_retry.start(backoffMs(m_retryBaseMs, m_attempt));
    }
}

void JanusRoom::onEvent(const QJsonObject& message) {
    const QString kind = message.value(QLatin1String("janus")).toString();
    if (kind != QLatin1String("event")) {
        Q_EMIT mediaEvent(kind, message);
        return;
    }
    const QJsonObject data = JanusConnection::dataOf(message);
    if (data.contains(QLatin1String("error_code"))) {
        RtcLogFiles::warning(QStringLiteral("room: server error %1 (%2)")
                                 .arg(data.value(QLatin1String("error_code")).toInt())
                                 .arg(data.value(QLatin1String("error")).toString()));
        return;
    }
    if (data.value(QLatin1String("videoroom")).toString() == QLatin1String("destroyed")) {
        restart(QStringLiteral("the room was closed"));
        return;
    }
    m_roster->read(data);
}
