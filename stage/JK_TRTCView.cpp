/*
 * The stage widget: it owns the tiles, the shared JK_StageState and the parts that work on it, and
 * hands calls and engine callbacks on to them. setModel fills the state and then enters the room;
 * from there most room events go to m_events. The layout is its own work: updateUI reads the
 * state, has JK_StageLayout compute the frames, places the tiles and sets masks and badges. It
 * takes no arguments, so the state must be current before it is called.
 */
#include "stage/JK_TRTCView.h"

#include "core/Singleton.h"
#include "platform/NotificationCenter.h"
#include "stage/JK_StageCommands.h"
#include "stage/JK_StageFullView.h"
#include "stage/JK_StageLayout.h"
#include "stage/JK_StageRoomEntry.h"
#include "stage/JK_StageRoomEvents.h"
#include "stage/JK_StageScreenShare.h"
#include "stage/JK_StageSeating.h"
#include "stage/JK_StudentCameraView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

// The rectangle with its edges rounded to whole pixels, so that neighbouring tiles keep touching.
QRect pixelRect(const QRectF& r) {
    // Rounds the edges, not the width: left 10.4 and right 110.7 become 10 and 111, and a
    // neighbour starting at 110.7 starts at 111 too. Rounding the width of 100.3 to 100 would
    // leave a gap of one pixel.
    const int left = qRound(r.left());
    const int top = qRound(r.top());
    return QRect(left, top, qRound(r.right()) - left, qRound(r.bottom()) - top);
}

} // namespace

JK_TRTCView::JK_TRTCView(const QRect& frame, qint64 type, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    m_state.type = type;
    m_state.isScreen = false;
    m_state.windowWidth = 1280;
    m_state.windowHeight = 720;
    m_state.studentHeight = 240;
    m_state.ownId = Singleton::defaultSingleton()->studentID();
    // Seating comes first because room entry, events and commands keep working with it. All the
    // parts must exist before creatUIWithModelType, whose updateUI asks m_fullView for its tile,
    // and before the event filter, which calls m_screenShare.
    m_seating = std::make_unique<JK_StageSeating>(*this, m_state);
    m_entry = std::make_unique<JK_StageRoomEntry>(*this, m_state, *m_seating);
    m_events = std::make_unique<JK_StageRoomEvents>(*this, m_state, *m_seating);
    m_commands = std::make_unique<JK_StageCommands>(*this, m_state, *m_seating);
    m_fullView = std::make_unique<JK_StageFullView>(*this, m_state);
    m_screenShare = std::make_unique<JK_StageScreenShare>(*this, m_state);

    creatUIWithModelType();
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("changeWindow"),
                                                     [this](const Notification&) { changed(); });
    qApp->installEventFilter(this);
}

JK_TRTCView::~JK_TRTCView() {
    // Filter and observer go first, so no event or notification reaches the stage while it is
    // being taken apart.
    qApp->removeEventFilter(this);
    NotificationCenter::defaultCenter()->removeObserver(this);
    setTimer(nullptr);
    // The tiles go before the parts that look after them; a tile shown over the whole window
    // belongs to the stage all the same.
    m_fullView->reclaimTile();
    qDeleteAll(m_state.StudentCameraArray);
    // The parts are members and are destroyed after this body; clearing the list keeps deleted
    // tiles out of the state they share.
    m_state.StudentCameraArray.clear();
    delete m_preview;
}

QWidget* JK_TRTCView::preview() {
    // Created on first use as a hidden child; later calls return the same widget.
    if (!m_preview) {
        m_preview = new QWidget(this);
        m_preview->hide();
    }
    return m_preview;
}

void JK_TRTCView::creatUIWithModelType() {
    for (int i = 0; i < JK_StageLayout::kTiles; ++i) {
        auto* tile = new JK_StudentCameraView(this);
        // This also shows the teacher mask on each tile; the updateUI below takes it off all but
        // tile 0.
        tile->setIsPlayStudentCamera(false);
        tile->setIsCloseMic(true);
        tile->setDoubleClickAction([this](JK_StudentCameraView* clicked) { onTileDoubleClicked(clicked); });
        m_state.StudentCameraArray.append(tile);
    }
    updateUI();
}

void JK_TRTCView::setModel(const JK_LiveModelPtr& model) {
    if (!model) {
        return;
    }
    m_state.model = model;
    m_state.ownId = Singleton::defaultSingleton()->studentID();
    // The type must be set before the main speaker, as hasMainSpeakerSeat() reads it: layout 5
    // takes the model's main speaker, layout 3 the teacher's account. Entering the room comes
    // last, when the state is complete. A null model changes nothing, so the class set before
    // stays.
    m_state.type = model->layoutMode();
    m_state.mainSpeakerUserID = m_state.hasMainSpeakerSeat() ? model->mainSpeakerId() : model->ownerAccount();
    enterTRTC();
}

void JK_TRTCView::setImModel(const JK_ImControlModel& command) {
    m_commands->setImModel(command);
}

void JK_TRTCView::setNStudentId(const QString& id) {
    m_state.nStudentId = id;
    m_events->onShareAnnounced(id);
}

bool JK_TRTCView::openRapidMode() const {
    return m_state.model ? m_state.model->openRapidMode() : m_state.openRapidMode;
}

void JK_TRTCView::setOpenRapidMode(bool on) {
    m_state.openRapidMode = on;
    // Written to both places, so openRapidMode() returns the new value with or without a class
    // model.
    if (m_state.model) {
        m_state.model->setOpenRapidMode(on);
    }
}

void JK_TRTCView::setTimer(QTimer* timer) {
    // A replaced timer is stopped and deleted by the stage; passing the current one again leaves
    // it running. deleteLater() allows a call from within the old timer's own timeout. Passing
    // nullptr just ends the countdown timer.
    if (m_state.timer && m_state.timer != timer) {
        m_state.timer->stop();
        m_state.timer->deleteLater();
    }
    m_state.timer = timer;
}

void JK_TRTCView::startSelfScreenShare() {
    m_screenShare->startSelfScreenShare();
}

void JK_TRTCView::changeUI() {
    updateUI();
}

void JK_TRTCView::keyDown(const QKeyEvent& event, bool ownWindow) {
    // What was typed is none of the stage's business: nothing of it is logged.
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("ResetShareView"));
    if (ownWindow && event.key() == Qt::Key_Escape && m_state.isScreen) {
        fullClick();
    }
}

bool JK_TRTCView::eventFilter(QObject* watched, QEvent* event) {
    // Every key press reaches its window first; seen there, it is counted once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        keyDown(*static_cast<QKeyEvent*>(event), watched == window()->windowHandle());
    }
    m_screenShare->watchEvent(watched, event);
    return false;
}

void JK_TRTCView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateUI();
}

void JK_TRTCView::storeSize() {
    m_state.windowWidth = width();
    m_state.windowHeight = height();
    // A third of the height: 720 gives 240.
    m_state.studentHeight = height() / 3.0;
}

void JK_TRTCView::changed() {
    storeSize();
    updateUI();
}

void JK_TRTCView::updateUI() {
    storeSize();
    JK_StageLayout::Input input;
    input.size = QSizeF(width(), height());
    input.type = m_state.type;
    input.pricePlanType = m_state.model ? m_state.model->pricePlanType() : 0;
    input.members = int(m_state.enterModelArray.size());
    input.mainSpeakerIsStudent = m_state.hasMainSpeakerSeat() && m_state.mainSpeakerIsStudent();
    // In layouts 1 and 5 an empty main speaker id counts as the teacher too, because it is neither
    // the student nor a classmate. In layouts 2, 3 and 4 this is true whatever the id.
    input.mainSpeakerIsTeacher = !m_state.hasMainSpeakerSeat() ||
                                 (!m_state.mainSpeakerIsStudent() && !m_state.mainSpeakerIsClassmate());
    input.teacherInRoom = m_state.teacherInRoom;
    input.mainSpeakerStudentLeave = m_state.mainSpeakerStudentLeave;
    const JK_StageLayout::Frames frames = JK_StageLayout::frames(input);

    const auto& tiles = m_state.StudentCameraArray;
    for (int i = 0; i < tiles.size(); ++i) {
        JK_StudentCameraView* tile = tiles.at(i);
        if (m_fullView->tile() == tile) {
            continue; // stays over the whole window until the full view is left
        }
        // A tile without a frame in this layout is moved to the parked rectangle rather than
        // hidden.
        tile->setGeometry(pixelRect(frames.at(i).value_or(JK_StageLayout::kParked)));
    }

    // Teacher masks and the main-speaker look.
    const bool planOne = input.pricePlanType == 1;
    for (int i = 0; i < tiles.size(); ++i) {
        JK_StudentCameraView* tile = tiles.at(i);
        if (i == 0) {
            // Tile 0 shows the mask whenever it plays no picture, whoever sits there. The other
            // tiles show it only under price plan type 1, and only on the teacher's own tile.
            // setIsMainSpeaker picks the mask's text, so in layouts 2, 3 and 4 tile 0 reads
            // "老师未进课堂" instead of "暂无主讲人".
            tile->teacherMaskView()->setVisible(!tile->isPlayStudentCamera());
            tile->setIsMainSpeaker(m_state.hasMainSpeakerSeat());
            continue;
        }
        tile->setIsMainSpeaker(false);
        tile->teacherMaskView()->setVisible(planOne && !tile->isPlayStudentCamera() &&
                                            m_state.isTeacher(tile->model().studentID()));
    }
}

void JK_TRTCView::emptyTilePass() {
    if (m_state.type != 5) {
        return;
    }
    const auto& tiles = m_state.StudentCameraArray;
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i)->model().studentID().isEmpty()) {
            // For a tile without a member setIsReduction hides the teacher mask, so tile 0 needs
            // it shown again afterwards; the other way round it would be lost.
            tiles.at(i)->setIsReduction(true);
            if (i == 0) {
                tiles.at(i)->teacherMaskView()->show();
            }
        }
    }
}

void JK_TRTCView::scheduleEmptyTilePass(int delayMs) {
    // With this as context the call is dropped if the stage is destroyed first. The layout type is
    // read when the timer fires, so a change away from 5 in the meantime cancels the pass.
    QTimer::singleShot(delayMs, this, [this] { emptyTilePass(); });
}

void JK_TRTCView::callBackBlock() {
    // A copy: leaving the class may destroy the stage while the callback runs.
    const auto block = m_state.backBlock;
    if (block) {
        block();
    }
}

void JK_TRTCView::onTileDoubleClicked(JK_StudentCameraView* tile) {
    // fullClick both enters and leaves the full view. A double click on the enlarged tile leaves
    // it, one on tile 0 enters it while none is enlarged, and other tiles do nothing. value(0)
    // gives nullptr on an empty list.
    if (tile == m_fullView->tile() || (!m_state.isScreen && tile == m_state.StudentCameraArray.value(0))) {
        fullClick();
    }
}

void JK_TRTCView::enterTRTC() {
    m_entry->enterTRTC();
}

void JK_TRTCView::fullClick() {
    m_fullView->fullClick();
}

void JK_TRTCView::timeji() {
    m_events->timeji();
}

void JK_TRTCView::playStudenCamerWithUserID(const QString& userId, qint64 memberType) {
    m_seating->playStudenCamerWithUserID(userId, memberType);
}

void JK_TRTCView::exChangUI(const QString& /*teacherId*/, qint64 layoutType) {
    // Only the layout type is passed on; the teacher's id is not used.
    m_seating->exChangUI(layoutType);
}

void JK_TRTCView::exchangMainSpeaker(const QString& userId) {
    m_seating->exchangMainSpeaker(userId);
}

void JK_TRTCView::startQuicknessMode() {
    m_commands->startQuicknessMode();
}

void JK_TRTCView::cancelQuicknessMode() {
    m_commands->cancelQuicknessMode();
}

void JK_TRTCView::onEnterRoom(int result) {
    m_entry->onEnterRoom(result);
}

void JK_TRTCView::onExitRoom(int reason) {
    callBackBlock(); // may end the stage
    // After the callback the stage may be gone, so only the argument and a static function are
    // used from here on.
    if (reason == rtc::LeftConnectionLost) {
        JK_StageRoomEvents::showClassLostNotice();
    }
}

void JK_TRTCView::roomReentered() {
    m_events->onRoomReentered();
}

void JK_TRTCView::onRemoteUserEnterRoom(const QString& userId) {
    m_events->onRemoteUserEnterRoom(userId);
}

void JK_TRTCView::onRemoteUserLeaveRoom(const QString& userId, int reason) {
    m_events->onRemoteUserLeaveRoom(userId, reason);
}

void JK_TRTCView::onUserVideoAvailable(const QString& userId, bool available) {
    m_events->onUserVideoAvailable(userId, available);
}

void JK_TRTCView::onUserSubStreamAvailable(const QString& userId, bool available) {
    m_events->onUserSubStreamAvailable(userId, available);
}

void JK_TRTCView::onFirstVideoFrame(const QString& userId, int streamType, int width, int height) {
    m_events->onFirstVideoFrame(userId, streamType, width, height);
}

void JK_TRTCView::onUserAudioAvailable(const QString& userId, bool available) {
    m_events->onUserAudioAvailable(userId, available);
}

void JK_TRTCView::onUserVoiceVolume(const QList<rtc::VoiceLevel>& levels, int totalVolume) {
    m_events->onUserVoiceVolume(levels, totalVolume);
}

void JK_TRTCView::onStatistics(const rtc::Statistics& statistics) {
    m_events->onStatistics(statistics);
}

void JK_TRTCView::onNetworkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>& remote) {
    m_events->onNetworkQuality(local, remote);
}

void JK_TRTCView::onError(int code, const QString& message, const QVariantMap& /*extra*/) {
    qWarning().noquote() << QStringLiteral("stage: engine error %1 %2").arg(code).arg(message);
}

void JK_TRTCView::onWarning(int code, const QString& message, const QVariantMap& /*extra*/) {
    qInfo().noquote() << QStringLiteral("stage: engine warning %1 %2").arg(code).arg(message);
    // Reconnecting is the one warning that is acted on; the others are just logged.
    if (code == rtc::WarningRoomReconnecting) {
        m_events->onConnectionLost();
    }
}
