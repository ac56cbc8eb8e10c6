#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

// The other members of a room and their streams, as the room server tells them: the attendees and
// publishers of the join's reply, then the events' publishers, joins, stops and leaves. The own user
// is never a member. Whatever the server says about a member the room does not know, or in a shape it
// does not expect, is dropped with a log line.
class JanusRoster : public QObject {
    Q_OBJECT
public:
    enum StreamKind { Microphone = 0, Camera = 1, Screen = 2 };
    struct Stream {
        QString mid;
        int kind = Camera;
        // Sent by its publisher (a stream can be there and off).
        bool enabled = false;
        // The server has it (a stream it turned down cannot be subscribed).
        bool available = true;
        bool operator==(const Stream&) const = default;
    };
    struct Member {
        QString user;
        QList<Stream> streams;
        // An enabled stream of the kind (its publisher's mid), or empty.
        QString midOf(int kind) const;
        bool has(int kind) const { return !midOf(kind).isEmpty(); }
    };

    // A member that stopped publishing this shortly before it left was dropped, not leaving.
    static constexpr int kDroppedWindowMs = 3000;

    explicit JanusRoster(QObject* parent = nullptr);

    void setSelf(const QString& user) { m_self = user; }
    const QHash<QString, Member>& members() const { return m_members; }
    // The members of a join's reply ("attendees", "publishers"), in place of any before; announced by
    // no signal.
    void joined(const QJsonObject& data);
    // An event's plugin data: its "publishers", "joining", "unpublished", "leaving" and "kicked", in
    // this order. The own user's "leaving" with the reason "kicked" ends the room: kicked().
    void read(const QJsonObject& data);
    // Every member gone (the room was left or lost).
    void clear() { m_members.clear(); }
    // A member's streams as the server lists them (remembered: which mid was camera or screen).
    QList<Stream> readStreams(const QString& user, const QJsonArray& streams);

Q_SIGNALS:
    void memberJoined(const QString& user);
    void memberLeft(const QString& user, int reason);
    void memberChanged(const JanusRoster::Member& before, const JanusRoster::Member& now);
    // The same user entered the room elsewhere; every member is gone.
    void kicked();

private:
    void upsert(const QJsonObject& publisher, bool announce);
    void removeMember(const QString& user, int reason);
    // Whether the member is in the room; a log line when not.
    bool known(const QString& user, const char* what) const;

    QString m_self;
    QHash<QString, Member> m_members;
    QHash<QString, int> m_kinds;            // "<user>\n<mid>" -> StreamKind
    QHash<QString, qint64> m_unpublishedAt; // user -> when it stopped publishing
    QElapsedTimer m_clock;
};
