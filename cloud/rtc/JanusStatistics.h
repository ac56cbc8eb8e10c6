#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

// The figures of the engine's two connections between two reports: what webrtcbin counts
// (RtcGst::rtpStats of the publisher's and the subscription's connection) and the subscription's
// jitter buffers, turned into the round trip, the loss each way and per member, and the bytes and
// pictures sent per stream.
class JanusStatistics {
public:
    struct Figures {
        int rttMs = -1;                    // the media round trip, when the server reported one
        double sendLoss = -1;              // percent, -1 when unknown
        double cameraLoss = -1;            // of the camera stream alone
        double receiveLoss = -1;           // of everything received, before retransmissions
        QHash<int, qint64> bytesSent;      // per stream of JanusPublisher
        QHash<int, int> picturesSent;      // per stream of JanusPublisher
        QHash<QString, double> memberLoss; // per member received from, percent
    };
    // Which stream (JanusPublisher::Stream) an outgoing SSRC carries, and whose an incoming one is.
    using StreamOfSsrc = std::function<int(qint64)>;
    using FeedOfSsrc = std::function<QString(qint64)>;

    void setPublisherStats(const QList<QVariantMap>& stats) { m_publisher = stats; }
    void setSubscriberStats(const QList<QVariantMap>& stats) { m_subscriber = stats; }
    // The subscription's jitter buffers (JanusSubscriber::jitterStatistics), read with its
    // statistics: what each stream lost and had repaired.
    void setSubscriberBuffers(const QList<QVariantMap>& buffers) { m_buffers = buffers; }
    void countPicture(int stream) { ++m_pictures[stream]; }
    // The figures since the last call, from the statistics last collected.
    Figures take(const StreamOfSsrc& streamOf, const FeedOfSsrc& feedOf);
    void clear();

private:
    struct Totals {
        qint64 bytes = 0;
        qint64 packets = 0;
        qint64 lost = 0;
        qint64 repaired = 0;
    };

    QList<QVariantMap> m_publisher;
    QList<QVariantMap> m_subscriber;
    QList<QVariantMap> m_buffers;
    QHash<qint64, Totals> m_outbound; // ssrc -> totals at the last report
    QHash<qint64, Totals> m_inbound;
    QHash<int, int> m_pictures;
};
