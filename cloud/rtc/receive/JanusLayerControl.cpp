/*
 * Turns measurements of the incoming packets into requests for fewer or more temporal layers.
 * While the timer runs, check() feeds the queueing delay and the received rates to m_choice, and
 * send() passes a changed layer to the server for the current video mids. m_sent is the layer last
 * handled by send(), which is what decides whether another request is due.
 */
#include "cloud/rtc/receive/JanusLayerControl.h"

#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/signalling/JanusConnection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gst/gst.h>

JanusLayerControl::JanusLayerControl(JanusConnection* connection, std::function<qint64()> handle,
                                     std::function<QStringList()> videoMids, QObject* parent)
    : QObject(parent), m_connection(connection), m_handle(std::move(handle)),
      m_videoMids(std::move(videoMids)) {
    m_check.setInterval(kCheckMs);
    connect(&m_check, &QTimer::timeout, this, &JanusLayerControl::check);
}

void JanusLayerControl::watch(GstElement* webrtc) {
    m_queue.watch(webrtc);
    m_watching = true;
    m_check.start();
}

void JanusLayerControl::setClockRates(const QHash<quint32, int>& rates) {
    m_queue.setClockRates(rates);
}

// Newly subscribed streams already start at the top layer, so a request is needed just when the
// present choice is lower.
void JanusLayerControl::streamsChanged() {
    if (m_choice.layer() != RtcLayerChoice::kLevels - 1) {
        send();
    }
}

void JanusLayerControl::stop() {
    m_check.stop();
}

void JanusLayerControl::check() {
    if (!m_watching || !m_handle()) {
        return;
    }
    const qint64 nowUs = g_get_monotonic_time();
    RtcLayerChoice::Sample sample;
    sample.queueMs = m_queue.queueMs(nowUs);
    m_queue.receivedKbps(nowUs, &sample.videoKbps, &sample.otherKbps);
    const int layer = m_choice.next(nowUs / 1000, sample);
    // Compared with the layer last sent, not the last one chosen, so resetting m_sent is enough to
    // have the same layer requested again.
    if (layer != m_sent) {
        RtcLogFiles::info(QStringLiteral("subscriber: cameras at temporal layer %1 (queueing delay %2 ms, "
                                         "received %3 kbit/s, the link carried %4 kbit/s)")
                              .arg(layer)
                              .arg(sample.queueMs)
                              .arg(sample.videoKbps + sample.otherKbps)
                              .arg(m_choice.capacityKbps()));
        send();
    }
}

void JanusLayerControl::send() {
    const int layer = m_choice.layer();
    QJsonArray streams;
    for (const QString& mid : m_videoMids()) {
        streams.append(QJsonObject{{"mid", mid}, {"temporal", layer}});
    }
    // Set even when there is no stream or handle to send for, which keeps check() from logging and
    // trying again at each tick; streamsChanged() sends a lower layer once streams are there.
    m_sent = layer;
    const qint64 handle = m_handle();
    if (streams.isEmpty() || !handle) {
        return;
    }
    m_connection->message(handle, QJsonObject{{"request", "configure"}, {"streams", streams}}, {}, this,
                          [this](const QJsonObject& reply) {
                              // The -1 set after the pause differs from the chosen layer, so the
                              // next check sends the choice as it is by then.
                              if (JanusConnection::errorOf(reply)) {
                                  // Asked again a while later, not at every check.
                                  QTimer::singleShot(kRetryMs, this, [this] { m_sent = -1; });
                              }
                          });
}
