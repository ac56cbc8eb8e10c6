#pragma once

#include "cloud/rtc/JanusStatistics.h"
#include "cloud/rtc/RtcEngine.h"
#include "cloud/rtc/signalling/JanusRoom.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

class JanusPublisher;
class JanusSubscriber;
class RtcCameraSource;
class RtcLocalCapture;
class RtcLogFiles;
class RtcQtDeviceManager;
class RtcRemoteAudio;
class RtcRemoteVideo;
class RtcScreenShare;
typedef struct _GstElement GstElement;

// The engine over WebRTC and a room server that speaks Janus' VideoRoom API: devices and local
// capture on Qt Multimedia (RtcCameraSource, the microphone of RtcLocalCapture, RtcScreenShare),
// the room and its members through JanusRoom, the own camera, microphone and screen as one
// publisher (JanusPublisher: VP8 or H.264, Opus), every other member's streams through one
// subscription (JanusSubscriber) into the views the caller attaches and onto the chosen
// loudspeaker, voice levels, statistics and network quality from what is measured, and log files.
//
// Settings: the server is $DOLMESK_RTC_SERVER when set, else kDefaultServer; with
// $DOLMESK_RTC_LOOPBACK_ONLY set, media uses 127.0.0.1 alone; $DOLMESK_RTC_STUN and
// $DOLMESK_RTC_TURN name STUN and TURN servers (stun://host:port, turn://user:password@host:port).
//
// Recorded but without effect here (kept for the caller to read back): the network preference,
// the face enhancement, the capture highlight and the audio quality (sound is captured as 16 kHz
// mono).
class JanusRtcEngine : public QObject, public RtcEngine {
    Q_OBJECT
public:
    static constexpr const char* kDefaultServer = "wss://rtc.dolmesk.com/janus";
    static constexpr int kStatisticsIntervalMs = 2000;
    // A pong later than this makes the quality "down".
    static constexpr int kPongLateMs = 3000;
    // A remote level older than this counts as 0.
    static constexpr int kLevelStaleMs = 1000;

    explicit JanusRtcEngine(QObject* parent = nullptr);
    ~JanusRtcEngine() override;

    static QUrl serverFromEnvironment();
    static bool loopbackOnlyFromEnvironment();

    // Stops everything at once and drops the listener (before a deferred deletion).
    void shutDown();

    void setEventListener(RtcEventListener* listener) override;
    void joinRoom(const rtc::RoomParams& params, int scene) override;
    void leaveRoom() override;
    void setCameraEncoding(const rtc::CameraEncoding& encoding) override;
    void setPreferredCodec(int codecType) override;
    void setNetworkPreference(int preference) override;
    void setOutgoingVideoMirrored(bool mirrored) override;
    void setVoiceLevelReportInterval(int intervalMs) override;
    void setFaceEnhancement(const rtc::FaceEnhancement& settings) override;
    void startMicrophoneCapture(int quality) override;
    void stopMicrophoneCapture() override;
    void startCameraCapture(QWidget* preview) override;
    void stopCameraCapture() override;
    void moveOwnVideoTo(QWidget* view) override;
    void setOwnVideoMirrorType(int mirrorType) override;
    void setOwnAudioMuted(bool muted) override;
    void setOwnVideoMuted(bool muted) override;
    void setRemoteVideoBlocked(const QString& userId, int streamType, bool blocked) override;
    void attachRemoteVideo(const QString& userId, int streamType, QWidget* view) override;
    void updateRemoteVideo(const QString& userId, int streamType, QWidget* view) override;
    void detachRemoteVideo(const QString& userId, int streamType) override;
    void setRemoteVideoFitMode(const QString& userId, int streamType, int fillMode) override;
    void setRemoteUserVolume(const QString& userId, int volume) override;
    void setOverallPlaybackVolume(int volume) override;
    QList<rtc::CaptureSource> listCaptureSources(const QSize& thumbnailSize, const QSize& iconSize) override;
    void excludeWindowFromCapture(qint64 windowId) override;
    void chooseCaptureTarget(const rtc::CaptureSource& source, const QRect& region, bool captureCursor,
                             bool highlight) override;
    void startScreenPublishing(QWidget* preview, int streamType,
                               const rtc::ScreenEncoding& encoding) override;
    void stopScreenPublishing() override;
    RtcDeviceManager& devices() override;
    QString logDirectory() const override;

    // What this engine has been told, for reading back.
    struct Settings {
        rtc::CameraEncoding camera;
        rtc::ScreenEncoding screen;
        rtc::FaceEnhancement face;
        int codec = -1;
        int networkPreference = 0;
        int audioQuality = 0;
        int playbackVolume = rtc::kMaxVolume;
        bool encoderMirrored = false;
        bool captureHighlight = false;
        QHash<QString, int> userVolumes;
    };
    const Settings& settings() const { return m_settings; }

    // Server and back-off (the defaults suit a class; tests shorten them).
    void setServer(const QUrl& server);
    void setRetryBaseMs(int ms);
    void setKeepAliveMs(int ms);
    bool isInRoom() const;
    RtcQtDeviceManager* qtDevices() const { return m_devices; }
    RtcLocalCapture* localCapture() const { return m_local; }
    RtcRemoteVideo* remoteVideo() const { return m_remote; }
    RtcRemoteAudio* remoteAudio() const { return m_sound; }
    // How long a member's camera pictures are held before they are shown (ms), and so its voice.
    int cameraHoldMs(const QString& user) const;
    RtcScreenShare* screenShare() const { return m_screen; }
    RtcLogFiles* logFiles() const { return m_log.get(); }
    JanusPublisher* publisher() const;
    JanusSubscriber* subscriber() const;

Q_SIGNALS:
    // A remote picture was drawn.
    void remoteFrameShown(const QString& userId, int streamType, const QImage& picture);

private:
    template <typename Call> void notify(Call call);
    void onEntered(int elapsedMs, const QList<JanusRoom::Member>& members, bool again);
    void onConnectionLost(const QStringList& members);
    void onMemberChanged(const JanusRoom::Member& before, const JanusRoom::Member& now);
    void onMemberLeft(const QString& user, int reason);
    void startMedia();
    void stopMedia();
    void leaveWithMedia(std::function<void()> over = {});
    void clearStatistics();
    void updatePublishing();
    void updateSubscription();
    void onRemotePicture(const QString& feed, const QString& feedMid, const QImage& image, qint64 bytes);
    void onRemoteSound(const QString& feed, const QString& feedMid, const QByteArray& pcm);
    void reportLevels();
    void collectStatistics();
    void prewarm();
    void endPrewarm();

    std::unique_ptr<RtcLogFiles> m_log;
    RtcCameraSource* m_camera;
    RtcQtDeviceManager* m_devices;
    RtcLocalCapture* m_local;
    RtcRemoteVideo* m_remote;
    RtcRemoteAudio* m_sound;
    RtcScreenShare* m_screen;
    JanusRoom* m_room;
    QPointer<JanusPublisher> m_publisher;
    QPointer<JanusSubscriber> m_subscriber;
    RtcEventListener* m_listener = nullptr;
    QPointer<QObject> m_listenerObject;
    bool m_listenerIsObject = false;
    bool m_loopbackOnly = false;
    // Joins asked for so far: a goodbye that ends after a new join reports nothing.
    int m_joins = 0;
    Settings m_settings;
    QTimer m_levelReport;
    QTimer m_statistics;
    QHash<QString, QPair<int, qint64>> m_remoteLevels; // level, when (ms since 1970)
    JanusStatistics m_figures;
    GstElement* m_prewarm = nullptr;
};
