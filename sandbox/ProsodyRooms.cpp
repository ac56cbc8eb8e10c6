/*
 * Sets the member list of one chat room at a time through Prosody's admin shell. setMembers()
 * queues a group, next() builds its Lua line and starts a process, and the end of that process
 * reports the result and calls next() again. m_order and m_wait hold the same groups, one for the
 * order and the other for the members, and m_running is null exactly when no process is under way.
 */
#include "ProsodyRooms.h"

#include "SandboxConsole.h"

#include <QProcess>
#include <QRegularExpression>

namespace {
// Account and room names as the client writes them for plain ids: nothing a Lua string could
// be broken out of.
bool isPlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9_.-]{1,200}$"));
    return plain.match(name).hasMatch();
}

// Adds quotes but escapes nothing, so pass only text made from names that isPlainName() has
// accepted.
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

ProsodyRooms::ProsodyRooms(QString configPath, QString domain, QObject* parent)
    : QObject(parent), m_configPath(std::move(configPath)), m_domain(std::move(domain)) {
}

QString ProsodyRooms::shellLine(const QString& groupId, const QStringList& userIds) const {
    const QString host = QStringLiteral("conference.") + m_domain;
    if (!isPlainName(groupId) || !isPlainName(m_domain)) {
        return QString();
    }
    QStringList wanted;
    for (const QString& id : userIds) {
        if (isPlainName(id)) {
            wanted.append(QStringLiteral("[%1]=true").arg(quoted(id + QLatin1Char('@') + m_domain)));
        }
    }
    // ">" runs the line as Lua inside the server. Members come first: turning a room members-only
    // sends away every occupant who is no member at that moment.
    return QStringLiteral(">local muc = prosody.hosts[%1].modules.muc; local jid = %2; "
                          "local room = muc.get_room_from_jid(jid) or muc.create_room(jid); "
                          "local want = {%3}; "
                          "room:set_persistent(true); room:set_whois(\"anyone\"); "
                          "for member in pairs(want) do if room:get_affiliation(member) == nil then "
                          "room:set_affiliation(true, member, \"member\") end end; "
                          "for member in room:each_affiliation(\"member\") do "
                          "if not want[member] then room:set_affiliation(true, member, \"none\") end end; "
                          "room:set_members_only(true); room:save(true); return \"members-only\"")
        .arg(quoted(host), quoted(groupId + QLatin1Char('@') + host), wanted.join(QStringLiteral(", ")));
}

void ProsodyRooms::setMembers(const QString& groupId, const QStringList& userIds) {
    // A group that is still waiting keeps its place and only gets the newer list. One whose
    // process is already running has left both containers, so it is queued again and runs a second
    // time.
    if (!m_wait.contains(groupId)) {
        m_order.append(groupId);
    }
    m_wait.insert(groupId, userIds);
    next();
}

void ProsodyRooms::next() {
    if (m_running || m_order.isEmpty()) {
        return;
    }
    const QString group = m_order.takeFirst();
    const QStringList members = m_wait.take(group);
    const QString line = shellLine(group, members);
    if (line.isEmpty()) {
        SandboxConsole::error(QStringLiteral("IM GROUP FAILED %1: not a plain room name").arg(group));
        // No process was started whose end would move the queue on, so it has to happen here.
        next();
        return;
    }
    m_running = new QProcess(this);
    m_running->setProcessChannelMode(QProcess::MergedChannels);
    const auto finished = [this, group, members](bool ok) {
        // m_running is cleared before done() is emitted, so a slot may call setMembers() and start
        // the next process; the next() below then returns at once. A second call for the same
        // process would find a null pointer here.
        QProcess* process = std::exchange(m_running, nullptr);
        const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
        // The script returns "members-only" as its last step, so this text shows that the Lua ran
        // to its end, which the exit code alone does not.
        const bool set = ok && output.contains(QLatin1String("Result: members-only"));
        if (set) {
            SandboxConsole::line(QStringLiteral("IM GROUP %1 %2").arg(group).arg(members.size()));
        } else {
            SandboxConsole::error(QStringLiteral("IM GROUP FAILED %1: %2").arg(group, output.right(300)));
        }
        process->deleteLater();
        emit done(group, set);
        next();
    };
    connect(m_running, &QProcess::finished, this, [finished](int code, QProcess::ExitStatus status) {
        finished(status == QProcess::NormalExit && code == 0);
    });
    connect(m_running, &QProcess::errorOccurred, this, [finished](QProcess::ProcessError error) {
        // Other errors are left to the finished signal, so that the handler runs once per process.
        if (error == QProcess::FailedToStart) {
            finished(false);
        }
    });
    m_running->start(QStringLiteral("prosodyctl"),
                     {QStringLiteral("--config"), m_configPath, QStringLiteral("shell"), line});
}
