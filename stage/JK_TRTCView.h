#pragma once

#include "cloud/rtc/RtcEventListener.h"
#include "stage/JK_StageState.h"

#include <QWidget>
#include <functional>
#include <memory>

class QKeyEvent;
class JK_StageFullView;
class JK_StageRoomEntry;
class JK_StageRoomEvents;
class JK_StageScreenShare;
class JK_StageSeating;
class JK_StageCommands;
class JK_StudentCameraView;

// The video area of a live class. The live-class window creates it once per class, places it, hands
// it the class (setModel, which enters the audio/video room), the roster, the teacher's commands and
// four callbacks, and keeps it until the class is left.
//
// The stage owns seven tiles (JK_StudentCameraView); a tile's index in StudentCameraArray() is its
// seat, tile 0 the main seat. It is the engine's listener for the whole class, publishes the
// student's camera and microphone, signs the student in to the lesson, and reports to its owner:
// backBlock (leave the class: the room was left, or the teacher stayed away for 180 s),
// netWorkCheckBlock (the measured delay in ms, or "不可用"), screenShareBolck (a remote screen share
// of the teacher or the announced classmate starts or stops) and teacherLeaveBlock (true when the
// teacher leaves the room, false when the teacher comes in or turns the camera on or off).
//
// GUI thread only. Its key monitor, notification observer, timers and delayed steps go with it.
class JK_TRTCView : public QWidget, public RtcEventListener {
    Q_OBJECT
public:
    // The stage for the layout type (1..5): seven empty tiles laid out for a 1280 x 720 class.
    JK_TRTCView(const QRect& frame, qint64 type, QWidget* parent = nullptr);
    ~JK_TRTCView() override;

    // The class. Setting it enters the room (once, when the pre-class check lets the student in).
    JK_LiveModelPtr model() const { return m_state.model; }
    void setModel(const JK_LiveModelPtr& model);
    JKHomeCourseStudentList studentListArray() const { return m_state.studentListArray; }
    void setStudentListArray(const JKHomeCourseStudentList& list) { m_state.studentListArray = list; }
    qint64 type() const { return m_state.type; }
    void setType(qint64 type) { m_state.type = type; }
    // Applies one teacher command ("layoutMode", "mainSpeakerId", "mic", "camera",
    // "volumeSpeaker", "cup", "speedModel"); any other type is only remembered.
    JK_ImControlModel imModel() const { return m_state.imModel; }
    void setImModel(const JK_ImControlModel& command);
    // The classmate whose screen share the live window shows (the empty text when none). Naming one
    // whose share is already available reports that share.
    QString nStudentId() const { return m_state.nStudentId; }
    void setNStudentId(const QString& id);
    bool isMaxSize() const { return m_state.isMaxSize; }
    void setIsMaxSize(bool max) { m_state.isMaxSize = max; }
    // The window is at most 16:9 wide (moves the reward cup's landing point).
    bool isWidthMax() const { return m_state.isWidthMax; }
    void setIsWidthMax(bool widthMax) { m_state.isWidthMax = widthMax; }
    // Fast mode; copied into the class model.
    bool openRapidMode() const;
    void setOpenRapidMode(bool on);
    // The window that hosts the main tile's full view (the stage's own window until one is set).
    QWidget* backWindow() const { return m_state.backWindow; }
    void setBackWindow(QWidget* window) { m_state.backWindow = window; }

    void setBackBlock(std::function<void()> block) { m_state.backBlock = std::move(block); }
    void setNetWorkCheckBlock(std::function<void(const QString&)> block) {
        m_state.netWorkCheckBlock = std::move(block);
    }
    void setScreenShareBolck(std::function<void(bool, const QString&)> block) {
        m_state.screenShareBolck = std::move(block);
    }
    void setTeacherLeaveBlock(std::function<void(bool)> block) {
        m_state.teacherLeaveBlock = std::move(block);
    }

    // The running teacher-absence countdown (nullptr when none). Setting nullptr (or another timer)
    // stops and drops the stage's countdown.
    QTimer* timer() const { return m_state.timer; }
    void setTimer(QTimer* timer);
    // How many seconds the teacher may stay away before the class is left (180; tests shorten it).
    // Takes effect at the next countdown.
    void setCountdownSeconds(int seconds) { m_state.countdownSeconds = seconds; }

    // Shares the student's main screen as the sub stream and switches to layout 3.
    void startSelfScreenShare();
    // Lays the tiles out again for the present type and size.
    void changeUI();
    // A key press reached the application: posts "ResetShareView"; Escape leaves the full view when
    // the stage's own window has the key (`ownWindow`), not a window over it.
    void keyDown(const QKeyEvent& event, bool ownWindow = true);

    // State, for the owner and for tests.
    const JK_StageState& state() const { return m_state; }
    QString mainSpeakerUserID() const { return m_state.mainSpeakerUserID; }
    QList<JK_StudentCameraView*> StudentCameraArray() const { return m_state.StudentCameraArray; }
    QList<JK_EnterLiveRoomStudentModel> enterModelArray() const { return m_state.enterModelArray; }
    int time() const { return m_state.time; }
    bool teacherInRoom() const { return m_state.teacherInRoom; }
    bool mainSpeakerStudentLeave() const { return m_state.mainSpeakerStudentLeave; }
    bool isScreen() const { return m_state.isScreen; }
    double windowWidth() const { return m_state.windowWidth; }
    double windowHeight() const { return m_state.windowHeight; }
    double studentHeight() const { return m_state.studentHeight; }
    // The never-shown first target of the own camera preview, made at first use.
    QWidget* preview();

    // The stage's own steps, also run by its parts.
    void updateUI();
    void changed();
    void enterTRTC();
    void fullClick();
    void timeji();
    void playStudenCamerWithUserID(const QString& userId, qint64 memberType);
    void exChangUI(const QString& teacherId, qint64 layoutType);
    void exchangMainSpeaker(const QString& userId);
    void startQuicknessMode();
    void cancelQuicknessMode();
    // For every free tile in layout 5: the empty-seat look, and the teacher mask on tile 0.
    void emptyTilePass();
    void scheduleEmptyTilePass(int delayMs);
    // Calls an owner callback when it is set.
    void callBackBlock();

    // Engine events.
    void onEnterRoom(int result);
    void onExitRoom(int reason);
    void onRemoteUserEnterRoom(const QString& userId);
    void onRemoteUserLeaveRoom(const QString& userId, int reason);
    void onUserVideoAvailable(const QString& userId, bool available);
    void onUserSubStreamAvailable(const QString& userId, bool available);
    void onFirstVideoFrame(const QString& userId, int streamType, int width, int height);
    void onUserAudioAvailable(const QString& userId, bool available);
    void onUserVoiceVolume(const QList<rtc::VoiceLevel>& levels, int totalVolume);
    void onStatistics(const rtc::Statistics& statistics);
    void onNetworkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>& remote);
    void onError(int code, const QString& message, const QVariantMap& extra);
    void onWarning(int code, const QString& message, const QVariantMap& extra);

    // RtcEventListener
    void roomEntered(int result) override { onEnterRoom(result); }
    void roomLeft(int reason) override { onExitRoom(reason); }
    void roomReentered() override;
    void remoteUserEntered(const QString& userId) override { onRemoteUserEnterRoom(userId); }
    void remoteUserLeft(const QString& userId, int reason) override { onRemoteUserLeaveRoom(userId, reason); }
    void userCameraAvailable(const QString& userId, bool available) override {
        onUserVideoAvailable(userId, available);
    }
    void userScreenAvailable(const QString& userId, bool available) override {
        onUserSubStreamAvailable(userId, available);
    }
    void userMicrophoneAvailable(const QString& userId, bool available) override {
        onUserAudioAvailable(userId, available);
    }
    void firstVideoFrame(const QString& userId, int streamType, int width, int height) override {
        onFirstVideoFrame(userId, streamType, width, height);
    }
    void voiceLevels(const QList<rtc::VoiceLevel>& levels, int totalVolume) override {
        onUserVoiceVolume(levels, totalVolume);
    }
    void statistics(const rtc::Statistics& stats) override { onStatistics(stats); }
    void networkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>& remote) override {
        onNetworkQuality(local, remote);
    }
    void engineError(int code, const QString& message, const QVariantMap& extra) override {
        onError(code, message, extra);
    }
    void engineWarning(int code, const QString& message, const QVariantMap& extra) override {
        onWarning(code, message, extra);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void creatUIWithModelType();
    void storeSize();
    void onTileDoubleClicked(JK_StudentCameraView* tile);

    JK_StageState m_state;
    QWidget* m_preview = nullptr;
    std::unique_ptr<JK_StageSeating> m_seating;
    std::unique_ptr<JK_StageRoomEntry> m_entry;
    std::unique_ptr<JK_StageRoomEvents> m_events;
    std::unique_ptr<JK_StageCommands> m_commands;
    std::unique_ptr<JK_StageFullView> m_fullView;
    std::unique_ptr<JK_StageScreenShare> m_screenShare;
};
