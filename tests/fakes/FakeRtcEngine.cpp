/*
 * Replaces the real-time engine in tests: it does no audio, video or network work but records each
 * request as a text line that starts with the method name. install() makes RtcEngine build this
 * fake, and created() then leads the test to the instance. Larger parameters such as encodings are
 * kept whole in public fields, because the lines hold only part of them. Views are remembered per
 * user and stream, and testPictures can supply images to show in them.
 */
#include "FakeRtcEngine.h"

#include "cloud/rtc/RtcVideoView.h"

namespace {

FakeRtcEngine* g_created = nullptr;
// Only ever grows, so a test should compare the count before and after its step and not expect to
// start from zero.
int g_destroyed = 0;

// The line break keeps the parts apart: user "a1" with stream 2 and user "a" with stream 12 would
// otherwise both become "a12".
QString key(const QString& userId, int streamType) {
    return userId + QLatin1Char('\n') + QString::number(streamType);
}

} // namespace

FakeRtcEngine::FakeRtcEngine() {
    g_created = this;
}

FakeRtcEngine::~FakeRtcEngine() {
    // If a newer engine was built before this one goes, g_created already points to the newer one
    // and must stay.
    if (g_created == this) {
        g_created = nullptr;
    }
    ++g_destroyed;
}

// Only sets the factory. No engine exists until RtcEngine calls it, so created() can still be null
// afterwards.
void FakeRtcEngine::install() {
    RtcEngine::setInstanceFactory([] { return std::make_unique<FakeRtcEngine>(); });
}

// Destroys the shared engine as well as removing the factory, so a later test does not inherit an
// engine with old calls and listeners.
void FakeRtcEngine::uninstall() {
    RtcEngine::destroySharedInstance();
    RtcEngine::setInstanceFactory(nullptr);
}

FakeRtcEngine* FakeRtcEngine::created() {
    return g_created;
}

int FakeRtcEngine::destroyedCount() {
    return g_destroyed;
}

// A listener that is a QObject is tracked and becomes null here once destroyed, so a test does not
// raise events on a dead object. Any other listener is returned as it was set, and its owner must
// reset it in time.
RtcEventListener* FakeRtcEngine::listener() const {
    return m_listenerIsObject && !m_listenerObject ? nullptr : m_listener;
}

QWidget* FakeRtcEngine::viewOf(const QString& userId, int streamType) const {
    return m_views.value(key(userId, streamType));
}

// Compares only the start of each line, so "setRemoteUserVolume u1" also counts calls for u10. A
// method name alone counts its calls with any arguments.
int FakeRtcEngine::callCount(const QString& prefix) const {
    return int(
        std::count_if(calls.cbegin(), calls.cend(), [&](const QString& c) { return c.startsWith(prefix); }));
}

void FakeRtcEngine::setEventListener(RtcEventListener* listener) {
    record(QStringLiteral("setEventListener %1").arg(listener ? 1 : 0));
    m_listener = listener;
    // A cast across to QObject, which works for a listener that inherits both classes. It gives
    // null for a plain listener and for no listener at all, hence the separate flag.
    m_listenerObject = dynamic_cast<QObject*>(listener);
    m_listenerIsObject = m_listenerObject != nullptr;
}

void FakeRtcEngine::joinRoom(const rtc::RoomParams& params, int scene) {
    // Kept whole for tests that need more than the ids in the recorded line.
    roomParams = params;
    record(QStringLiteral("joinRoom %1 %2 %3 %4")
               .arg(params.appId)
               .arg(params.userId)
               .arg(params.roomId)
               .arg(scene));
}

void FakeRtcEngine::leaveRoom() {
    record(QStringLiteral("leaveRoom"));
}

void FakeRtcEngine::setCameraEncoding(const rtc::CameraEncoding& encoding) {
    cameraEncoding = encoding;
    record(QStringLiteral("setCameraEncoding %1 %2 %3 %4 %5")
               .arg(encoding.resolution)
               .arg(encoding.bitrateKbps)
               .arg(encoding.fps)
               .arg(encoding.resolutionMode)
               .arg(encoding.minBitrateKbps));
}

void FakeRtcEngine::setPreferredCodec(int codecType) {
    record(QStringLiteral("setPreferredCodec %1").arg(codecType));
}

void FakeRtcEngine::setNetworkPreference(int preference) {
    record(QStringLiteral("setNetworkPreference %1").arg(preference));
}

void FakeRtcEngine::setOutgoingVideoMirrored(bool mirrored) {
    // Flags are written as 1 or 0, so a test looks for "setOutgoingVideoMirrored 1".
    record(QStringLiteral("setOutgoingVideoMirrored %1").arg(int(mirrored)));
}

void FakeRtcEngine::setVoiceLevelReportInterval(int intervalMs) {
    record(QStringLiteral("setVoiceLevelReportInterval %1").arg(intervalMs));
}

void FakeRtcEngine::setFaceEnhancement(const rtc::FaceEnhancement& settings) {
    faceEnhancement = settings;
    record(QStringLiteral("setFaceEnhancement %1").arg(settings.style));
}

void FakeRtcEngine::startMicrophoneCapture(int quality) {
    record(QStringLiteral("startMicrophoneCapture %1").arg(quality));
}

void FakeRtcEngine::stopMicrophoneCapture() {
    record(QStringLiteral("stopMicrophoneCapture"));
}

void FakeRtcEngine::startCameraCapture(QWidget* preview) {
    m_ownView = preview;
    record(QStringLiteral("startCameraCapture"));
}

void FakeRtcEngine::stopCameraCapture() {
    m_ownView = nullptr;
    record(QStringLiteral("stopCameraCapture"));
}

// Unlike startCameraCapture(), which only remembers the view, this also shows the test picture. It
// is filed under an empty user id, apart from those of remote users.
void FakeRtcEngine::moveOwnVideoTo(QWidget* view) {
    m_ownView = view;
    showTestPicture(QString(), view);
    record(QStringLiteral("moveOwnVideoTo"));
}

void FakeRtcEngine::setOwnVideoMirrorType(int mirrorType) {
    record(QStringLiteral("setOwnVideoMirrorType %1").arg(mirrorType));
}

void FakeRtcEngine::setOwnAudioMuted(bool muted) {
    record(QStringLiteral("setOwnAudioMuted %1").arg(int(muted)));
}

void FakeRtcEngine::setOwnVideoMuted(bool muted) {
    record(QStringLiteral("setOwnVideoMuted %1").arg(int(muted)));
}

void FakeRtcEngine::setRemoteVideoBlocked(const QString& userId, int streamType, bool blocked) {
    record(QStringLiteral("setRemoteVideoBlocked %1 %2 %3").arg(userId).arg(streamType).arg(int(blocked)));
}

void FakeRtcEngine::attachRemoteVideo(const QString& userId, int streamType, QWidget* view) {
    // A second attach for the same user and stream replaces the view. updateRemoteVideo() has the
    // same effect and differs only in its line, so tests can tell which one was called.
    m_views.insert(key(userId, streamType), view);
    showTestPicture(userId, view);
    record(QStringLiteral("attachRemoteVideo %1 %2").arg(userId).arg(streamType));
}

void FakeRtcEngine::updateRemoteVideo(const QString& userId, int streamType, QWidget* view) {
    m_views.insert(key(userId, streamType), view);
    showTestPicture(userId, view);
    record(QStringLiteral("updateRemoteVideo %1 %2").arg(userId).arg(streamType));
}

void FakeRtcEngine::detachRemoteVideo(const QString& userId, int streamType) {
    m_views.remove(key(userId, streamType));
    // Pictures are kept per user, whatever the stream. When there is none, or its parent has
    // already deleted it, the pointer is null and delete does nothing.
    delete m_pictureViews.take(userId);
    record(QStringLiteral("detachRemoteVideo %1 %2").arg(userId).arg(streamType));
}

void FakeRtcEngine::setRemoteVideoFitMode(const QString& userId, int streamType, int fillMode) {
    record(QStringLiteral("setRemoteVideoFitMode %1 %2 %3").arg(userId).arg(streamType).arg(fillMode));
}

void FakeRtcEngine::setRemoteUserVolume(const QString& userId, int volume) {
    userVolumes.insert(userId, volume);
    record(QStringLiteral("setRemoteUserVolume %1 %2").arg(userId).arg(volume));
}

void FakeRtcEngine::setOverallPlaybackVolume(int volume) {
    playbackVolume = volume;
    record(QStringLiteral("setOverallPlaybackVolume %1").arg(volume));
}

// Returns the list the test has put in captureSources. The sizes are only recorded, for example as
// "listCaptureSources 200x100 32x32", and the images are not scaled to them.
QList<rtc::CaptureSource> FakeRtcEngine::listCaptureSources(const QSize& thumbnailSize,
                                                            const QSize& iconSize) {
    record(QStringLiteral("listCaptureSources %1x%2 %3x%4")
               .arg(thumbnailSize.width())
               .arg(thumbnailSize.height())
               .arg(iconSize.width())
               .arg(iconSize.height()));
    return captureSources;
}

void FakeRtcEngine::excludeWindowFromCapture(qint64 windowId) {
    record(QStringLiteral("excludeWindowFromCapture %1").arg(windowId));
}

void FakeRtcEngine::chooseCaptureTarget(const rtc::CaptureSource& source, const QRect& region,
                                        bool captureCursor, bool highlight) {
    // The region is not part of the line, so tests read it from this field.
    captureRegion = region;
    record(QStringLiteral("chooseCaptureTarget %1 %2 %3")
               .arg(source.id)
               .arg(int(captureCursor))
               .arg(int(highlight)));
}

void FakeRtcEngine::startScreenPublishing(QWidget*, int streamType, const rtc::ScreenEncoding& encoding) {
    screenEncoding = encoding;
    record(QStringLiteral("startScreenPublishing %1 %2 %3 %4")
               .arg(streamType)
               .arg(encoding.resolution)
               .arg(encoding.bitrateKbps)
               .arg(encoding.fps));
}

void FakeRtcEngine::stopScreenPublishing() {
    record(QStringLiteral("stopScreenPublishing"));
}

// Does nothing unless the test has set testPictures, so most state can be checked without creating
// any picture widgets.
void FakeRtcEngine::showTestPicture(const QString& userId, QWidget* view) {
    if (!testPictures || !view) {
        return;
    }
    // The first use adds an empty entry. The view owns the picture as its parent, and if it is
    // destroyed the guarded pointer turns null and a new picture is made next time.
    QPointer<QWidget>& shown = m_pictureViews[userId];
    auto* picture = qobject_cast<RtcVideoView*>(shown.data());
    if (!picture) {
        picture = new RtcVideoView(view);
        shown = picture;
    }
    // An existing picture moves to the new view instead of being made again, so a user has one
    // picture at a time.
    picture->setHost(view);
    picture->setPicture(testPictures(userId));
}
