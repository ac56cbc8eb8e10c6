#pragma once

#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/receive/JanusLayerControl.h"
#include "cloud/rtc/receive/RtcDecodeBranch.h"
#include "cloud/rtc/receive/RtcJitterControl.h"
#include "cloud/rtc/receive/RtcPlayout.h"
#include "cloud/rtc/receive/RtcReceiverReports.h"
#include "cloud/rtc/receive/RtcRtxPairs.h"
#include "cloud/rtc/receive/RtcSrtpRollover.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class JanusConnection;

// The other members' media: one subscription with the room server (one WebRTC connection) for
// every stream the engine wants, decoded here: pictures as 32-bit QImages, sound as 16 kHz mono
// (RtcPcm's format), each named by its publisher ("feed") and the publisher's stream ("feed mid").
// The engine says which streams it wants (what it leaves out, a blocked video for example, is not
// received at all). Subscribing, unsubscribing and the server's own updated offers are negotiated
// one at a time; a change that changed nothing is asked for again only a second later. A line the
// server makes inactive (its stream went) is kept receiving, since webrtcbin cannot take an inactive
// line back when the server gives it to another stream.
// Each stream is decoded in a branch of its own (RtcDecodeBranch).
// On a lossy network: every stream asks the server to retransmit what is missing (NACK; for video
// the server's RTX kept in the answer) and its jitter buffer waits for it as long as the measured
// round trip needs (RtcJitterControl); a key frame is asked for only when a picture cannot be
// repaired, at most as often as RtcKeyFrameGate lets a stream, and for a camera in layers only when
// its base layer is damaged (RtcLayerSkip: an upper-layer picture that is damaged is left out);
// sound that is not repaired is rebuilt from the next packet's in-band FEC and concealed where it
// cannot be. Pictures are shown at their capture's pace, held as long as most pictures take to be
// complete as their packets come (RtcPictureLateness, RtcPlayout), so that a picture held for a
// repair does not stand still long enough to be seen as a freeze; a picture's time is its RTP time.
// When the link cannot carry everything and a queue builds up on the way, the cameras are received
// at fewer pictures a second (JanusLayerControl). A live video that shows no picture asks for a key
// frame every second. When nothing comes for kCutOffMs the link is out (cutOffChanged). A stream
// whose packets all fail to decrypt because the server's SRTP counts a rollover the decoder missed is
// set up again with the server's count (RtcSrtpRollover).
class JanusSubscriber : public QObject {
    Q_OBJECT
public:
    // A stream of the subscription as the server lists it (its mid here, and the publisher's).
    struct Stream {
        QString mid;
        QString type;
        QString feed;
        QString feedMid;
        bool active = false;
    };
    // What the server's offer says about the SSRCs it sends: the mid of each, which are video, and
    // their RTP clocks.
    struct OfferSsrcs {
        QHash<qint64, QString> mids;
        QHash<quint32, bool> video;
        QHash<quint32, int> clockRates; // Opus and the video formats have fixed RTP clocks
        QSet<quint32> all;
    };
    struct Wanted {
        QString feed;
        QString feedMid;
        // Its publisher sends it now (a video that is off asks for no key frames).
        bool live = true;
        bool operator==(const Wanted&) const = default;
    };

    static constexpr int kLatencyMs = 200; // until the jitter buffers are measured
    static constexpr int kKeyFrameCheckMs = 250;
    static constexpr int kKeyFrameRepeatMs = 1000;
    static constexpr int kNegotiationTimeoutMs = 10000;
    // No packet for this long on any stream while some are sent: the link is out (ms).
    static constexpr int kCutOffMs = 1000;
    // The receiving side's figures go to the log every this many seconds.
    static constexpr int kFiguresEvery = 10;

    JanusSubscriber(JanusConnection* connection, qint32 room, bool loopbackOnly, QObject* parent = nullptr);
    ~JanusSubscriber() override;

    // Attaches a handle of its own; the first wanted streams are subscribed when it is there.
    void start();
    void setWanted(const QList<Wanted>& streams);
    // Ends the subscription and the pipeline.
    void stop();

    // Statistics of the connection (RtcGst::rtpStats), on this object's thread.
    void collectStats(std::function<void(const QList<QVariantMap>&)> done);
    // The jitter buffers' statistics (RtcJitterControl::statistics).
    QList<QVariantMap> jitterStatistics();
    // The media round trip as the engine measures it elsewhere (-1: unknown).
    void setRoundTripHint(int ms);
    // The publisher whose stream an incoming SSRC carries (empty: none).
    QString feedOfSsrc(qint64 ssrc) const;
    // Read back: the streams subscribed now ("<feed>\n<feed mid>").
    QSet<QString> subscribed() const;
    // The publisher whose stream a mid of this subscription carries now (empty: none).
    QString feedOfMid(const QString& mid) const;
    // Whether the link is out: nothing came for kCutOffMs, though streams this side receives are sent.
    bool cutOff() const;
    // How long the pictures of a publisher's video stream are held now (ms; 0 when not received).
    int pictureHoldMs(const QString& feed, const QString& feedMid) const;

    // Diagnostics (the media benchmarks and tests): called on a streaming thread with every RTP
    // packet handed to a stream's decoding branch (after the jitter buffer and retransmission), with
    // the branch's input pad; a packet it returns false for is left out, as one lost for good. Set
    // before the first stream is received.
    using PacketTap = RtcDecodeBranch::PacketTap;
    void setPacketTap(PacketTap tap) { m_tap = std::move(tap); }

    // The server's list of the subscription's streams, by mid: audio and video streams with a mid.
    static QHash<QString, Stream> readStreams(const QJsonArray& streams);
    // The SSRCs of an offer's lines, with the kinds of `streams` (readStreams) on those lines.
    static OfferSsrcs offerSsrcs(const QString& sdp, const QHash<QString, Stream>& streams);

Q_SIGNALS:
    void picture(const QString& feed, const QString& feedMid, const QImage& image, qint64 bytes);
    void sound(const QString& feed, const QString& feedMid, const QByteArray& pcm);
    // The subscription cannot go on (refused, or its connection failed).
    void failed(const QString& why);
    // The link went out (cutOff()), or came back.
    void cutOffChanged(bool out);

private:
    void onEvent(const QJsonObject& message);
    void takeStreams(const QJsonArray& streams);
    void reconcile();
    void handleOffer(const QString& sdp);
    void answered(const QString& sdp);
    void negotiationDone();
    bool ensurePipeline();
    void onPadAdded(GstPad* pad);
    // captureMs: the picture's capture time on the stream's clock (-1: not known, shown at once).
    void deliverPicture(const QString& mid, const QImage& image, qint64 bytes, qint64 captureMs);
    void showPicture(const QString& mid, const QImage& image, qint64 bytes);
    void deliverSound(const QString& mid, const QByteArray& pcm);
    void requestMissingKeyFrames();
    // Asks the server to ask the streams' senders for a key frame ({"mid", "send": true} each).
    void requestKeyFramesThroughServer(const QJsonArray& streams);
    void spaceKeyFrameRequests();
    static QString key(const QString& feed, const QString& feedMid);
    void requestRetransmissions();
    void logFigures();
    static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    JanusConnection* m_connection;
    qint32 m_room;
    bool m_loopbackOnly;
    qint64 m_handle = 0;
    bool m_attaching = false;
    bool m_joined = false;
    bool m_negotiating = false;
    bool m_stopped = false;
    QList<Wanted> m_wanted;
    QSet<QString> m_live;      // wanted streams that are sent ("<feed>\n<feed mid>")
    QJsonObject m_lastRequest; // the last subscription change asked for
    QTimer m_retry;
    QHash<QString, Stream> m_streams; // by our mid
    QHash<qint64, QString> m_ssrcMid; // from the server's last offer
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    guint m_busWatch = 0;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<RtcDecodeBranch>> m_allBranches; // every one made, until the pipeline goes
    std::map<QString, RtcDecodeBranch*> m_branches;              // the branch of each mid now
    QHash<QString, RtcPlayout*> m_playouts;                      // each video mid's, children of this
    QTimer m_keyFrames;
    QTimer m_negotiationTimeout;
    QTimer m_jitterAdapt;
    int m_adaptations = 0;
    bool m_cutOff = false;
    std::unique_ptr<RtcJitterControl> m_jitter;
    std::unique_ptr<RtcReceiverReports> m_reports;
    std::unique_ptr<RtcRtxPairs> m_rtxPairs;
    std::unique_ptr<RtcSrtpRollover> m_rollover;
    std::unique_ptr<JanusLayerControl> m_layers;
    PacketTap m_tap;
};
