/*
 * Turns webrtcbin's state notifications into at most one lost signal. Each notification reads the
 * states where it is raised and passes them through RtcGst::onGui to onStates, which reports a
 * failure at once or starts the grace timer, whose timeout reports as well. After a report further
 * states are ignored, so a watch serves one loss only.
 */
#include "cloud/rtc/RtcConnectionWatch.h"

#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/RtcLogFiles.h"

namespace {

void onNotify(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCICEConnectionState ice = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    GstWebRTCPeerConnectionState connection = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    // Both states are read whichever one changed, because onStates judges them together.
    g_object_get(webrtc, "ice-connection-state", &ice, "connection-state", &connection, nullptr);
    auto* watch = static_cast<RtcConnectionWatch*>(data);
    RtcGst::onGui(watch, [watch, ice, connection] { watch->onStates(int(ice), int(connection)); });
}

} // namespace

RtcConnectionWatch::RtcConnectionWatch(QObject* parent) : QObject(parent) {
    m_grace.setSingleShot(true);
    m_grace.setInterval(kDefaultGraceMs);
    connect(&m_grace, &QTimer::timeout, this,
            [this] { report(QStringLiteral("%1 for %2 ms").arg(m_disconnected).arg(m_grace.interval())); });
}

RtcConnectionWatch::~RtcConnectionWatch() {
    if (m_webrtc) {
        // The handlers carry a bare pointer to this object, so they go before the reference does.
        for (unsigned long handler : m_handlers) {
            g_signal_handler_disconnect(m_webrtc, handler);
        }
        gst_object_unref(m_webrtc);
    }
}

void RtcConnectionWatch::watch(GstElement* webrtc) {
    if (m_webrtc || !webrtc) {
        return;
    }
    m_webrtc = GST_ELEMENT(gst_object_ref(webrtc));
    for (const char* signal : {"notify::ice-connection-state", "notify::connection-state"}) {
        m_handlers.append(g_signal_connect(webrtc, signal, G_CALLBACK(onNotify), this));
    }
}

void RtcConnectionWatch::onStates(int iceState, int connectionState) {
    if (m_reported) {
        return;
    }
    if (iceState == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED) {
        report(QStringLiteral("ICE failed"));
        return;
    }
    if (connectionState == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) {
        report(QStringLiteral("the connection (ICE and DTLS) failed"));
        return;
    }
    const bool iceDown = iceState == GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED;
    const bool connectionDown = connectionState == GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED;
    // The two properties change separately: the connection can still read connected while ICE is
    // already disconnected, and that must not end the wait.
    if (connectionState == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED && !iceDown) {
        m_wasConnected = true;
        if (m_grace.isActive()) {
            RtcLogFiles::info(QStringLiteral("media: connected again after being disconnected"));
        }
        m_grace.stop();
        return;
    }
    // A repeated notification does not restart a running grace: with 5000 ms, a second
    // "disconnected" after 3000 ms leaves 2000 ms. States in between, such as checking, leave the
    // timer running too.
    if ((iceDown || connectionDown) && m_wasConnected && !m_grace.isActive()) {
        m_disconnected = iceDown ? QStringLiteral("ICE disconnected") : QStringLiteral("disconnected");
        RtcLogFiles::warning(QStringLiteral("media: %1; waiting %2 ms for it to come back")
                                 .arg(m_disconnected)
                                 .arg(m_grace.interval()));
        m_grace.start();
    }
}

void RtcConnectionWatch::report(const QString& why) {
    if (m_reported) {
        return;
    }
    // Set before the signal, so that a slot calling back into onStates cannot cause a second
    // report.
    m_reported = true;
    m_grace.stop();
    RtcLogFiles::warning(QStringLiteral("media: connection lost (%1)").arg(why));
    Q_EMIT lost(why);
}
