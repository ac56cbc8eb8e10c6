#pragma once

#include "cloud/rtc/receive/RtcLayerChoice.h"
#include "cloud/rtc/receive/RtcQueueDelay.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class JanusConnection;
typedef struct _GstElement GstElement;

// Which temporal layers of the cameras (RtcCameraLayers) a subscription asks the room server for:
// every kCheckMs the queueing delay its packets meet (RtcQueueDelay) and what came in go to
// RtcLayerChoice, and a change goes to the server as a
// "configure" of every video stream. The server drops what a stream's layer leaves out; a stream that is not
// a camera sent in layers takes no notice.
class JanusLayerControl : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckMs = 100;
    // A change the server refused is asked for again after this long.
    static constexpr int kRetryMs = 1000;

    // handle: the subscription's handle now (0: none); videoMids: its video streams now.
    JanusLayerControl(JanusConnection* connection, std::function<qint64()> handle,
                      std::function<QStringList()> videoMids, QObject* parent = nullptr);

    // Measures what the webrtcbin receives from now on, and starts choosing. The webrtcbin must go
    // before this object does.
    void watch(GstElement* webrtc);
    // The RTP clock rate of incoming SSRCs.
    void setClockRates(const QHash<quint32, int>& rates);
    // After a negotiation: a stream subscribed now starts with every layer.
    void streamsChanged();
    void stop();

private:
    void check();
    void send();

    JanusConnection* m_connection;
    std::function<qint64()> m_handle;
    std::function<QStringList()> m_videoMids;
    RtcQueueDelay m_queue;
    RtcLayerChoice m_choice;
    int m_sent = RtcLayerChoice::kLevels - 1;
    bool m_watching = false;
    QTimer m_check;
};
