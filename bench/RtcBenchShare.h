#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class RtcTestRoomServer;

// --share-room of the class benchmark: the room it measures is lent to an outside client (a browser,
// bench/browser-yardstick) for the same period, through the same Janus.
// - The room server's child prints "JANUS <ws url> <room prefix> <token>" after its SERVER line:
//   Janus' own address, how the gateway names the class's rooms in it, and a token Janus takes.
// - Once the benchmark's publishers are shown, it prints "SHARE <janus ws url> <janus room> <janus
//   token>" and waits for a line (or the end) of its standard input: the outside client is receiving
//   (and whatever it publishes is in the room; the benchmark shows that too before it measures).
// - After the measured period it prints "SHARED <first ms> <last ms>", wall-clock ms since the epoch.
class RtcBenchShare {
public:
    static constexpr int kWaitMs = 120000;
    // Publishers from outside the benchmark (a browser's) that get a tile of their own.
    static constexpr int kGuests = 1;

    // In the room server's child, after its SERVER line.
    static void describeServer(const RtcTestRoomServer& server);

    // Takes --share-room out of args.
    explicit RtcBenchShare(QStringList* args);
    bool enabled() const { return m_enabled; }
    // Reads the server's JANUS line (after its SERVER line was read).
    void readServer(QProcess& server);
    // Prints SHARE and waits for the outside client.
    void open(qint32 room) const;
    // Prints SHARED.
    void measured(qint64 firstMs, qint64 lastMs) const;

private:
    bool m_enabled = false;
    QString m_janus;
    QString m_prefix;
    QString m_token;
};
