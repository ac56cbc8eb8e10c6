#pragma once

#include "cloud/board/BoardTypes.h"
#include "cloud/im/ImGroupListener.h"
#include "cloud/im/ImMessage.h"
#include "cloud/im/ImSessionListener.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class ImClient;

// Carries a board's operations through the room's group of the messaging layer. It opens the
// session when none is open, joins the group, replays the group's whole history page by page and
// then hands on the live messages, each exactly once and in the order the server delivered them
// (the own ones too, as the group reflects them). Messages arriving during a replay wait for it;
// after a lost connection the history from the last message seen is replayed again.
class BoardSync : public QObject, public ImGroupListener, public ImSessionListener {
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;

    BoardSync(ImClient* client, QString groupId, BoardAuth auth, QObject* parent = nullptr);
    ~BoardSync() override;

    void start();
    void stop();
    // Sends one operation; a failure is reported by `failed`.
    void send(const QByteArray& data);
    bool isJoined() const { return m_joined; }
    QString userId() const;
    const QString& groupId() const { return m_groupId; }

    void onGroupMessage(const ImMessage& message) override;
    void onKickedOffline() override {}
    void onForcedOffline() override {}
    void onConnectionLost(int, const QString&) override {}
    void onReconnected() override;

signals:
    void joined();
    void historySynced();
    void received(const QByteArray& data, const QString& sender, bool own);
    void failed(int code, const QString& message);

private:
    void join();
    void replay();
    void loadPage();
    void take(const ImMessage& message);

    QPointer<ImClient> m_client;
    QString m_groupId;
    BoardAuth m_auth;
    bool m_stopped = false;
    bool m_joined = false;
    bool m_replaying = false;
    bool m_synced = false;
    QString m_lastServerId;
    QSet<QString> m_seen; // server ids already handed on
    QList<ImMessage> m_waiting;
};
