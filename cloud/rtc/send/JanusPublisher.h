#pragma once

#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/send/RtcRembWatch.h"
#include "cloud/rtc/send/RtcSendControl.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <atomic>
#include <functional>

class JanusConnection;

// The own media as one publisher of the room: one WebRTC connection to the room server with up to
// three streams, the microphone (Opus), the camera and the screen (VP8, or H.264 when the class asks
// for it), each described to the others by what it is, fed with pictures and sound from the
// engine's capture. A stream is offered from its first use on; one that is off is paused at the
// server and described as off ("camera off"), which the server announces to everyone, so a mute
// is seen by all. One negotiation at a time; a change asked for meanwhile follows it.
// On a lossy network: video is retransmitted when the server asks (NACK/RTX); the sound carries
// Opus' in-band FEC ("useinbandfec=1" offered), made for the loss the server's receiver reports;
// the camera (VP8) is sent in temporal layers (RtcCameraLayers), of which a subscriber can take
// fewer; once a second the camera's bitrate follows what the server and its receiver report
// (RtcSendControl: the REMB, the loss, the round trip) within the camera's range.
class JanusPublisher : public QObject {
    Q_OBJECT
public:
    enum Codec { Vp8, H264 };
    enum Stream { Audio = 0, Camera = 1, Screen = 2 };
    struct Format {
        QSize size;
        int fps = 15;
        int bitrateKbps = 250;
    };
    struct Options {
        Codec codec = Vp8;
        bool loopbackOnly = false;
        Format camera{{480, 270}, 15, 250};
        int cameraMinKbps = 200; // the camera's bitrate goes no lower on a bad network
        Format screen{{1280, 720}, 15, 1200};
        int audioBitrateKbps = 32;
    };
    static constexpr int kAdaptIntervalMs = 1000;

    // The stream descriptions the others read to tell camera from screen.
    static QString descriptionOf(int stream);

    JanusPublisher(JanusConnection* connection, qint64 handle, const Options& options,
                   QObject* parent = nullptr);
    ~JanusPublisher() override;

    // Builds the pipeline; false when GStreamer cannot (logged).
    bool start();
    // Which streams are sent; renegotiated when it changes.
    void setSending(bool audio, bool camera, bool screen);
    bool isSending(int stream) const { return m_want[stream]; }
    bool isPublished() const { return m_published; }

    // Pictures in any 32-bit format, cropped and mirrored as they are to be seen; scaled to the
    // stream's size here. Sound: 16 kHz mono 16-bit (RtcPcm's format).
    void pushCamera(const QImage& picture);
    void pushScreen(const QImage& picture);
    void pushSound(const QByteArray& pcm);

    void setCameraFormat(const Format& format);
    void setScreenFormat(const Format& format);
    // The camera's range: its bitrate adapts between the two.
    void setCameraBitrateRange(int minKbps, int maxKbps);
    // The camera's bitrate now.
    int cameraBitrate() const { return m_cameraKbps; }
    // The loss the sound's FEC is made for now (percent).
    int soundFecLoss() const { return m_soundFecLoss; }
    // Key frame requests from the connection (the server's PLI or FIR) that reached the encoder of
    // a video stream.
    int keyFrameRequestsReceived(int stream) const {
        return m_keyFramesAsked[stream == Screen ? 1 : 0].load();
    }
    // Asks the camera's encoder for a key frame.
    void requestKeyFrame(int stream);

    // Which of the three streams an outgoing SSRC carries (-1: none of ours).
    int streamOfSsrc(qint64 ssrc) const { return m_ssrcStream.value(ssrc, -1); }
    // The connection's statistics (RtcGst::rtpStats), delivered on this object's thread.
    void collectStats(std::function<void(const QList<QVariantMap>&)> done);

Q_SIGNALS:
    // The server took the streams as offered (after each negotiation).
    void negotiated();
    // The connection cannot go on (the pipeline failed, the server refused the streams).
    void failed(const QString& why);

private:
    bool link(int stream);
    void countKeyFrameRequests(int stream);
    void sync();
    void negotiate();
    QString describe(int stream) const;
    QJsonArray descriptions(const QStringList& mids) const;
    void offerCreated(const QString& sdp);
    bool refused(const QJsonObject& reply);
    void onReply(const QJsonObject& reply);
    void finishNegotiation(bool offered);
    void push(int stream, const QImage& picture);
    void applyFormat(int stream);
    void adapt();
    void adapted(const QList<QVariantMap>& stats);
    void setEncoderBitrate(int stream, int kbps);
    GstElement* element(const char* name) const;
    static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    JanusConnection* m_connection;
    qint64 m_handle;
    Options m_options;
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    GstElement* m_sources[3] = {nullptr, nullptr, nullptr};
    GstWebRTCRTPTransceiver* m_transceivers[3] = {nullptr, nullptr, nullptr};
    quint32 m_ssrc[3] = {0, 0, 0};
    quint32 m_layerPlaceholderSsrc = 0; // the camera's never-sent second stream (RtcCameraLayers)
    int m_mline[3] = {-1, -1, -1};
    QString m_mids[3];
    int m_announced[3] = {-1, -1, -1}; // what the server was told: -1 nothing, 0 off, 1 on
    bool m_keyFrameDue[3] = {false, false, false};
    int m_lines = 0;
    guint m_busWatch = 0;
    QSize m_pushedSize[3];
    bool m_want[3] = {false, false, false};
    bool m_negotiating = false;
    bool m_published = false;
    bool m_failed = false;
    QElapsedTimer m_sinceNegotiation;
    QHash<qint64, int> m_ssrcStream;
    RtcSendControl m_control;
    RtcRembWatch m_remb;
    QTimer m_adapt;
    int m_cameraKbps;
    int m_soundFecLoss = 0;
    std::atomic<int> m_keyFramesAsked[2] = {0, 0};
};
