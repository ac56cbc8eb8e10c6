/*
 * Shows another participant's screen share in the class area and takes it down again. start
 * records the share and sets visibility at once; delayedStart later inserts the view, adjusts the
 * layout, builds the notice and title, and attaches the video. Every start and stop raises
 * m_generation, and delayed steps holding an older number do nothing. The view is shown only when
 * both m_shareShown and the state's isScreenShare are true, so changes of either must go through
 * the visibility methods to take effect.
 */
#include "classroom/LiveRemoteShare.h"

#include "classroom/ClassClockTexts.h"
#include "classroom/ClassroomSignalling.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveImages.h"
#include "classroom/LiveLayoutChange.h"
#include "classroom/LiveLayoutGeometry.h"
#include "classroom/LiveLeaving.h"
#include "classroom/LiveWindowView.h"
#include "cloud/rtc/RtcEngine.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSString.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

LiveRemoteShare::LiveRemoteShare(JK_LiveWindowController& window, QObject* parent)
    : QObject(parent), w(window) {
}

void LiveRemoteShare::onScreenShare(bool available, const QString& userId) {
    if (!w.views() || w.leaving()->hasLeft()) {
        return;
    }
    if (available) {
        start(userId);
    } else {
        stop(userId);
    }
}

void LiveRemoteShare::setShareVisible(bool shown) {
    // The wish is remembered even while the view is outside backView; insertShareView applies it
    // when the view is put in.
    m_shareShown = shown;
    if (isShareViewInBackView()) {
        w.views()->screenShareView()->setVisible(showsShareView());
    }
}

bool LiveRemoteShare::showsShareView() const {
    // Without a share running there is nothing to show: the view stays out of sight, whatever the
    // follow flag says, so that it never covers the board or the class area.
    return m_shareShown && w.state().isScreenShare;
}

// The teacher's share is shown whatever the follow flag says, a classmate's only while isFollow()
// is true. isScreenShare has to be set beforehand, or the view stays hidden in both cases.
void LiveRemoteShare::applyVisibility(bool teacher) {
    LiveWindowState& s = w.state();
    if (teacher) {
        setShareVisible(true);
        if (m_title) {
            m_title->hide();
        }
        if (m_notice) {
            m_notice->setVisible(m_shareShown);
        }
    } else {
        if (m_title) {
            m_title->show();
        }
        setShareVisible(Singleton::defaultSingleton()->isFollow());
        if (m_notice) {
            m_notice->hide();
        }
    }
    s.isShareStudent = !teacher;
}

void LiveRemoteShare::start(const QString& userId) {
    LiveWindowState& s = w.state();
    s.shareUserId = userId;
    s.isScreenShare = true;
    const bool teacher = ClassroomSignalling::isTeacherShare(userId, w.model()->ownerAccount());
    // For example, a start takes number 1 and a stop raises it to 2; the timer still holding 1
    // then finds a mismatch and does nothing.
    const quint64 generation = ++m_generation;
    QPointer<LiveRemoteShare> self(this);
    QTimer::singleShot(w.delays().layoutFollowUp, this, [self, generation, userId] {
        // A stop (or another start) in the meantime cancels this one.
        if (self && generation == self->m_generation && self->w.state().isScreenShare &&
            !self->w.leaving()->hasLeft()) {
            self->delayedStart(userId);
        }
    });
    applyVisibility(teacher);
    // True only when the view is still in place from an earlier share; otherwise delayedStart
    // inserts and pins it.
    if (isShareViewInBackView()) {
        // Where it belongs from the first moment it shows.
        pinShareView();
    }
    resetShareView();
}

void LiveRemoteShare::delayedStart(const QString& userId) {
    LiveWindowView* view = w.views();
    const QString owner = w.model()->ownerAccount();
    const bool teacher = ClassroomSignalling::isTeacherShare(userId, owner);
    // A second start without a stop between finds the timer running, so the clock counts on
    // instead of going back to zero.
    if (!m_timer) {
        w.state().screenShareTimeSeconds = 0;
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        connect(m_timer, &QTimer::timeout, this, &LiveRemoteShare::tick);
        m_timer->start();
    }
    // Insertion comes before pinning because setParent moves a widget to (0, 0) of its new parent.
    insertShareView();
    placeChatForShare(teacher);
    if (teacher) {
        JK_ImControlModel three;
        three.setType(QStringLiteral("layoutMode"));
        three.setState(QStringLiteral("3"));
        w.updateUIWIth(three, false);
    }
    // Pinned after the possible switch to layout 3, so the frame is computed with that change
    // already requested.
    pinShareView();
    if (!m_notice) {
        buildNotice();
    }
    QWidget* share = view->screenShareView();
    m_notice->setVisible(teacher && m_shareShown);
    makeTitle(ClassroomSignalling::rosterName(w.studentListArray(), userId));

    // stop works out the stream type from the same two ids, so the stream it detaches is the one
    // attached here.
    const int stream = ClassroomSignalling::shareStreamType(userId, owner);
    if (RtcEngine* engine = w.trtcEngine()) {
        engine->attachRemoteVideo(userId, stream, share);
        engine->setRemoteVideoFitMode(userId, stream, 1);
    }
}

void LiveRemoteShare::placeChatForShare(bool teacher) {
    // Only layout 4 shows the chat panel: in the column during a classmate's share. The teacher's
    // share switches to layout 3 right after, which takes the embedded chat away.
    LiveWindowState& s = w.state();
    if (s.type == 4) {
        w.layoutChange()->placeChatColumn();
        s.isShareStudent = !teacher;
    }
}

void LiveRemoteShare::insertShareView() {
    LiveWindowView* view = w.views();
    QWidget* share = view->screenShareView();
    if (share->parentWidget() != view->backView) {
        // setParent hides the widget, so its visibility has to be set again afterwards.
        share->setParent(view->backView);
        share->setVisible(showsShareView());
    }
    // Directly under the chat panel, which stays on top.
    share->raise();
    if (QWidget* panel = w.chatPanel()) {
        panel->raise();
    }
}

bool LiveRemoteShare::isShareViewInBackView() const {
    LiveWindowView* view = w.views();
    return view && view->screenShareView()->parentWidget() == view->backView;
}

void LiveRemoteShare::pinShareView() {
    LiveWindowView* view = w.views();
    QWidget* share = view->screenShareView();
    // With teacher_share set the view takes the whole background frame, otherwise just the
    // board's.
    const QRectF frame = w.state().teacher_share ? w.layoutChange()->backgroundFrame()
                                                 : w.layoutChange()->boardFrameInBackView();
    share->setGeometry(frame.toRect());
    if (m_notice) {
        // Notice and title are centred by hand and do not follow the view by themselves, so they
        // are moved on each pin. In a view 1000 wide the notice starts at x 375 and the title at
        // 381, the half pixel being dropped.
        m_notice->setGeometry((share->width() - 250) / 2, 25, 250, 30);
    }
    if (m_title) {
        m_title->setGeometry((share->width() - 237) / 2, 1, 237, 24);
    }
}

void LiveRemoteShare::resetShareView() {
    if (!w.views() || w.leaving()->hasLeft()) {
        return;
    }
    QPointer<LiveRemoteShare> self(this);
    const quint64 generation = m_generation;
    QTimer::singleShot(w.delays().layoutFollowUp, this, [self, generation] {
        if (!self || generation != self->m_generation || self->w.leaving()->hasLeft()) {
            return;
        }
        // This later pin matters in layout 4 alone; in other layouts, or with the view taken out,
        // nothing happens.
        if (self->w.state().type == 4 && self->isShareViewInBackView()) {
            self->pinShareView();
        }
    });
}

void LiveRemoteShare::buildNotice() {
    QWidget* share = w.views()->screenShareView();
    m_notice = new QWidget(share);
    m_notice->setObjectName(QStringLiteral("screenShareNoticeView"));
    m_notice->setAttribute(Qt::WA_StyledBackground);
    m_notice->setStyleSheet(QStringLiteral(
        "QWidget#screenShareNoticeView { background: rgba(0, 0, 0, 191); border-radius: 15px; }"));
    // The notice is first built after delayedStart has pinned the view, so it has to place itself
    // here with the same numbers as pinShareView.
    m_notice->setGeometry((share->width() - 250) / 2, 25, 250, 30);
    auto* icon = new QLabel(m_notice);
    icon->setPixmap(LiveImages::imageNamed(QStringLiteral("shareIcon"), QSize(12, 11)));
    icon->setGeometry(15, 10, 12, 11);
    m_noticeLabel =
        WidgetFactory::label(m_notice, QStringLiteral("Dolmesk课堂共享中"), 12, QStringLiteral("#FFFFFF"));
    m_noticeLabel->setGeometry(30, 0, 120, 30);
    auto* clock = new QLabel(m_notice);
    clock->setPixmap(LiveImages::imageNamed(QStringLiteral("shareTimeIcon"), QSize(12, 13)));
    clock->setGeometry(160, 9, 12, 13);
    m_timeLabel = WidgetFactory::label(m_notice, QStringLiteral("00:00:00"), 12, QStringLiteral("#FFFFFF"));
    m_timeLabel->setGeometry(175, 0, 70, 30);
}

void LiveRemoteShare::makeTitle(const QString& name) {
    QWidget* share = w.views()->screenShareView();
    // The newest title replaces an earlier one that no stop removed.
    delete m_title.data();
    m_title = new QPushButton(share);
    const QString text = QStringLiteral("正在观看%1的屏幕").arg(name);
    NSButton::setTitleColor(m_title, Qt::black, NSColor::colorWithHexString(QStringLiteral("#F0F0F0")),
                            QString(), 1, 12);
    auto* label = new QLabel(m_title);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    // The fixed text before the name is four characters long, so colouring starts at index 4. A
    // name of three characters colours indexes 4 to 6.
    label->setText(NSString::changeColor(text, NSColor::colorWithHexString(QStringLiteral("#4DC975")), 4,
                                         int(name.size()))
                       .toHtml());
    label->setGeometry(0, 0, 237, 24);
    // The label covers the whole button; letting the mouse through leaves the events to the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setAccessibleName(text);
    m_title->setGeometry((share->width() - 237) / 2, 1, 237, 24);
    // With no name found for the user the title stays hidden instead of showing a sentence with a
    // gap.
    m_title->setVisible(!name.isEmpty());
}

void LiveRemoteShare::stop(const QString& userId) {
    LiveWindowState& s = w.state();
    s.shareUserId = userId;
    s.isScreenShare = false;
    // Drops a delayedStart that is still waiting, which would otherwise bring the view back after
    // the stop.
    ++m_generation;
    stopClock();
    s.teacher_share = false;
    // The layout and main speaker models kept in the state are applied again, returning the class
    // to its arrangement outside the share.
    w.updateUIWIth(s.lastLayoutModel, false);
    if (StageSeam* stage = w.TRTCCustomView()) {
        stage->setImModel(s.lastMainSpeakerModel);
        stage->setNStudentId(QString());
    }
    if (RtcEngine* engine = w.trtcEngine()) {
        // The engine lets go of the video before takeDownViews removes the widget it was attached
        // to.
        engine->detachRemoteVideo(userId,
                                  ClassroomSignalling::shareStreamType(userId, w.model()->ownerAccount()));
    }
    takeDownViews();
    if (s.type == 4) {
        w.layoutChange()->placeChatColumn();
    }
}

// Also used when the student's own share stops, so it touches widgets only: the clock, the
// generation and the share state are left to the caller.
void LiveRemoteShare::takeDownViews() {
    LiveWindowView* view = w.views();
    if (!view) {
        return;
    }
    QWidget* share = view->screenShareView();
    if (share->parentWidget()) {
        share->hide();
        // Without this parent isShareViewInBackView is false, so later visibility changes cannot
        // show the view as a window of its own.
        share->setParent(nullptr);
    }
    // Both are children of the share view, which is taken out but not destroyed here, so they must
    // be deleted separately.
    delete m_notice.data();
    delete m_title.data();
    m_notice = nullptr;
    m_title = nullptr;
}

void LiveRemoteShare::stopClock() {
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        // The null pointer makes the next delayedStart create a new timer and count from zero.
        // Calling this with no clock running does nothing.
        m_timer = nullptr;
    }
}

void LiveRemoteShare::tick() {
    LiveWindowState& s = w.state();
    ++s.screenShareTimeSeconds;
    if (m_timeLabel) {
        m_timeLabel->setText(ClassClockTexts::shareClockText(s.screenShareTimeSeconds));
    }
}

void LiveRemoteShare::follow(bool shown) {
    if (!w.views() || w.leaving()->hasLeft()) {
        return;
    }
    setShareVisible(shown);
    if (m_notice) {
        // The notice belongs to the teacher's share, so following a classmate's share shows the
        // view without it.
        m_notice->setVisible(!w.state().isShareStudent && shown);
    }
}

void LiveRemoteShare::teacherShareChanged() {
    if (!w.views() || w.leaving()->hasLeft()) {
        return;
    }
    // The view may not be in backView yet when the teacher's share mode changes, so it is inserted
    // before it is pinned to the new frame.
    insertShareView();
    pinShareView();
}

void LiveRemoteShare::hideForWholeEnd() {
    if (!w.views()) {
        return;
    }
    // The hidden state is remembered in m_shareShown, so inserting the view again does not show it
    // until a later start or follow asks for it.
    setShareVisible(false);
    if (m_notice) {
        m_notice->hide();
    }
}
