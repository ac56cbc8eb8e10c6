#include "cloud/rtc/JanusStatistics.h"

#include <QPair>
#include <cmath>

JanusStatistics::Figures JanusStatistics::take(const StreamOfSsrc& streamOf, const FeedOfSsrc& feedOf) {
    Figures f;
    f.picturesSent = std::exchange(m_pictures, {});
    for (const QVariantMap& s : std::as_const(m_publisher)) {
        const qint64 ssrc = s.value(QStringLiteral("ssrc")).toLongLong();
        const int stream = streamOf(ssrc);
        const QString kind = s.value(QStringLiteral("stat")).toString();
        if (kind == QLatin1String("remote-inbound-rtp")) {
            const double seconds = s.value(QStringLiteral("round-trip-time")).toDouble();
            if (seconds > 0) {
                f.rttMs = qMax(f.rttMs, int(std::lround(seconds * 1000)));
            }
            const double lost = s.value(QStringLiteral("fraction-lost"), -1.0).toDouble() * 100;
            f.sendLoss = qMax(f.sendLoss, lost);
            if (stream == 1) { // the camera
                f.cameraLoss = lost;
            }
        } else if (kind == QLatin1String("outbound-rtp") && stream >= 0) {
            Totals& last = m_outbound[ssrc];
            const qint64 bytes = s.value(QStringLiteral("bytes-sent")).toLongLong();
            f.bytesSent[stream] += qMax<qint64>(0, bytes - last.bytes);
            last.bytes = bytes;
        }
    }
    // What each stream lost and had repaired comes from its own jitter buffer: webrtcbin's
    // statistics give every incoming stream the counts of the buffer it made last.
    QHash<qint64, QPair<qint64, qint64>> buffered; // ssrc -> lost, repaired
    for (const QVariantMap& b : std::as_const(m_buffers)) {
        buffered.insert(b.value(QStringLiteral("ssrc")).toLongLong(),
                        {qMax<qint64>(0, b.value(QStringLiteral("num-lost")).toLongLong()),
                         qMax<qint64>(0, b.value(QStringLiteral("rtx-success-count")).toLongLong())});
    }
    qint64 received = 0;
    qint64 lost = 0;
    QHash<QString, QPair<qint64, qint64>> perMember; // received, lost
    for (const QVariantMap& s : std::as_const(m_subscriber)) {
        if (s.value(QStringLiteral("stat")).toString() != QLatin1String("inbound-rtp")) {
            continue;
        }
        const qint64 ssrc = s.value(QStringLiteral("ssrc")).toLongLong();
        Totals& last = m_inbound[ssrc];
        const qint64 packets = s.value(QStringLiteral("packets-received")).toLongLong();
        // The network lost what the jitter buffer gave up on and what a retransmission repaired
        // (counted among the packets received): the loss the network shows, not what is left of it.
        const auto [missing, repaired] = buffered.value(ssrc);
        const qint64 newPackets = qMax<qint64>(0, packets - last.packets);
        const qint64 newRepaired = qMin(newPackets, qMax<qint64>(0, repaired - last.repaired));
        const qint64 newArrived = newPackets - newRepaired; // at the first try
        const qint64 newLost = qMax<qint64>(0, missing - last.lost) + newRepaired;
        last.packets = packets;
        last.lost = missing;
        last.repaired = repaired;
        received += newArrived;
        lost += newLost;
        const QString feed = feedOf(ssrc);
        if (!feed.isEmpty()) {
            perMember[feed].first += newArrived;
            perMember[feed].second += newLost;
        }
    }
    if (received + lost > 0) {
        f.receiveLoss = 100.0 * double(lost) / double(received + lost);
    }
    for (auto it = perMember.cbegin(); it != perMember.cend(); ++it) {
        const qint64 all = it->first + it->second;
        f.memberLoss.insert(it.key(), all > 0 ? 100.0 * double(it->second) / double(all) : -1);
    }
    return f;
}

void JanusStatistics::clear() {
    m_publisher.clear();
    m_subscriber.clear();
    m_buffers.clear();
    m_outbound.clear();
    m_inbound.clear();
    m_pictures.clear();
}
