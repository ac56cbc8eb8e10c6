#pragma once

#include "cloud/rtc/RtcEngine.h"
#include "cloud/rtc/RtcRoomConnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

class RtcCameraSource;
class RtcFrameEncoder;
class RtcLocalCapture;
class RtcLogFiles;
class RtcQtDeviceManager;
class RtcRemoteAudio;
class RtcRemoteVideo;
class RtcRoomSession;
class RtcScreenShare;

// The engine that runs here: devices and local capture on Qt Multimedia, the room through the
// room relay (RtcRoomSession), remote pictures into the views the caller attaches, the other
// members' sound on the chosen loudspeaker, and log files.
//
// The relay address is $DOLMESK_RTC_RELAY when set, else kDefaultRelay.
//
// Recorded but without effect here (kept for the caller to read back): the codec choice, the
// network preference, the face enhancement, the capture highlight and the audio quality (sound
// always travels as 16 kHz mono).
class LocalRtcEngine : public QObject, public RtcEngine {
    Q_OBJECT
public:
    static constexpr const char* kDefaultRelay = "wss://rtc.dolmesk.com/relay";
    static constexpr int kStatisticsIntervalMs = 2000;
    static constexpr int kLevelSendIntervalMs = 200;
    // A pong later than this makes the quality "down".
    static constexpr int kPongLateMs = 3000;
    // A remote level older than this counts as 0.
    static constexpr int kLevelStaleMs = 1000;

    explicit LocalRtcEngine(QObject* parent = nullptr);
    ~LocalRtcEngine() override;

    static QUrl relayFromEnvironment();
    // Quality code of a round trip (rtc::NetworkQuality).
    static int qualityOfRoundTrip(int rttMs);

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

    // Relay and back-off (the defaults suit a class; tests shorten them).
    void setRelay(const QUrl& relay);
    void setRetryBaseMs(int ms);
    bool isInRoom() const;
    RtcQtDeviceManager* qtDevices() const { return m_devices; }
    RtcLocalCapture* localCapture() const { return m_local; }
    RtcRemoteVideo* remoteVideo() const { return m_remote; }
    RtcRemoteAudio* remoteAudio() const { return m_sound; }
    RtcScreenShare* screenShare() const { return m_screen; }
    RtcLogFiles* logFiles() const { return m_log.get(); }

Q_SIGNALS:
    // A remote picture was drawn.
    void remoteFrameShown(const QString& userId, int streamType, const QImage& picture);

private:
    template <typename Call> void notify(Call call);
    void onEntered(int elapsedMs, const QList<RtcRoomConnection::MemberState>& members, bool again);
    void onConnectionLost(const QStringList& members);
    void onMemberStateChanged(const RtcRoomConnection::MemberState& before,
                              const RtcRoomConnection::MemberState& now);
    void onMemberLeft(const QString& user, int reason);
    void sendAvailability();
    void reportLevels();
    void reportQualityAndStatistics();
    void sendFrame(int stream, const QByteArray& jpeg, const QSize& size, qint64 captureMs);

    std::unique_ptr<RtcLogFiles> m_log;
    RtcCameraSource* m_camera;
    RtcQtDeviceManager* m_devices;
    RtcLocalCapture* m_local;
    RtcRemoteVideo* m_remote;
    RtcRemoteAudio* m_sound;
    RtcScreenShare* m_screen;
    RtcRoomSession* m_session;
    RtcFrameEncoder* m_cameraEncoder;
    RtcFrameEncoder* m_screenEncoder;
    RtcEventListener* m_listener = nullptr;
    QPointer<QObject> m_listenerObject;
    bool m_listenerIsObject = false;
    Settings m_settings;
    QTimer m_levelReport;
    QTimer m_levelSend;
    QTimer m_qualityReport;
    QHash<QString, QPair<int, qint64>> m_remoteLevels; // level, when (ms since 1970)
    QHash<QString, int> m_remoteQuality;
    QHash<int, QPair<qint64, int>> m_sent; // per stream: bytes, frames since the last report
    QSize m_sentSize[3];
    QElapsedTimer m_sentWindow;
};
