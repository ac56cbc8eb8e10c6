#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Makes class groups members-only in a running Prosody: the group's room (created when missing,
// persistent, its occupants' real addresses visible to the members) lets in only the accounts
// given, as members; members no longer given lose their membership. It goes through Prosody's
// admin shell (`prosodyctl --config <file> shell <one line>`, an argument list, never a shell line;
// the server needs the module "admin_shell"), one room at a time; the latest members of a room win.
// Each room done prints "IM GROUP <group> <member count>"; a failure prints "IM GROUP FAILED
// <group>: <reason>" on the error output.
class ProsodyRooms : public QObject {
    Q_OBJECT
public:
    ProsodyRooms(QString configPath, QString domain, QObject* parent = nullptr);

    // Members are user ids of the domain; ids that are no plain account names are left out.
    void setMembers(const QString& groupId, const QStringList& userIds);

    // The admin shell line that sets the room up, or an empty text when the group id is no plain
    // room name.
    QString shellLine(const QString& groupId, const QStringList& userIds) const;

signals:
    // A room's members were set (ok) or could not be.
    void done(const QString& groupId, bool ok);

private:
    void next();

    QString m_configPath;
    QString m_domain;
    QStringList m_order;                // groups waiting, first come first
    QHash<QString, QStringList> m_wait; // their latest members
    QProcess* m_running = nullptr;
};
