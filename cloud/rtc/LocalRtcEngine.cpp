#include "cloud/rtc/LocalRtcEngine.h"

#include "cloud/rtc/RtcCameraSource.h"
#include "cloud/rtc/RtcFrameEncoder.h"
#include "cloud/rtc/RtcLocalCapture.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcQtDeviceManager.h"
#include "cloud/rtc/RtcRemoteAudio.h"
#include "cloud/rtc/RtcRemoteVideo.h"
#include "cloud/rtc/RtcRoomSession.h"
#include "cloud/rtc/RtcScreenShare.h"

#include <QDateTime>

LocalRtcEngine::LocalRtcEngine(QObject* parent)
    : QObject(parent), m_log(std::make_unique<RtcLogFiles>()), m_camera(new RtcCameraSource(this)),
      m_devices(new RtcQtDeviceManager(m_camera, this)),
      m_local(new RtcLocalCapture(m_camera, m_devices, this)), m_remote(new RtcRemoteVideo(this)),
      m_sound(new RtcRemoteAudio(this)), m_screen(new RtcScreenShare(this)),
      m_session(new RtcRoomSession(this)), m_cameraEncoder(new RtcFrameEncoder(this)),
      m_screenEncoder(new RtcFrameEncoder(this)) {
    RtcLogFiles::info(QStringLiteral("engine: created (Qt %1)").arg(QString::fromLatin1(qVersion())));
    m_session->setRelay(relayFromEnvironment());

    connect(m_session, &RtcRoomSession::entered, this, &LocalRtcEngine::onEntered);
    connect(m_session, &RtcRoomSession::enterFailed, this,
            [this](int result) { notify([&](RtcEventListener* l) { l->roomEntered(result); }); });
    connect(m_session, &RtcRoomSession::connectionLost, this, &LocalRtcEngine::onConnectionLost);
    connect(m_session, &RtcRoomSession::gaveUp, this, [this] {
        m_local->setSending(false);
        m_screen->stop();
        notify([](RtcEventListener* l) {
            l->engineError(rtc::ErrorRelayLost, QStringLiteral("the room relay cannot be reached"), {});
        });
        notify([](RtcEventListener* l) { l->roomLeft(rtc::LeftConnectionLost); });
    });
    connect(m_session, &RtcRoomSession::kicked, this, [this] {
        m_local->setSending(false);
        notify([](RtcEventListener* l) { l->roomLeft(rtc::LeftDropped); });
    });

    RtcRoomConnection* room = m_session->connection();
    connect(room, &RtcRoomConnection::memberJoined, this, [this](const QString& user) {
        notify([&](RtcEventListener* l) { l->remoteUserEntered(user); });
    });
    connect(room, &RtcRoomConnection::memberLeft, this, &LocalRtcEngine::onMemberLeft);
    connect(room, &RtcRoomConnection::memberStateChanged, this, &LocalRtcEngine::onMemberStateChanged);
    connect(room, &RtcRoomConnection::memberLevel, this, [this](const QString& user, int level) {
        m_remoteLevels.insert(user, {level, QDateTime::currentMSecsSinceEpoch()});
    });
    connect(room, &RtcRoomConnection::memberQuality, this,
            [this](const QString& user, int quality) { m_remoteQuality.insert(user, quality); });
    connect(room, &RtcRoomConnection::frameReceived, m_remote, &RtcRemoteVideo::handleFrame);
    connect(room, &RtcRoomConnection::soundReceived, m_sound,
            qOverload<const RtcRelayProtocol::Sound&>(&RtcRemoteAudio::handleSound));

    m_sound->setOutputDevice(m_devices->currentAudioOutput());
    m_sound->setDeviceVolume(m_devices->currentDeviceLevel(rtc::Speaker));
    connect(m_devices, &RtcQtDeviceManager::currentDeviceChanged, this, [this](int type) {
        if (type == rtc::Speaker) {
            m_sound->setOutputDevice(m_devices->currentAudioOutput());
        }
    });
    connect(m_devices, &RtcQtDeviceManager::deviceLevelChanged, this, [this](int type, int volume) {
        if (type == rtc::Speaker) {
            m_sound->setDeviceVolume(volume);
        }
    });
    connect(m_local, &RtcLocalCapture::soundCaptured, this, [this](const QByteArray& pcm, qint64 at) {
        if (m_session->isInRoom()) {
            m_session->connection()->sendSound(at, pcm);
        }
    });

    connect(m_remote, &RtcRemoteVideo::firstFrame, this,
            [this](const QString& user, int stream, int w, int h) {
                notify([&](RtcEventListener* l) { l->firstVideoFrame(user, stream, w, h); });
            });
    connect(m_remote, &RtcRemoteVideo::frameShown, this, &LocalRtcEngine::remoteFrameShown);
    connect(m_local, &RtcLocalCapture::availabilityChanged, this, &LocalRtcEngine::sendAvailability);
    connect(m_local, &RtcLocalCapture::pictureToSend, m_cameraEncoder,
            [this](const QImage& picture, qint64 at) { m_cameraEncoder->encode(picture, at); });
    connect(m_cameraEncoder, &RtcFrameEncoder::encoded, this,
            [this](const QByteArray& jpeg, const QSize& size, qint64 at) {
                if (m_local->videoAvailable()) {
                    sendFrame(rtc::CameraStream, jpeg, size, at);
                }
            });
    connect(m_screen, &RtcScreenShare::pictureGrabbed, m_screenEncoder,
            [this](const QImage& picture, qint64 at) { m_screenEncoder->encode(picture, at); });
    connect(m_screenEncoder, &RtcFrameEncoder::encoded, this,
            [this](const QByteArray& jpeg, const QSize& size, qint64 at) {
                if (m_screen->isRunning()) {
                    sendFrame(rtc::ScreenStream, jpeg, size, at);
                }
            });

    connect(&m_levelReport, &QTimer::timeout, this, &LocalRtcEngine::reportLevels);
    m_levelSend.setInterval(kLevelSendIntervalMs);
    connect(&m_levelSend, &QTimer::timeout, this, [this] {
        if (m_session->isInRoom() && m_local->audioAvailable()) {
            m_session->connection()->sendLevel(m_local->level(kLevelSendIntervalMs));
        }
    });
    m_levelSend.start();
    m_qualityReport.setInterval(kStatisticsIntervalMs);
    connect(&m_qualityReport, &QTimer::timeout, this, &LocalRtcEngine::reportQualityAndStatistics);
    m_qualityReport.start();
    m_sentWindow.start();
}

LocalRtcEngine::~LocalRtcEngine() {
    shutDown();
    RtcLogFiles::info(QStringLiteral("engine: destroyed"));
}

void LocalRtcEngine::shutDown() {
    m_listener = nullptr;
    m_listenerObject = nullptr;
    m_listenerIsObject = false;
    m_levelReport.stop();
    m_levelSend.stop();
    m_qualityReport.stop();
    m_session->leave();
    m_sound->forgetAll();
    m_screen->stop();
    m_local->stopCamera();
    m_local->stopMicrophone();
    m_devices->stopCameraCheck();
    m_devices->stopMicrophoneCheck();
    m_devices->stopSpeakerCheck();
}

QUrl LocalRtcEngine::relayFromEnvironment() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_RTC_RELAY");
    return QUrl(fromEnv.isEmpty() ? QString::fromLatin1(kDefaultRelay) : fromEnv);
}

int LocalRtcEngine::qualityOfRoundTrip(int rttMs) {
    if (rttMs < 0) {
        return rtc::QualityUnknown;
    }
    if (rttMs < 50) {
        return rtc::QualityExcellent;
    }
    if (rttMs < 100) {
        return rtc::QualityGood;
    }
    if (rttMs < 200) {
        return rtc::QualityPoor;
    }
    return rttMs < 400 ? rtc::QualityBad : rtc::QualityVeryBad;
}

template <typename Call> void LocalRtcEngine::notify(Call call) {
    if (!m_listener || (m_listenerIsObject && !m_listenerObject)) {
        return;
    }
    call(m_listener);
}

void LocalRtcEngine::setEventListener(RtcEventListener* listener) {
    m_listener = listener;
    m_listenerObject = dynamic_cast<QObject*>(listener);
    m_listenerIsObject = m_listenerObject != nullptr;
}

void LocalRtcEngine::setRelay(const QUrl& relay) {
    m_session->setRelay(relay);
}

void LocalRtcEngine::setRetryBaseMs(int ms) {
    m_session->setRetryBaseMs(ms);
}

bool LocalRtcEngine::isInRoom() const {
    return m_session->isInRoom();
}

void LocalRtcEngine::joinRoom(const rtc::RoomParams& params, int scene) {
    RtcLogFiles::info(QStringLiteral("engine: join app %1 room %2 user %3 scene %4")
                          .arg(params.appId)
                          .arg(params.roomId)
                          .arg(params.userId)
                          .arg(scene));
    if (!RtcRelayProtocol::isValidUserId(params.userId) || params.userSig.isEmpty()) {
        RtcLogFiles::warning(QStringLiteral("engine: join without a valid user id or signature"));
        QTimer::singleShot(
            0, this, [this] { notify([](RtcEventListener* l) { l->roomEntered(rtc::EnterBadParams); }); });
        return;
    }
    if (m_session->isBusy()) {
        RtcLogFiles::warning(QStringLiteral("engine: join while entering or in a room; left first"));
        m_session->leave();
    }
    m_session->join(params);
}

void LocalRtcEngine::leaveRoom() {
    RtcLogFiles::info(QStringLiteral("engine: leave"));
    const bool wasBusy = m_session->isBusy() || m_session->isInRoom();
    m_session->leave();
    m_local->setSending(false);
    m_screen->stop();
    m_sound->forgetAll();
    m_remoteLevels.clear();
    m_remoteQuality.clear();
    if (wasBusy) {
        QTimer::singleShot(0, this,
                           [this] { notify([](RtcEventListener* l) { l->roomLeft(rtc::LeftNormally); }); });
    }
}

void LocalRtcEngine::onEntered(int elapsedMs, const QList<RtcRoomConnection::MemberState>& members,
                               bool again) {
    RtcLogFiles::info(
        QStringLiteral("engine: %1 the room in %2 ms").arg(again ? "re-entered" : "entered").arg(elapsedMs));
    m_local->setSending(true);
    sendAvailability();
    for (const auto& [user, stream] : m_remote->blockedStreams()) {
        m_session->connection()->sendBlock(user, stream, true);
    }
    if (!again) {
        notify([&](RtcEventListener* l) { l->roomEntered(elapsedMs); });
    }
    for (const RtcRoomConnection::MemberState& member : members) {
        notify([&](RtcEventListener* l) { l->remoteUserEntered(member.user); });
        onMemberStateChanged(RtcRoomConnection::MemberState{member.user}, member);
    }
}

void LocalRtcEngine::onConnectionLost(const QStringList& members) {
    m_local->setSending(false);
    notify([](RtcEventListener* l) {
        l->engineWarning(rtc::WarningRelayReconnecting, QStringLiteral("the room relay connection was lost"),
                         {});
    });
    notify([](RtcEventListener* l) { l->networkQuality({QString(), rtc::QualityDown, -1}, {}); });
    // The members are out of reach; they are reported again when the room is re-entered.
    for (const QString& user : members) {
        onMemberLeft(user, rtc::LeftDropped);
    }
}

void LocalRtcEngine::onMemberLeft(const QString& user, int reason) {
    m_remote->forgetUser(user);
    m_sound->forgetUser(user);
    m_remoteLevels.remove(user);
    m_remoteQuality.remove(user);
    notify([&](RtcEventListener* l) { l->remoteUserLeft(user, reason); });
}

void LocalRtcEngine::onMemberStateChanged(const RtcRoomConnection::MemberState& before,
                                          const RtcRoomConnection::MemberState& now) {
    if (before.video != now.video) {
        m_remote->resetStream(now.user, rtc::CameraStream);
        notify([&](RtcEventListener* l) { l->userCameraAvailable(now.user, now.video); });
    }
    if (before.audio != now.audio) {
        if (!now.audio) {
            m_sound->forgetUser(now.user);
        }
        notify([&](RtcEventListener* l) { l->userMicrophoneAvailable(now.user, now.audio); });
    }
    if (before.sub != now.sub) {
        m_remote->resetStream(now.user, rtc::ScreenStream);
        notify([&](RtcEventListener* l) { l->userScreenAvailable(now.user, now.sub); });
    }
}

void LocalRtcEngine::sendAvailability() {
    if (m_session->isInRoom()) {
        m_session->connection()->sendAvailability(m_local->videoAvailable(), m_local->audioAvailable(),
                                                  m_screen->isRunning());
    }
}

void LocalRtcEngine::sendFrame(int stream, const QByteArray& jpeg, const QSize& size, qint64 captureMs) {
    if (m_session->isInRoom() && m_session->connection()->sendFrame(stream, size, captureMs, jpeg)) {
        auto& sent = m_sent[stream];
        sent.first += jpeg.size();
        sent.second += 1;
        m_sentSize[stream] = size;
    }
}

void LocalRtcEngine::reportLevels() {
    QList<rtc::VoiceLevel> levels;
    const int own = m_local->level(m_levelReport.interval());
    levels.append({QString(), own});
    int total = own;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_session->isInRoom()) {
        for (const auto& member : m_session->connection()->members()) {
            if (!member.audio) {
                continue;
            }
            const auto level = m_remoteLevels.value(member.user, {0, 0});
            const int volume = now - level.second <= kLevelStaleMs ? level.first : 0;
            levels.append({member.user, volume});
            total = qMax(total, volume);
        }
    }
    notify([&](RtcEventListener* l) { l->voiceLevels(levels, total); });
}

void LocalRtcEngine::reportQualityAndStatistics() {
    const double seconds = qMax<qint64>(1, m_sentWindow.restart()) / 1000.0;
    if (!m_session->isInRoom()) {
        m_sent.clear();
        if (m_session->isReconnecting()) {
            notify([](RtcEventListener* l) { l->networkQuality({QString(), rtc::QualityDown, -1}, {}); });
        }
        return;
    }
    RtcRoomConnection* room = m_session->connection();
    const int rtt = room->lastRoundTripMs();
    const int quality =
        room->msSinceLastPong() > kPongLateMs ? int(rtc::QualityDown) : qualityOfRoundTrip(rtt);
    room->sendQuality(quality);
    QList<rtc::QualityInfo> remote;
    for (auto it = m_remoteQuality.cbegin(); it != m_remoteQuality.cend(); ++it) {
        remote.append({it.key(), it.value(), -1});
    }
    notify([&](RtcEventListener* l) { l->networkQuality({QString(), quality, rtt}, remote); });

    rtc::Statistics stats;
    stats.rttMs = rtt;
    for (auto it = m_sent.cbegin(); it != m_sent.cend(); ++it) {
        rtc::StreamStatistics s;
        s.streamType = it.key();
        s.width = m_sentSize[it.key()].width();
        s.height = m_sentSize[it.key()].height();
        s.frameRate = int(it.value().second / seconds + 0.5);
        s.videoBitrateKbps = int(it.value().first * 8 / 1000 / seconds + 0.5);
        stats.local.append(s);
    }
    m_sent.clear();
    stats.remote = m_remote->takeStatistics();
    notify([&](RtcEventListener* l) { l->statistics(stats); });
}

void LocalRtcEngine::setCameraEncoding(const rtc::CameraEncoding& encoding) {
    m_settings.camera = encoding;
    m_local->setEncoding(encoding);
    m_cameraEncoder->setTarget(rtc::sizeOfResolution(encoding.resolution), encoding.bitrateKbps,
                               qBound(1, encoding.fps, 30));
    RtcLogFiles::info(QStringLiteral("engine: camera encoding %1, %2 kbps, %3 fps")
                          .arg(encoding.resolution)
                          .arg(encoding.bitrateKbps)
                          .arg(encoding.fps));
}

void LocalRtcEngine::setPreferredCodec(int codecType) {
    m_settings.codec = codecType;
    RtcLogFiles::info(QStringLiteral("engine: codec choice %1 (pictures are JPEG here)").arg(codecType));
}

void LocalRtcEngine::setNetworkPreference(int preference) {
    m_settings.networkPreference = preference;
}

void LocalRtcEngine::setOutgoingVideoMirrored(bool mirrored) {
    m_settings.encoderMirrored = mirrored;
    m_local->setEncoderMirrored(mirrored);
}

void LocalRtcEngine::setVoiceLevelReportInterval(int intervalMs) {
    if (intervalMs <= 0) {
        m_levelReport.stop();
        return;
    }
    m_levelReport.start(qMax(100, intervalMs));
}

void LocalRtcEngine::setFaceEnhancement(const rtc::FaceEnhancement& settings) {
    m_settings.face = settings;
}

void LocalRtcEngine::startMicrophoneCapture(int quality) {
    m_settings.audioQuality = quality;
    m_local->startMicrophone(quality);
}

void LocalRtcEngine::stopMicrophoneCapture() {
    m_local->stopMicrophone();
}

void LocalRtcEngine::startCameraCapture(QWidget* preview) {
    m_local->startCamera(preview);
}

void LocalRtcEngine::stopCameraCapture() {
    m_local->stopCamera();
}

void LocalRtcEngine::moveOwnVideoTo(QWidget* view) {
    m_local->moveViewTo(view);
}

void LocalRtcEngine::setOwnVideoMirrorType(int mirrorType) {
    m_local->setMirrorType(mirrorType);
}

void LocalRtcEngine::setOwnAudioMuted(bool muted) {
    m_local->setAudioMuted(muted);
}

void LocalRtcEngine::setOwnVideoMuted(bool muted) {
    m_local->setVideoMuted(muted);
}

void LocalRtcEngine::setRemoteVideoBlocked(const QString& userId, int streamType, bool blocked) {
    if (m_remote->setBlocked(userId, streamType, blocked) && m_session->isInRoom()) {
        m_session->connection()->sendBlock(userId, streamType, blocked);
    }
}

void LocalRtcEngine::attachRemoteVideo(const QString& userId, int streamType, QWidget* view) {
    m_remote->attach(userId, streamType, view);
}

void LocalRtcEngine::updateRemoteVideo(const QString& userId, int streamType, QWidget* view) {
    m_remote->attach(userId, streamType, view);
}

void LocalRtcEngine::detachRemoteVideo(const QString& userId, int streamType) {
    m_remote->detach(userId, streamType);
}

void LocalRtcEngine::setRemoteVideoFitMode(const QString& userId, int streamType, int fillMode) {
    m_remote->setFillMode(userId, streamType, fillMode);
}

void LocalRtcEngine::setRemoteUserVolume(const QString& userId, int volume) {
    m_settings.userVolumes.insert(userId, qBound(rtc::kMinVolume, volume, rtc::kMaxVolume));
    m_sound->setUserVolume(userId, m_settings.userVolumes.value(userId));
}

void LocalRtcEngine::setOverallPlaybackVolume(int volume) {
    m_settings.playbackVolume = qBound(rtc::kMinVolume, volume, rtc::kMaxVolume);
    m_sound->setOverallVolume(m_settings.playbackVolume);
}

QList<rtc::CaptureSource> LocalRtcEngine::listCaptureSources(const QSize& thumbnailSize,
                                                             const QSize& iconSize) {
    return m_screen->sources(thumbnailSize, iconSize);
}

void LocalRtcEngine::excludeWindowFromCapture(qint64 windowId) {
    m_screen->exclude(windowId);
}

void LocalRtcEngine::chooseCaptureTarget(const rtc::CaptureSource& source, const QRect& region,
                                         bool captureCursor, bool highlight) {
    m_settings.captureHighlight = highlight;
    m_screen->chooseTarget(source, region, captureCursor, highlight);
}

void LocalRtcEngine::startScreenPublishing(QWidget* preview, int streamType,
                                           const rtc::ScreenEncoding& encoding) {
    if (streamType != rtc::ScreenStream) {
        RtcLogFiles::warning(
            QStringLiteral("engine: screen published on stream %1; sent as the sub stream").arg(streamType));
    }
    m_settings.screen = encoding;
    m_screenEncoder->setTarget(rtc::sizeOfResolution(encoding.resolution), encoding.bitrateKbps,
                               qBound(1, encoding.fps, 30));
    m_screen->start(preview, encoding);
    sendAvailability();
}

void LocalRtcEngine::stopScreenPublishing() {
    m_screen->stop();
    sendAvailability();
}

RtcDeviceManager& LocalRtcEngine::devices() {
    return *m_devices;
}

QString LocalRtcEngine::logDirectory() const {
    return m_log->directory();
}
