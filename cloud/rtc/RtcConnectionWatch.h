#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

typedef struct _GstElement GstElement;

// Watches one media connection (a webrtcbin) for what its ICE and DTLS transports say, and reports
// the connection lost once:
// - at once when ICE or the connection as a whole (ICE and DTLS) is "failed";
// - when it stays "disconnected" longer than the grace, once it had been connected: ICE often
//   finds its way back by itself after a short gap (a lost packet burst, a network switch), so a
//   short "disconnected" is waited out.
// GStreamer reports the states on its own threads; they are read there and handled on this object's
// thread.
class RtcConnectionWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultGraceMs = 5000;

    explicit RtcConnectionWatch(QObject* parent = nullptr);
    ~RtcConnectionWatch() override;

    // Starts watching (one element per watch; it is kept referenced while watched).
    void watch(GstElement* webrtc);
    void setGraceMs(int ms) { m_grace.setInterval(ms); }
    int graceMs() const { return m_grace.interval(); }
    // The states as webrtcbin names them (GstWebRTCICEConnectionState, GstWebRTCPeerConnectionState).
    void onStates(int iceState, int connectionState);
    bool hasReportedLoss() const { return m_reported; }
    // Disconnected, and waiting out the grace.
    bool isWaiting() const { return m_grace.isActive(); }

Q_SIGNALS:
    void lost(const QString& why);

private:
    void report(const QString& why);

    GstElement* m_webrtc = nullptr;
    QList<unsigned long> m_handlers;
    QTimer m_grace;
    QString m_disconnected;
    bool m_wasConnected = false;
    bool m_reported = false;
};
