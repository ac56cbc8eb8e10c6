#pragma once

#include "cloud/im/ImTypes.h"
#include "cloud/im/XmlElement.h"
#include "cloud/im/XmppOccupants.h"
#include "cloud/im/XmppServerSettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

class XmppConnection;
class XmppSession;

// Groups as multi-user chat rooms: "<group node>@<conference domain>", joined with the user id as
// nickname (another one when someone else holds it) and without the room's discussion history
// (history is loaded on request). Rooms must
// show their occupants' real addresses: a group message's sender is the account behind the
// nickname as the room reports it, never the nickname itself.
//
// Joined groups are joined again after a reconnection. The callbacks handed in are called
// directly; the client defers them to the event loop.
class XmppGroups : public QObject {
    Q_OBJECT
public:
    XmppGroups(const XmppServerSettings& settings, XmppConnection* connection, XmppSession* session,
               QObject* parent = nullptr);

    void join(const QString& groupId, ImSuccess onOk, ImFailure onFail);
    void quit(const QString& groupId, ImSuccess onOk, ImFailure onFail);
    bool isJoined(const QString& groupId) const;
    // Joined before the connection was lost and being joined again.
    bool isRejoining(const QString& groupId) const;
    QString roomJid(const QString& groupId) const;
    // The group id of a joined (or joining) room, from its bare address.
    std::optional<QString> groupForRoom(const QString& roomJid) const;
    // The user id behind an occupant's nickname; none when the room did not report a real address
    // of this server for it.
    std::optional<QString> occupantUser(const QString& groupId, const QString& nick) const;

    // Takes a presence stanza from a room; false when it came from no room the session knows.
    bool handlePresence(const XmlElement& presence);

    // Joins the groups of the lost connection again; `done` runs once every one has answered.
    void rejoinAll(std::function<void()> done);
    void connectionLost();
    void sessionEnded(int code, const QString& description);

signals:
    void joined(const QString& groupId);
    // Another occupant of a joined group came in or went (its user id, as the room reported it).
    void occupantEntered(const QString& groupId, const QString& userId);
    void occupantLeft(const QString& groupId, const QString& userId);

private:
    struct Waiter {
        ImSuccess onOk;
        ImFailure onFail;
    };
    struct Room {
        QString groupId;
        QString jid;
        QString nick;
        bool joined = false;
        bool joining = false;
        bool rejoining = false;
        int attempt = 0;
        QList<Waiter> joinWaiters;
        QList<Waiter> quitWaiters;
        XmppOccupants occupants;
    };

    void sendJoin(Room& room);
    void handleRoomError(Room& room, const XmlElement& presence);
    void handleOwnLeaving(Room& room);
    void finishJoin(Room& room, int code, const QString& description);
    void finishQuit(const QString& key, int code, const QString& description);
    void finishRejoinIfDone();
    Room* roomFor(const QString& groupId);
    static QString keyFor(const QString& jid) { return jid.toLower(); }

    XmppServerSettings m_settings;
    XmppConnection* m_connection;
    XmppSession* m_session;
    QHash<QString, Room> m_rooms; // by lower-case room address
    std::function<void()> m_rejoined;
};
