/*
 * Runs one member's part in a video room: it joins and leaves, sends the local sound, camera and
 * screen, receives the others' streams and reports to a single listener. Room events start and
 * stop the media: entering creates the subscriber, while the publisher waits for something to
 * send. Local switches lead to updatePublishing(), and changes of members or blocking lead to
 * updateSubscription(), both of which recompute the full state. Two timers report voice levels and
 * statistics.
 */
#include "cloud/rtc/JanusRtcEngine.h"

#include "cloud/rtc/RtcGst.h"
#include "cloud/rtc/RtcLogFiles.h"
#include "cloud/rtc/RtcQuality.h"
#include "cloud/rtc/devices/RtcAudioLevelMeter.h"
#include "cloud/rtc/devices/RtcCameraSource.h"
#include "cloud/rtc/devices/RtcLocalCapture.h"
#include "cloud/rtc/devices/RtcQtDeviceManager.h"
#include "cloud/rtc/devices/RtcScreenShare.h"
#include "cloud/rtc/receive/JanusSubscriber.h"
#include "cloud/rtc/receive/RtcRemoteAudio.h"
#include "cloud/rtc/receive/RtcRemoteVideo.h"
#include "cloud/rtc/send/JanusPublisher.h"
#include "cloud/rtc/signalling/JanusConnection.h"

#include <QDateTime>
#include <QtEndian>
#include <cmath>

namespace {

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Whatever is not Screen counts as camera, so callers must sort out Microphone streams first, as
// wantedStreams() and onRemotePicture() do.
int streamTypeOf(int kind) {
    return kind == JanusRoom::Screen ? rtc::ScreenStream : rtc::CameraStream;
}

// Accepts 1 to 128 UTF-16 units without control characters, so "a\nb" is refused. A character
// outside the basic plane counts as two units.
bool isValidUserId(const QString& user) {
    if (user.isEmpty() || user.size() > 128) {
        return false;
    }
    return std::none_of(user.begin(), user.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

int peakLevel(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / 2;
    int peak = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        // The sample is widened to int before abs(), since 32768 does not fit in 16 bits: a sample
        // of -32768 gives a peak of 32768 and thus a ratio of exactly 1.0. An odd last byte is
        // left out by the halved size, and an empty buffer gives peak 0.
        peak = qMax(peak, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + 2 * i))));
    }
    return RtcAudioLevelMeter::levelOfPeak(peak / 32768.0);
}

} // namespace

JanusRtcEngine::JanusRtcEngine(QObject* parent)
    : QObject(parent), m_log(std::make_unique<RtcLogFiles>()), m_camera(new RtcCameraSource(this)),
      m_devices(new RtcQtDeviceManager(m_camera, this)),
      m_local(new RtcLocalCapture(m_camera, m_devices, this)), m_remote(new RtcRemoteVideo(this)),
      m_sound(new RtcRemoteAudio(this)), m_screen(new RtcScreenShare(this)), m_room(new JanusRoom(this)),
      m_loopbackOnly(loopbackOnlyFromEnvironment()) {
    RtcLogFiles::info(QStringLiteral("engine: created (Qt %1, WebRTC%2)")
                          .arg(QString::fromLatin1(qVersion()),
                               m_loopbackOnly ? QStringLiteral(", loopback only") : QString()));
    m_room->setServer(serverFromEnvironment());

    connect(m_room, &JanusRoom::entered, this, &JanusRtcEngine::onEntered);
    // The listener hears of success and failure through the same call: roomEntered() carries the
    // elapsed milliseconds from onEntered(), or the failure result from here.
    connect(m_room, &JanusRoom::enterFailed, this,
            [this](int result) { notify([&](RtcEventListener* l) { l->roomEntered(result); }); });
    connect(m_room, &JanusRoom::connectionLost, this, &JanusRtcEngine::onConnectionLost);
    // The final end of a lost connection. The screen is stopped too, because no re-entry will
    // follow that could go on sending it, and the listener gets the error before it is told that
    // the room was left.
    connect(m_room, &JanusRoom::gaveUp, this, [this] {
        stopMedia();
        m_screen->stop();
        notify([](RtcEventListener* l) {
            l->engineError(rtc::ErrorRoomLost, QStringLiteral("the room server cannot be reached"), {});
        });
        notify([](RtcEventListener* l) { l->roomLeft(rtc::LeftConnectionLost); });
    });
    connect(m_room, &JanusRoom::kicked, this, [this] {
        stopMedia();
        notify([](RtcEventListener* l) { l->roomLeft(rtc::LeftDropped); });
    });
    connect(m_room, &JanusRoom::memberJoined, this, [this](const QString& user) {
        notify([&](RtcEventListener* l) { l->remoteUserEntered(user); });
    });
    connect(m_room, &JanusRoom::memberLeft, this, &JanusRtcEngine::onMemberLeft);
    connect(m_room, &JanusRoom::memberChanged, this, &JanusRtcEngine::onMemberChanged);
    connect(m_room, &JanusRoom::mediaEvent, this, [this](const QString& kind, const QJsonObject& message) {
        // A hang-up matters only while there is a publisher; the room is then restarted as a whole
        // instead of mending the one connection.
        if (kind == QLatin1String("hangup") && m_publisher) {
            m_room->restart(QStringLiteral("the sending connection hung up (%1)")
                                .arg(message.value(QLatin1String("reason")).toString()));
        } else if (kind == QLatin1String("webrtcup") || kind == QLatin1String("slowlink")) {
            RtcLogFiles::info(QStringLiteral("engine: own connection: %1").arg(kind));
        }
    });

    // The signals connected below tell only of later changes, so the speaker and its volume as
    // they are now are handed over once by hand.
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
    connect(m_local, &RtcLocalCapture::soundCaptured, this, [this](const QByteArray& pcm, qint64) {
        if (m_publisher) {
            m_publisher->pushSound(pcm);
        }
    });
    connect(m_local, &RtcLocalCapture::pictureToSend, this, [this](const QImage& picture, qint64) {
        // Pictures may still arrive while the camera is muted or the publisher is missing. Only
        // those really pushed are counted, as the reported frame rate is made from this count.
        if (m_publisher && m_local->videoAvailable()) {
            m_publisher->pushCamera(picture);
            m_figures.countPicture(JanusPublisher::Camera);
        }
    });
    connect(m_screen, &RtcScreenShare::pictureGrabbed, this, [this](const QImage& picture, qint64) {
        if (m_publisher && m_screen->isRunning()) {
            m_publisher->pushScreen(picture);
            m_figures.countPicture(JanusPublisher::Screen);
        }
    });
    connect(m_local, &RtcLocalCapture::availabilityChanged, this, &JanusRtcEngine::updatePublishing);
    connect(m_remote, &RtcRemoteVideo::firstFrame, this,
            [this](const QString& user, int stream, int w, int h) {
                notify([&](RtcEventListener* l) { l->firstVideoFrame(user, stream, w, h); });
            });
    connect(m_remote, &RtcRemoteVideo::frameShown, this, &JanusRtcEngine::remoteFrameShown);

    connect(&m_levelReport, &QTimer::timeout, this, &JanusRtcEngine::reportLevels);
    m_statistics.setInterval(kStatisticsIntervalMs);
    connect(&m_statistics, &QTimer::timeout, this, &JanusRtcEngine::collectStatistics);
    // Runs for the engine's whole life, in a room or not; collectStatistics() itself returns early
    // outside a room.
    m_statistics.start();
    prewarm();
}

JanusRtcEngine::~JanusRtcEngine() {
    shutDown();
    endPrewarm();
    RtcGst::releaseFreedMemory();
    RtcLogFiles::info(QStringLiteral("engine: destroyed"));
}

// The listener is dropped first, so that nothing below can report to an object that may be going
// away itself. The timers stop before the media they read from is handed off.
void JanusRtcEngine::shutDown() {
    m_listener = nullptr;
    m_listenerObject = nullptr;
    m_listenerIsObject = false;
    m_levelReport.stop();
    m_statistics.stop();
    leaveWithMedia();
    m_sound->forgetAll();
    m_screen->stop();
    m_local->stopCamera();
    m_local->stopMicrophone();
    m_devices->stopCameraCheck();
    m_devices->stopMicrophoneCheck();
    m_devices->stopSpeakerCheck();
}

QUrl JanusRtcEngine::serverFromEnvironment() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_RTC_SERVER");
    return QUrl(fromEnv.isEmpty() ? QString::fromLatin1(kDefaultServer) : fromEnv);
}

bool JanusRtcEngine::loopbackOnlyFromEnvironment() {
    // Any non-empty value switches it on, even "0"; only an unset or empty variable leaves it off.
    return !qEnvironmentVariableIsEmpty("DOLMESK_RTC_LOOPBACK_ONLY");
}

// The first offer of a process takes the longest (plugins, the DTLS certificate): made once here, so
// that the class's first negotiation does not wait for it.
void JanusRtcEngine::prewarm() {
    if (!RtcGst::initialise()) {
        return;
    }
    m_prewarm = gst_pipeline_new("prewarm");
    GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
    gst_bin_add(GST_BIN(m_prewarm), webrtc);
    // READY suffices for making an offer, as no media has to flow through this pipeline.
    gst_element_set_state(m_prewarm, GST_STATE_READY);
    GstCaps* caps =
        gst_caps_from_string("application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000");
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    // Gives the offer a video section to describe. The signal returns a reference of its own,
    // which has to be released below.
    g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, caps,
                          &transceiver);
    gst_caps_unref(caps);
    if (transceiver) {
        gst_object_unref(transceiver);
    }
    // The promise may be answered on a thread of webrtcbin. Taking the pipeline down from there
    // would make that thread wait for itself, so the end is passed on through onGui().
    GstPromise* promise =
        RtcGst::makePromise([this](GstPromise*) { RtcGst::onGui(this, [this] { endPrewarm(); }); });
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
    gst_promise_unref(promise);
}

void JanusRtcEngine::endPrewarm() {
    // Reached from the promise as well as from the destructor. The exchange empties the member
    // first, so whichever comes second finds nothing to release.
    if (GstElement* pipeline = std::exchange(m_prewarm, nullptr)) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
}

template <typename Call> void JanusRtcEngine::notify(Call call) {
    // m_listenerIsObject tells a listener that was never a QObject from one that was and has since
    // been deleted; the latter is skipped. A listener that is no QObject cannot be watched this
    // way and must be taken off with setEventListener(nullptr) before it is destroyed.
    if (!m_listener || (m_listenerIsObject && !m_listenerObject)) {
        return;
    }
    call(m_listener);
}

void JanusRtcEngine::setEventListener(RtcEventListener* listener) {
    m_listener = listener;
    m_listenerObject = dynamic_cast<QObject*>(listener);
    m_listenerIsObject = m_listenerObject != nullptr;
}

void JanusRtcEngine::setServer(const QUrl& server) {
    m_room->setServer(server);
}

void JanusRtcEngine::setRetryBaseMs(int ms) {
    m_room->setRetryBaseMs(ms);
}

void JanusRtcEngine::setKeepAliveMs(int ms) {
    m_room->setKeepAliveMs(ms);
}

JanusPublisher* JanusRtcEngine::publisher() const {
    return m_publisher;
}

JanusSubscriber* JanusRtcEngine::subscriber() const {
    return m_subscriber;
}

bool JanusRtcEngine::isInRoom() const {
    return m_room->isInRoom();
}

void JanusRtcEngine::joinRoom(const rtc::RoomParams& params, int scene) {
    RtcLogFiles::info(QStringLiteral("engine: join app %1 room %2 user %3 scene %4")
                          .arg(params.appId)
                          .arg(params.roomId)
                          .arg(params.userId)
                          .arg(scene));
    // Counted even when the join is refused below, so that the end of an earlier leave can tell
    // that it is out of date.
    ++m_joins;
    if (!isValidUserId(params.userId) || params.userSig.isEmpty()) {
        RtcLogFiles::warning(QStringLiteral("engine: join without a valid user id or signature"));
        // A refused join still ends the room that was active: the caller meant to be elsewhere,
        // and staying would leave media running in the old room.
        if (m_room->isBusy()) {
            leaveWithMedia();
        }
        m_room->refuse(rtc::EnterBadParams);
        return;
    }
    if (m_room->isBusy()) {
        RtcLogFiles::warning(QStringLiteral("engine: join while entering or in a room; left first"));
        leaveWithMedia();
    }
    m_room->join(params);
}

void JanusRtcEngine::leaveRoom() {
    RtcLogFiles::info(QStringLiteral("engine: leave"));
    // Asked before leaveWithMedia(), which changes the room's state. Leaving when there is no room
    // to leave therefore brings no roomLeft().
    const bool wasBusy = m_room->isBusy() || m_room->isInRoom();
    // Left once the server has heard it: a listener that ends the process then leaves no member
    // behind that the others see drop.
    std::function<void()> over;
    if (wasBusy) {
        // Runs later, perhaps after the engine is gone or has joined again. With m_joins at 3 when
        // leaving, a new join makes it 4, and the late end of the old room stays silent instead of
        // looking like the end of the new one.
        over = [engine = QPointer<JanusRtcEngine>(this), joins = m_joins] {
            if (engine && engine->m_joins == joins) {
                engine->notify([](RtcEventListener* l) { l->roomLeft(rtc::LeftNormally); });
            }
        };
    }
    leaveWithMedia(std::move(over));
    m_screen->stop();
    m_sound->forgetAll();
    m_remoteLevels.clear();
}

void JanusRtcEngine::onEntered(int elapsedMs, const QList<JanusRoom::Member>& members, bool again) {
    RtcLogFiles::info(
        QStringLiteral("engine: %1 the room in %2 ms").arg(again ? "re-entered" : "entered").arg(elapsedMs));
    // The subscriber must exist before the members are walked, because onMemberChanged() hands the
    // wanted streams to it.
    startMedia();
    if (!again) {
        notify([&](RtcEventListener* l) { l->roomEntered(elapsedMs); });
    }
    for (const JanusRoom::Member& member : members) {
        notify([&](RtcEventListener* l) { l->remoteUserEntered(member.user); });
        // Compared with a member that has no streams, whatever this one already offers appears as
        // newly available. A member with camera and microphone thus gives two reports, after its
        // remoteUserEntered().
        onMemberChanged(JanusRoom::Member{member.user, {}}, member);
    }
    // Comes last, so that a listener hearing of the re-entry already knows the members again. The
    // first entry is reported before them instead.
    if (again) {
        notify([](RtcEventListener* l) { l->roomReentered(); });
    }
}

void JanusRtcEngine::startMedia() {
    m_local->setSending(true);
    auto* subscriber = new JanusSubscriber(m_room->connection(), m_room->roomId(), m_loopbackOnly, this);
    m_subscriber = subscriber;
    connect(subscriber, &JanusSubscriber::picture, this, &JanusRtcEngine::onRemotePicture);
    connect(subscriber, &JanusSubscriber::sound, this, &JanusRtcEngine::onRemoteSound);
    connect(subscriber, &JanusSubscriber::failed, this, [this](const QString& why) {
        m_room->restart(QStringLiteral("the receiving connection failed (%1)").arg(why));
    });
    // An outage of the link is shown at once, not at the next report.
    connect(subscriber, &JanusSubscriber::cutOffChanged, this, [this](bool out) {
        // Only the start of an outage is reported here; the recovery shows in the next regular
        // quality report.
        if (out) {
            notify([](RtcEventListener* l) { l->networkQuality({QString(), rtc::QualityDown, -1}, {}); });
        }
    });
    // Started once its signals are connected, so that an early failure is heard.
    subscriber->start();
    // Switches turned on before entering, or kept on through a lost connection, had no room to act
    // in. This call makes the publisher for them.
    updatePublishing();
}

// The publisher and the subscription end after the server was told that this member leaves.
void JanusRtcEngine::leaveWithMedia(std::function<void()> over) {
    m_local->setSending(false);
    QList<QObject*> media;
    // The two objects are not deleted here but handed to the room's leave(), as they must outlast
    // the goodbye to the server. Their signals to this engine are cut first, since a failure while
    // they wind down would otherwise restart the room being left.
    for (QObject* object :
         {static_cast<QObject*>(m_subscriber.data()), static_cast<QObject*>(m_publisher.data())}) {
        if (object) {
            object->disconnect(this);
            media.append(object);
        }
    }
    // Cleared at once, so that captured sound and pictures find no publisher and are dropped while
    // the leave is still going on.
    m_subscriber = nullptr;
    m_publisher = nullptr;
    clearStatistics();
    m_room->leave(media, std::move(over));
}

void JanusRtcEngine::clearStatistics() {
    m_figures.clear();
}

// The abrupt counterpart of leaveWithMedia(), for when the server is lost or has removed this
// member: no goodbye is sent and both objects are deleted on the spot. They are disconnected
// first, so that their end is not taken for a failure and does not call for a restart.
void JanusRtcEngine::stopMedia() {
    m_local->setSending(false);
    if (JanusSubscriber* subscriber = m_subscriber) {
        subscriber->disconnect(this);
        subscriber->stop();
        delete subscriber;
    }
    if (JanusPublisher* publisher = m_publisher) {
        publisher->disconnect(this);
        delete publisher;
    }
    clearStatistics();
}

// The local devices and the screen share are left running. When the room is re-entered,
// startMedia() finds them still on and publishes them again without any action by the user.
void JanusRtcEngine::onConnectionLost(const QStringList& members) {
    stopMedia();
    notify([](RtcEventListener* l) {
        l->engineWarning(rtc::WarningRoomReconnecting, QStringLiteral("the room server connection was lost"),
                         {});
    });
    notify([](RtcEventListener* l) { l->networkQuality({QString(), rtc::QualityDown, -1}, {}); });
    // The members are out of reach; they are reported again when the room is re-entered.
    for (const QString& user : members) {
        onMemberLeft(user, rtc::LeftDropped);
    }
}

// The user's picture, sound and level are dropped before the listener is told, and the
// subscription is then recomputed from the room's members.
void JanusRtcEngine::onMemberLeft(const QString& user, int reason) {
    m_remote->forgetUser(user);
    m_sound->forgetUser(user);
    m_remoteLevels.remove(user);
    notify([&](RtcEventListener* l) { l->remoteUserLeft(user, reason); });
    updateSubscription();
}

// Reports the difference between two states of a member, each kind by itself: going from camera
// alone to camera and microphone gives just userMicrophoneAvailable(). The subscription is
// recomputed even when no kind differs, since wantedStreams() also reads a stream's mid and its
// enabled flag.
void JanusRtcEngine::onMemberChanged(const JanusRoom::Member& before, const JanusRoom::Member& now) {
    const QString& user = now.user;
    if (before.has(JanusRoom::Camera) != now.has(JanusRoom::Camera)) {
        m_remote->resetStream(user, rtc::CameraStream);
        notify([&](RtcEventListener* l) { l->userCameraAvailable(user, now.has(JanusRoom::Camera)); });
    }
    if (before.has(JanusRoom::Microphone) != now.has(JanusRoom::Microphone)) {
        if (!now.has(JanusRoom::Microphone)) {
            m_sound->forgetUser(user);
            m_remoteLevels.remove(user);
        }
        notify(
            [&](RtcEventListener* l) { l->userMicrophoneAvailable(user, now.has(JanusRoom::Microphone)); });
    }
    if (before.has(JanusRoom::Screen) != now.has(JanusRoom::Screen)) {
        m_remote->resetStream(user, rtc::ScreenStream);
        notify([&](RtcEventListener* l) { l->userScreenAvailable(user, now.has(JanusRoom::Screen)); });
    }
    updateSubscription();
}

// What the own publisher sends follows the local switches; it is made when there is first something
// to send.
void JanusRtcEngine::updatePublishing() {
    if (!m_room->isInRoom()) {
        return;
    }
    const bool audio = m_local->audioAvailable();
    const bool camera = m_local->videoAvailable();
    const bool screen = m_screen->isRunning();
    if (!m_publisher) {
        // Once made, the publisher stays when everything is switched off; it is then only told to
        // send nothing. This check just avoids building one for no purpose.
        if (!audio && !camera && !screen) {
            return;
        }
        JanusPublisher::Options options;
        // The codec is read only when a publisher is made, so a choice made while one exists
        // counts from the next one on.
        options.codec = m_settings.codec == 1 ? JanusPublisher::H264 : JanusPublisher::Vp8;
        options.loopbackOnly = m_loopbackOnly;
        options.camera = {rtc::sizeOfResolution(m_settings.camera.resolution), m_settings.camera.fps,
                          m_settings.camera.bitrateKbps};
        options.cameraMinKbps = m_settings.camera.minBitrateKbps;
        options.screen = {rtc::sizeOfResolution(m_settings.screen.resolution), m_settings.screen.fps,
                          m_settings.screen.bitrateKbps};
        auto* publisher = new JanusPublisher(m_room->connection(), m_room->handle(), options, this);
        if (!publisher->start()) {
            // m_publisher has not been set yet, so the next change of a local switch tries to
            // build the pipeline again.
            delete publisher;
            notify([](RtcEventListener* l) {
                l->engineError(rtc::ErrorCameraFailed, QStringLiteral("the media pipeline cannot be built"),
                               {});
            });
            return;
        }
        m_publisher = publisher;
        connect(publisher, &JanusPublisher::failed, this, [this](const QString& why) {
            m_room->restart(QStringLiteral("the sending connection failed (%1)").arg(why));
        });
    }
    m_publisher->setSending(audio, camera, screen);
}

static QList<JanusSubscriber::Wanted> wantedStreams(const QHash<QString, JanusRoom::Member>& members,
                                                    const RtcRemoteVideo* remote) {
    QList<JanusSubscriber::Wanted> wanted;
    for (const JanusRoom::Member& member : members) {
        for (const JanusRoom::Stream& stream : member.streams) {
            // The microphone is tested first because blocking concerns pictures only. With a
            // member's camera blocked, its sound is still wanted.
            if (!stream.available || (stream.kind != JanusRoom::Microphone &&
                                      remote->isBlocked(member.user, streamTypeOf(stream.kind)))) {
                continue;
            }
            wanted.append({member.user, stream.mid, stream.enabled});
        }
    }
    // The members come from a hash, whose order can differ between runs. Sorting makes the same
    // set of streams give the same list. The mids are compared as text, so "10" comes before "2".
    std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) {
        return std::tie(a.feed, a.feedMid) < std::tie(b.feed, b.feedMid);
    });
    return wanted;
}

void JanusRtcEngine::updateSubscription() {
    if (m_subscriber) {
        m_subscriber->setWanted(wantedStreams(m_room->members(), m_remote));
    }
}

void JanusRtcEngine::onRemotePicture(const QString& feed, const QString& feedMid, const QImage& image,
                                     qint64 bytes) {
    // The subscriber names a picture by feed and mid; the room's member list turns these into a
    // user's camera or screen. A picture still under way when its member or stream has gone finds
    // no match and is dropped.
    const auto member = m_room->members().constFind(feed);
    if (member == m_room->members().constEnd()) {
        return;
    }
    for (const JanusRoom::Stream& stream : member->streams) {
        if (stream.mid == feedMid && stream.kind != JanusRoom::Microphone) {
            m_remote->handlePicture(feed, streamTypeOf(stream.kind), image, bytes);
            return;
        }
    }
}

int JanusRtcEngine::cameraHoldMs(const QString& user) const {
    const auto member = m_room->members().constFind(user);
    if (member == m_room->members().constEnd() || !m_subscriber) {
        // Without a member, a subscriber or a camera there is nothing to keep in step with, and
        // the sound gets no extra hold.
        return 0;
    }
    const QString camera = member->midOf(JanusRoom::Camera);
    return camera.isEmpty() ? 0 : m_subscriber->pictureHoldMs(user, camera);
}

void JanusRtcEngine::onRemoteSound(const QString& feed, const QString&, const QByteArray& pcm) {
    const auto member = m_room->members().constFind(feed);
    // Stops late sound of a member whose microphone is off. Past this point m_remoteLevels[feed]
    // would create again the entry that onMemberChanged() has removed.
    if (member == m_room->members().constEnd() || !member->has(JanusRoom::Microphone)) {
        return;
    }
    // The voice is held as long as the pictures of the camera, so that it is heard with the lips.
    m_sound->handleSound(feed, pcm, cameraHoldMs(feed));
    // The level of a report interval: its loudest moment.
    const qint64 now = nowMs();
    const int chunk = peakLevel(pcm);
    auto& level = m_remoteLevels[feed];
    // The time kept is that of the chunk that opened the interval, not of the latest one. At 200
    // ms, a level of 10 at time 0 and 40 at 100 give 40; a level of 5 at 250 opens a new interval
    // and replaces it. A new entry has time 0 and so opens one at once.
    if (now - level.second > (m_levelReport.isActive() ? m_levelReport.interval() : 200)) {
        level = {chunk, now};
    } else {
        level.first = qMax(level.first, chunk);
    }
}

void JanusRtcEngine::reportLevels() {
    QList<rtc::VoiceLevel> levels;
    const int own = m_local->level(m_levelReport.interval());
    levels.append({QString(), own});
    // The total is the loudest single voice, not a sum: an own level of 20 with others at 55 and
    // 30 gives 55. The own level is listed under an empty user id, and outside a room it is the
    // only one.
    int total = own;
    const qint64 now = nowMs();
    if (m_room->isInRoom()) {
        for (const JanusRoom::Member& member : m_room->members()) {
            if (!member.has(JanusRoom::Microphone)) {
                continue;
            }
            const auto level = m_remoteLevels.value(member.user, {0, 0});
            // A member whose sound stopped coming keeps its last level in the table, so a level
            // older than kLevelStaleMs is reported as 0. The member itself stays in the list.
            const int volume = now - level.second <= kLevelStaleMs ? level.first : 0;
            levels.append({member.user, volume});
            total = qMax(total, volume);
        }
    }
    notify([&](RtcEventListener* l) { l->voiceLevels(levels, total); });
}

// Every report: the round trip (the media connection's own when it has one, else the signalling's),
// the loss on both connections, the quality made of them, and the bitrates and frame rates sent and
// received. Figures come from the last collection.
void JanusRtcEngine::collectStatistics() {
    const double seconds = kStatisticsIntervalMs / 1000.0;
    if (!m_room->isInRoom()) {
        // The link is reported as down again at each interval while the room is reconnecting;
        // otherwise there is nothing to report outside a room.
        if (m_room->isReconnecting()) {
            notify([](RtcEventListener* l) { l->networkQuality({QString(), rtc::QualityDown, -1}, {}); });
        }
        return;
    }
    JanusPublisher* publisher = m_publisher;
    JanusSubscriber* subscriber = m_subscriber;
    // Evaluates what the callbacks at the end of this method stored after an earlier run, so the
    // first report in a room has no connection figures yet. The two functions assign an SSRC to an
    // own stream or to a member; -1 and an empty name mean that it belongs to none.
    const JanusStatistics::Figures f = m_figures.take(
        [publisher](qint64 ssrc) { return publisher ? publisher->streamOfSsrc(ssrc) : -1; },
        [subscriber](qint64 ssrc) { return subscriber ? subscriber->feedOfSsrc(ssrc) : QString(); });
    rtc::Statistics stats;
    for (int stream : {int(JanusPublisher::Camera), int(JanusPublisher::Screen)}) {
        if (!publisher || !publisher->isSending(stream)) {
            continue;
        }
        rtc::StreamStatistics s;
        s.streamType = stream == JanusPublisher::Screen ? rtc::ScreenStream : rtc::CameraStream;
        const QSize size = rtc::sizeOfResolution(
            stream == JanusPublisher::Screen ? m_settings.screen.resolution : m_settings.camera.resolution);
        s.width = size.width();
        s.height = size.height();
        // Counts over one interval become rates. If the interval were 2 seconds, 30 pictures would
        // make 15 frames per second, and 250000 bytes would make 250000 * 8 / 1000 / 2 = 1000
        // kbps.
        s.frameRate = int(std::lround(f.picturesSent.value(stream) / seconds));
        s.videoBitrateKbps = int(std::lround(f.bytesSent.value(stream) * 8 / 1000.0 / seconds));
        stats.local.append(s);
    }
    JanusConnection* connection = m_room->connection();
    // A negative value means unknown, while 0 is a valid time. With -1 from the media and 80 from
    // the signalling, 80 is reported; without a connection it stays -1.
    const int rtt = f.rttMs >= 0 ? f.rttMs : connection ? connection->lastRoundTripMs() : -1;
    const qint64 sincePong = connection ? connection->msSinceLastPong() : -1;
    // Signalling that goes unanswered, or media that stopped coming, is a link that is out.
    const bool out = sincePong > kPongLateMs || (subscriber && subscriber->cutOff());
    // The worse direction decides: a loss of 2 when sending and 5 when receiving is rated as 5.
    const int quality = out ? int(rtc::QualityDown) : RtcQuality::of(rtt, qMax(f.sendLoss, f.receiveLoss));
    QList<rtc::QualityInfo> remote;
    for (auto it = f.memberLoss.cbegin(); it != f.memberLoss.cend(); ++it) {
        // For another member only the loss of its streams is known here, hence no round trip (-1).
        // The empty user id in the report below stands for this member itself.
        remote.append({it.key(), RtcQuality::ofLoss(it.value()), -1});
    }
    notify([&](RtcEventListener* l) { l->networkQuality({QString(), quality, rtt}, remote); });
    // The publisher adapts its own sending; the subscription's jitter buffers learn the media round
    // trip before they measure one themselves.
    if (subscriber && f.rttMs >= 0) {
        subscriber->setRoundTripHint(f.rttMs);
    }
    stats.rttMs = rtt;
    stats.remote = m_remote->takeStatistics();
    notify([&](RtcEventListener* l) { l->statistics(stats); });

    // The connections may outlive this engine (a leave finishes in the background).
    const QPointer<JanusRtcEngine> self(this);
    if (publisher) {
        publisher->collectStats([self](const QList<QVariantMap>& list) {
            if (self) {
                self->m_figures.setPublisherStats(list);
            }
        });
    }
    if (subscriber) {
        const QPointer<JanusSubscriber> from(subscriber);
        subscriber->collectStats([self, from](const QList<QVariantMap>& list) {
            // The jitter figures are asked of the subscriber when the answer arrives, so it has to
            // be alive still, not just the engine.
            if (self && from) {
                self->m_figures.setSubscriberStats(list);
                self->m_figures.setSubscriberBuffers(from->jitterStatistics());
            }
        });
    }
}

void JanusRtcEngine::setCameraEncoding(const rtc::CameraEncoding& encoding) {
    // Kept for the next publisher as well, since updatePublishing() builds its options from
    // m_settings. A publisher that already exists takes the new format at once, with the frame
    // rate held to 1 to 30: 60 becomes 30 and 0 becomes 1.
    m_settings.camera = encoding;
    m_local->setEncoding(encoding);
    if (m_publisher) {
        m_publisher->setCameraFormat(
            {rtc::sizeOfResolution(encoding.resolution), qBound(1, encoding.fps, 30), encoding.bitrateKbps});
        m_publisher->setCameraBitrateRange(encoding.minBitrateKbps, encoding.bitrateKbps);
    }
    RtcLogFiles::info(QStringLiteral("engine: camera encoding %1, %2 kbps, %3 fps")
                          .arg(encoding.resolution)
                          .arg(encoding.bitrateKbps)
                          .arg(encoding.fps));
}

void JanusRtcEngine::setPreferredCodec(int codecType) {
    m_settings.codec = codecType;
    RtcLogFiles::info(QStringLiteral("engine: codec choice %1 (%2)")
                          .arg(codecType)
                          .arg(codecType == 1 ? QStringLiteral("H.264") : QStringLiteral("VP8")));
}

void JanusRtcEngine::setNetworkPreference(int preference) {
    m_settings.networkPreference = preference;
}

void JanusRtcEngine::setOutgoingVideoMirrored(bool mirrored) {
    m_settings.encoderMirrored = mirrored;
    m_local->setEncoderMirrored(mirrored);
}

void JanusRtcEngine::setVoiceLevelReportInterval(int intervalMs) {
    if (intervalMs <= 0) {
        m_levelReport.stop();
        return;
    }
    // Intervals under 100 ms are raised to 100, and zero or less stops the reports. The interval
    // also sets how long onRemoteSound() collects a peak; with the reports stopped it uses 200 ms.
    m_levelReport.start(qMax(100, intervalMs));
}

void JanusRtcEngine::setFaceEnhancement(const rtc::FaceEnhancement& settings) {
    m_settings.face = settings;
}

void JanusRtcEngine::startMicrophoneCapture(int quality) {
    m_settings.audioQuality = quality;
    m_local->startMicrophone(quality);
}

void JanusRtcEngine::stopMicrophoneCapture() {
    m_local->stopMicrophone();
}

void JanusRtcEngine::startCameraCapture(QWidget* preview) {
    // Publishing needs no call here: the capture tells of a change through availabilityChanged,
    // which is connected to updatePublishing().
    m_local->startCamera(preview);
}

void JanusRtcEngine::stopCameraCapture() {
    m_local->stopCamera();
}

void JanusRtcEngine::moveOwnVideoTo(QWidget* view) {
    m_local->moveViewTo(view);
}

void JanusRtcEngine::setOwnVideoMirrorType(int mirrorType) {
    m_local->setMirrorType(mirrorType);
}

void JanusRtcEngine::setOwnAudioMuted(bool muted) {
    m_local->setAudioMuted(muted);
}

void JanusRtcEngine::setOwnVideoMuted(bool muted) {
    m_local->setVideoMuted(muted);
}

void JanusRtcEngine::setRemoteVideoBlocked(const QString& userId, int streamType, bool blocked) {
    // A blocked stream is taken out of the subscription, not merely hidden, so the wanted streams
    // are recomputed when setBlocked() returns true.
    if (m_remote->setBlocked(userId, streamType, blocked)) {
        updateSubscription();
    }
}

void JanusRtcEngine::attachRemoteVideo(const QString& userId, int streamType, QWidget* view) {
    m_remote->attach(userId, streamType, view);
}

void JanusRtcEngine::updateRemoteVideo(const QString& userId, int streamType, QWidget* view) {
    m_remote->attach(userId, streamType, view);
}

void JanusRtcEngine::detachRemoteVideo(const QString& userId, int streamType) {
    m_remote->detach(userId, streamType);
}

void JanusRtcEngine::setRemoteVideoFitMode(const QString& userId, int streamType, int fillMode) {
    m_remote->setFillMode(userId, streamType, fillMode);
}

void JanusRtcEngine::setRemoteUserVolume(const QString& userId, int volume) {
    m_settings.userVolumes.insert(userId, qBound(rtc::kMinVolume, volume, rtc::kMaxVolume));
    // Reads the stored value back, so that the sound gets the bounded volume and not the one
    // passed in.
    m_sound->setUserVolume(userId, m_settings.userVolumes.value(userId));
}

void JanusRtcEngine::setOverallPlaybackVolume(int volume) {
    m_settings.playbackVolume = qBound(rtc::kMinVolume, volume, rtc::kMaxVolume);
    m_sound->setOverallVolume(m_settings.playbackVolume);
}

QList<rtc::CaptureSource> JanusRtcEngine::listCaptureSources(const QSize& thumbnailSize,
                                                             const QSize& iconSize) {
    return m_screen->sources(thumbnailSize, iconSize);
}

void JanusRtcEngine::excludeWindowFromCapture(qint64 windowId) {
    m_screen->exclude(windowId);
}

void JanusRtcEngine::chooseCaptureTarget(const rtc::CaptureSource& source, const QRect& region,
                                         bool captureCursor, bool highlight) {
    m_settings.captureHighlight = highlight;
    m_screen->chooseTarget(source, region, captureCursor, highlight);
}

void JanusRtcEngine::startScreenPublishing(QWidget* preview, int streamType,
                                           const rtc::ScreenEncoding& encoding) {
    // Another stream type is only logged; the picture is published as the screen all the same.
    if (streamType != rtc::ScreenStream) {
        RtcLogFiles::warning(
            QStringLiteral("engine: screen published on stream %1; sent as the sub stream").arg(streamType));
    }
    // Stored before updatePublishing(), which may make the publisher from these very settings.
    m_settings.screen = encoding;
    if (m_publisher) {
        m_publisher->setScreenFormat(
            {rtc::sizeOfResolution(encoding.resolution), qBound(1, encoding.fps, 30), encoding.bitrateKbps});
    }
    // Has to come before updatePublishing(), which asks isRunning() whether there is a screen to
    // send. That call is made by hand because availabilityChanged comes from the local capture,
    // not from the screen share.
    m_screen->start(preview, encoding);
    updatePublishing();
}

void JanusRtcEngine::stopScreenPublishing() {
    // Stopped first, so that updatePublishing() sees no screen and turns off that stream alone;
    // camera and sound go on over the same publisher.
    m_screen->stop();
    updatePublishing();
}

RtcDeviceManager& JanusRtcEngine::devices() {
    // The device manager is a child of the engine, so the reference must not be used after the
    // engine is destroyed.
    return *m_devices;
}

QString JanusRtcEngine::logDirectory() const {
    return m_log->directory();
}
