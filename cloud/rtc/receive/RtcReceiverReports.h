#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstBuffer GstBuffer;
typedef struct _GObject GObject;

// The receiver reports a receiving connection sends the room server. The server reads only the first
// report block of a report and counts the whole report to the stream that block is about; it keeps
// a stream's packets for retransmission only after it has measured that stream's round trip from
// such a report. webrtcbin puts the blocks of all the bundled streams into one report, in an order
// of its own (in practice the sound first), so the server would never measure a video stream and
// would answer its NACKs with nothing. Here every report leads with the block of a stream that asks
// for repairs (every video and sound stream), each in turn.
// Reports also pace the feedback: the session sends a NACK or a key frame request at once only if
// no such early packet went out since its last regular report, and otherwise holds it until the
// next regular one. With reports a second or more apart (the bandwidth rule spreads a small budget
// over every stream of the bundle), the requests after the first in a second came too late for
// the jitter buffer and the sender: the pictures froze until a key frame. Regular reports go out
// about every kIntervalMs (0.5 to 1.5 times that) and may use kRtcpFraction of the bandwidth the
// session measures, so that the bandwidth rule spaces them less. Even so a NACK waited up to a
// report interval (the bandwidth rule keeps it near 100 ms), on a nearby link most of the time a
// repair takes: so a jitter buffer's request for a missing packet goes out at once in a packet of
// its own (requestNow), and the session's own NACKs about a stream asked for that way are left
// out of its packets (a packet left with nothing the server reads is not sent at all).
// A key frame request (PLI or FIR) goes out at once in an early packet, and the session makes early
// packets without report blocks; the server finds the stream of such a packet by nothing else and
// drops it, so the sender never heard of the request. An early packet with feedback (a key frame
// request or a NACK) gets the block last reported for the stream the feedback is about (its delay
// since the last sender report brought up to now), and in any report with feedback that stream's
// block leads. Before the first regular report about the stream (the requests of a stream's first
// moments, when its key frame was missed), the block names the stream and reports nothing: no
// loss, no sender report.
// The server also reads only the first NACK of a packet and takes it and any key frame request for
// the stream the packet is placed with, whatever stream they name; the session puts the feedback
// about every stream into one packet. So a packet carries feedback about one stream only, and
// leads with that stream's block: the feedback about each further stream goes out at once in a
// packet of its own (a receiver report with that stream's block, then the feedback).
class RtcReceiverReports {
public:
    static constexpr int kIntervalMs = 100;
    static constexpr double kRtcpFraction = 0.2;

    RtcReceiverReports() = default;
    ~RtcReceiverReports();
    RtcReceiverReports(const RtcReceiverReports&) = delete;
    RtcReceiverReports& operator=(const RtcReceiverReports&) = delete;

    // Reorders the reports of every RTP session the webrtcbin makes from now on.
    void watch(GstElement* webrtc);
    // Sends a NACK for packet seqnum of the repaired stream ssrc of RTP session session at once, in a
    // packet of its own. From any thread; whether it went out.
    bool requestNow(unsigned session, quint32 ssrc, quint16 seqnum);
    // The SSRCs of the streams that ask for repairs (from the offer).
    void setRepairedSsrcs(const QSet<quint32>& repaired);

    // Reorders the report blocks of the RTCP in buffer (writable, its bytes moved as they are): the
    // blocks of repaired streams first, the one at rotation % (their number) leading. Whether the
    // report had such a block.
    // lead, if one of the blocks is about it, leads instead of the one in turn.
    static bool reorder(GstBuffer* buffer, const QSet<quint32>& repaired, unsigned rotation,
                        quint32 lead = 0);
    // The repaired SSRC the first key frame request (PLI or FIR) of the RTCP in buffer is about; 0 for
    // none.
    static quint32 keyFrameRequestSubject(GstBuffer* buffer, const QSet<quint32>& repaired);
    // The repaired SSRCs the feedback (NACK, PLI, FIR) of the RTCP in buffer is about, in order.
    static QList<quint32> feedbackSubjects(GstBuffer* buffer, const QSet<quint32>& repaired);
    // buffer without its feedback about repaired streams other than keep; that feedback is appended
    // to taken, per stream in order, as the stream's SSRC and its packets. Takes buffer.
    static GstBuffer* takeFeedback(GstBuffer* buffer, const QSet<quint32>& repaired, quint32 keep,
                                   QList<std::pair<quint32, QByteArray>>* taken);
    // buffer with block (24 bytes) in its leading receiver report, if that has no block; else buffer.
    // Takes buffer.
    static GstBuffer* withBlock(GstBuffer* buffer, const QByteArray& block);
    // block, its delay since the last sender report grown by elapsedUs (none stays none).
    static QByteArray aged(const QByteArray& block, qint64 elapsedUs);
    // buffer without its NACKs about the streams of about; whether it had any in *removed. Takes
    // buffer.
    static GstBuffer* withoutNacks(GstBuffer* buffer, const QSet<quint32>& about, bool* removed);
    // Whether the RTCP in buffer says nothing the server reads: a receiver report without blocks, at
    // most with descriptions of the sender.
    static bool saysNothing(GstBuffer* buffer);
    // The probe's work on one outgoing RTCP packet (writable); returns the buffer to send. The packets
    // for feedback about further streams are appended to extra (each marked as made here). Where the
    // packet had only NACKs that went out at once already, *drop is set: it is not to be sent.
    GstBuffer* rewrite(GstBuffer* buffer, std::vector<GstBuffer*>* extra, bool* drop = nullptr);
    // Whether buffer is a packet rewrite made for feedback about one stream.
    static bool madeHere(GstBuffer* buffer);

private:
    struct Reported {
        QByteArray block;
        qint64 atUs = 0;
    };
    struct Session {
        GstPad* pad = nullptr;       // its RTCP source on the rtpbin (a reference)
        GObject* internal = nullptr; // the session itself, for its own SSRC (a reference)
    };

    static void onPadAdded(GstElement* rtpbin, GstPad* pad, void* self);
    void remember(GstBuffer* buffer, const QSet<quint32>& repaired);
    // The block to lead a packet with feedback about ssrc: the one last reported, aged to now, or
    // one that names the stream and reports nothing.
    QByteArray blockFor(quint32 ssrc);
    GstBuffer* packetAbout(quint32 subject, quint32 sender, const QByteArray& feedback, GstBuffer* like,
                           const QSet<quint32>& repaired);

    std::mutex m_mutex;
    QSet<quint32> m_repaired;
    QHash<quint32, Reported> m_reported; // the last block reported per repaired SSRC
    std::atomic<unsigned> m_rotation{0};
    QHash<unsigned, Session> m_sessions;
    QSet<quint32> m_askedHere; // the streams whose requests go out at once
};
