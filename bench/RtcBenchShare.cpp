/*
 * Keeps two programs in step through lines of text whose fields are split at single spaces. The
 * child that serves the room prints an address, a room prefix and a token; the benchmark's side
 * parses them into three strings, which open() prints again with the room number added. So
 * readServer() has to run before open(). Without the switch, readServer(), open() and measured()
 * return at once.
 */
#include "RtcBenchShare.h"

#include "sandbox/janus/JanusTokens.h"
#include "support/RtcTestRoomServer.h"

#include <QDateTime>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

void RtcBenchShare::describeServer(const RtcTestRoomServer& server) {
    std::printf("JANUS %s %s %s\n", qPrintable(server.janusUrl().toString()),
                qPrintable(server.janusRoomPrefix()),
                qPrintable(JanusTokens::coreToken(server.janusSecret(), QDateTime::currentSecsSinceEpoch())));
}

// removeAll() returns how many it took out, so a repeated switch is removed whole.
RtcBenchShare::RtcBenchShare(QStringList* args)
    : m_enabled(args->removeAll(QStringLiteral("--share-room")) > 0) {
}

void RtcBenchShare::readServer(QProcess& server) {
    if (!m_enabled) {
        return;
    }
    if (!server.canReadLine()) {
        server.waitForReadyRead(10000);
    }
    const QStringList line = QString::fromLatin1(server.readLine()).trimmed().split(QLatin1Char(' '));
    if (line.value(0) != QLatin1String("JANUS") || line.size() != 4) {
        std::fprintf(stderr, "the room server did not say where its Janus is\n");
        return;
    }
    m_janus = line.value(1);
    m_prefix = line.value(2);
    m_token = line.value(3);
}

void RtcBenchShare::open(qint32 room) const {
    if (!m_enabled) {
        return;
    }
    // The gateway's name of the class's room in Janus (JanusGateway::janusRoom).
    std::printf("SHARE %s %s-%d %s\n", qPrintable(m_janus), qPrintable(m_prefix), room, qPrintable(m_token));
    std::fflush(stdout);
    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&loop, &input] {
        char c = 0;
        // Reads one byte per activation, past stdio's buffer, so the notifier still sees what is
        // left. Ended input stays readable, hence the notifier is disabled before the loop quits.
        if (::read(STDIN_FILENO, &c, 1) <= 0 || c == '\n') {
            input.setEnabled(false);
            loop.quit();
        }
    });
    QTimer::singleShot(kWaitMs, &loop, [&loop] {
        std::fprintf(stderr, "nobody said the shared room is in use; measuring anyway\n");
        loop.quit();
    });
    loop.exec();
}

void RtcBenchShare::measured(qint64 firstMs, qint64 lastMs) const {
    if (m_enabled) {
        std::printf("SHARED %lld %lld\n", static_cast<long long>(firstMs), static_cast<long long>(lastMs));
        std::fflush(stdout);
    }
}
