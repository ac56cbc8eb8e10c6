/*
 * Drives the audio/video engine for the class's room and turns its events into console lines.
 * enter() and leave() only begin an operation; the answer comes through roomEntered() and
 * roomLeft(), which run the callback kept meanwhile in m_entered or m_left. m_inRoom follows those
 * answers and decides whether sharing may start and whether leaving has to be waited for.
 */
#include "TeacherRoom.h"

#include "TeacherConsole.h"

#include "cloud/rtc/RtcEngine.h"
#include "cloud/rtc/devices/RtcCameraSource.h"
#include "cloud/rtc/devices/RtcScreenShare.h"

namespace {

constexpr int kLeaveWaitMs = 3000;

} // namespace

TeacherRoom::TeacherRoom(RtcEngine* engine, TeacherClassroom classroom, QString password,
                         TeacherConsole* console, QObject* parent)
    : QObject(parent), m_engine(engine), m_classroom(std::move(classroom)), m_password(std::move(password)),
      m_console(console) {
    m_leaveTimer.setSingleShot(true);
    m_leaveTimer.setInterval(kLeaveWaitMs);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] {
        m_console->error(QStringLiteral("room"),
                         QStringLiteral("the engine did not confirm leaving the room"));
        if (auto done = std::exchange(m_left, nullptr)) {
            done();
        }
    });
}

// The engine is shared and may outlive the room, so the listener is withdrawn before this object
// goes; otherwise events would reach a deleted room.
TeacherRoom::~TeacherRoom() {
    forgetEngine();
}

void TeacherRoom::forgetEngine() {
    if (m_engine) {
        m_engine->setEventListener(nullptr);
        m_engine = nullptr;
    }
    m_inRoom = false;
    m_sharing = false;
}

// The listener is set before joinRoom() so that the result of the entry cannot be missed, and the
// pattern camera is made current before the capture starts. `done` runs from roomEntered().
void TeacherRoom::enter(Done done) {
    m_entered = std::move(done);
    m_engine->setEventListener(this);
    m_engine->setCameraEncoding(rtc::CameraEncoding{});
    m_engine->setOverallPlaybackVolume(0);
    m_engine->devices().makeDeviceCurrent(rtc::Camera, RtcCameraSource::patternId());
    m_engine->startMicrophoneCapture(rtc::AudioQualityDefault);
    m_engine->startCameraCapture(nullptr);
    rtc::RoomParams params;
    params.appId = m_classroom.appId;
    params.userId = m_classroom.ownerAccount;
    params.roomId = m_classroom.roomId;
    params.userSig = m_password;
    m_engine->joinRoom(params, rtc::kSceneVideoCall);
}

void TeacherRoom::roomEntered(int result) {
    m_inRoom = result > 0;
    if (!m_inRoom) {
        m_console->error(QStringLiteral("room"),
                         QStringLiteral("entering room %1 failed: %2").arg(m_classroom.roomId).arg(result));
    }
    // The callback is taken out of the member before it runs, so it runs once and may itself store
    // a new one.
    if (auto done = std::exchange(m_entered, nullptr)) {
        done(m_inRoom);
    }
}

void TeacherRoom::roomLeft(int reason) {
    m_inRoom = false;
    m_members.clear();
    // A pending m_left marks a departure asked for through leave(). Without one, the room was left
    // unasked or after the timer gave up, and that is reported as an error.
    if (auto done = std::exchange(m_left, nullptr)) {
        m_leaveTimer.stop();
        done();
        return;
    }
    m_console->error(QStringLiteral("room"), QStringLiteral("left the room (reason %1)").arg(reason));
}

void TeacherRoom::remoteUserEntered(const QString& userId) {
    m_members.insert(userId);
    m_console->line(QStringLiteral("IN %1").arg(userId));
}

void TeacherRoom::remoteUserLeft(const QString& userId, int reason) {
    // Removed before the signal goes out, so that its receivers find members() already up to date.
    m_members.remove(userId);
    m_console->line(QStringLiteral("OUT %1 %2").arg(userId).arg(reason));
    Q_EMIT memberLeft(userId);
}

void TeacherRoom::engineError(int code, const QString& message, const QVariantMap&) {
    m_console->error(QStringLiteral("room"), QStringLiteral("%1 %2").arg(code).arg(message));
}

void TeacherRoom::startShare(const QString& origin) {
    if (!m_engine || !m_inRoom) {
        m_console->error(origin, QStringLiteral("not in the room"));
        return;
    }
    const QList<rtc::CaptureSource> sources = m_engine->listCaptureSources(QSize(), QSize());
    const auto test = std::find_if(sources.begin(), sources.end(), [](const rtc::CaptureSource& s) {
        return s.type == rtc::CaptureScreen && s.id == RtcScreenShare::kTestScreenId;
    });
    if (test == sources.end()) {
        m_console->error(origin, QStringLiteral("the engine lists no test screen"));
        return;
    }
    m_engine->chooseCaptureTarget(*test, QRect(), false, false);
    m_engine->startScreenPublishing(nullptr, rtc::ScreenStream, rtc::ScreenEncoding{});
    m_sharing = true;
    m_console->line(QStringLiteral("SHARING on"));
}

void TeacherRoom::stopShare() {
    if (m_engine && m_sharing) {
        m_sharing = false;
        m_engine->stopScreenPublishing();
        m_console->line(QStringLiteral("SHARING off"));
    }
}

void TeacherRoom::leave(const std::function<void()>& done) {
    stopShare();
    if (!m_engine || !m_inRoom) {
        if (m_engine) {
            m_engine->leaveRoom(); // stops an entry still under way
        }
        done();
        return;
    }
    // Stored before leaveRoom() is called, since the confirmation looks for it. If none comes
    // within 3000 ms the timer runs it instead, so a silent engine cannot hold up the caller.
    m_left = done;
    m_leaveTimer.start();
    m_engine->leaveRoom();
}
