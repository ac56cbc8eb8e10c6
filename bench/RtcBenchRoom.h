#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QUrl>

// What the room benchmarks share: a room server of their own (Janus behind the gateway, which takes
// "sig_ok_" + user id) run as a child process, and members publishing stamped pictures (and, when
// asked, a voice-like sound) through it, run as another.
class JanusPublisher;

class RtcBenchRoom {
public:
    struct Members {
        int count = 7;
        qint32 room = 777;
        QSize size{480, 270};
        int fps = 15;
        int bitrateKbps = 250;
        bool sound = true;
        // Prints what each member's camera sends (reportSending) once a second.
        bool report = false;
    };

    static QString signatureOf(const QString& user) { return QStringLiteral("sig_ok_") + user; }
    static QString memberId(int index) { return QStringLiteral("member%1").arg(index); }

    // In the child: serves the room, prints "SERVER <url> <pid of Janus>" and runs until stopped.
    static int serveRoom();
    // In the parent: starts the child (this program with --server) and reads its line.
    static bool startServer(QProcess& process, QUrl* url, qint64* janusPid);
    // In the child: the members enter the room and publish until stopped.
    static int publish(const QUrl& server, const Members& members);
    // Ends a child: terminated, so that a room server stops its Janus; killed when it does not end.
    static void stop(QProcess& process);

    // A member's picture: its own colour, a moving bar, and the stamp (RtcFrameStamp) of now.
    static QImage picture(const QSize& size, int member, int frame);

private:
    static void reportSending(const QList<JanusPublisher*>& publishers);
};
