/*
 * Asks the server for its time once and from then on counts seconds locally, without reading the
 * computer's clock. The reply starts two timers whose counters live in the window's shared state:
 * one for the lesson's running time, one for the time since the reply. Each lesson tick queues a
 * refresh that turns both counters into the texts on screen. Stopping is final, and a reply that
 * arrives afterwards starts nothing.
 */
#include "classroom/LiveClassClock.h"

#include "classroom/ClassClockTexts.h"
#include "classroom/ClassroomSignalling.h"
#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveWindowView.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/Singleton.h"
#include "platform/JsonMapper.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

LiveClassClock::LiveClassClock(JK_LiveWindowController& window, QObject* parent)
    : QObject(parent), w(window) {
}

void LiveClassClock::liveTime() {
    getCurrentTime();
}

void LiveClassClock::getCurrentTime() {
    // The reply comes later, when the clock may already be destroyed, so it is reached through a
    // guarded pointer.
    QPointer<LiveClassClock> self(this);
    // The failure callback is empty: without a reply no timer starts and the texts are never
    // refreshed from here.
    GetManager::httpManagerWithUrl(
        QStringLiteral("/common/selectServerTime"), QJsonObject(), 0,
        [self](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            // The time is accepted both as a JSON number and as text.
            const qint64 ms = data.isDouble() ? JsonMapper::integerValueOfNumber(data.toDouble())
                                              : ClassroomSignalling::integerValue(data.toString());
            self->start(ms);
        },
        [](const QString&, int) {});
}

// The first time received wins: while the timers run, a further call changes neither the counters
// nor the start time.
void LiveClassClock::start(qint64 serverMs) {
    if (m_stopped || m_timer) {
        return;
    }
    LiveWindowState& s = w.state();
    s.enterClassTime = serverMs;
    s.liveTimeSeconds = ClassClockTexts::lessonSeconds(
        serverMs, ClassClockTexts::millisOf(w.model()->classTimetableStartTime()));
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &LiveClassClock::liveTImesSecons);
    m_timer->start();
    m_selfEnterTimer = new QTimer(this);
    m_selfEnterTimer->setInterval(1000);
    connect(m_selfEnterTimer, &QTimer::timeout, this, &LiveClassClock::selfEnterTimeSeconds);
    m_selfEnterTimer->start();
}

// Deferring the refresh gives a selfEnterTimeSeconds tick that is due at the same moment the
// chance to count before the texts are made.
void LiveClassClock::liveTImesSecons() {
    ++w.state().liveTimeSeconds;
    // The texts right after the current timer event.
    QTimer::singleShot(0, this, &LiveClassClock::refreshTexts);
}

void LiveClassClock::refreshTexts() {
    LiveWindowView* view = w.views();
    // A refresh queued by the last tick can still run after stop(), so the flag is tested here
    // too.
    if (!view || m_stopped) {
        return;
    }
    const LiveWindowState& s = w.state();
    const JK_LiveModelPtr& model = w.model();
    const QString ids =
        QStringLiteral("%1/%2").arg(model->roomID()).arg(Singleton::defaultSingleton()->studentID());
    // Name and numbers rarely change, so the captions are set and the top bar laid out again only
    // on a difference, not every second. Room 12 and student 34 read "12/34".
    if (view->classNameLabel->text() != model->className() || view->IDBtn->text() != ids) {
        view->classNameLabel->setText(model->className());
        view->IDBtn->setText(ids);
        LiveWindowView::announceCaption(view->IDBtn);
        view->layoutTopBar(s.navLeft, s.navTop, s.navRight);
    }
    // The present server time, made from the received time and the seconds counted since.
    const qint64 now = ClassClockTexts::millisAfter(s.enterClassTime, s.selfEnterSeconds);
    const ClassClockTexts::Texts t = ClassClockTexts::texts(
        s.liveTimeSeconds, now, ClassClockTexts::millisOf(model->endTime()), model->className());
    // Has to be compared before setTitleColor, which is handed the new text; afterwards the change
    // could not be seen and would not be announced.
    const bool clockChanged = view->timeBtn->text() != t.button;
    NSButton::setTitleColor(view->timeBtn, t.colour, Qt::white, t.button, 0, 12);
    if (clockChanged) {
        LiveWindowView::announceCaption(view->timeBtn);
    }
    view->timeBtn->setProperty("titleColour", t.colour);
    // The four spaces between name and clock stay four.
    view->shareSelfTitleLabel->setText(
        QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(t.strip.toHtml()));
}

// Kept apart from liveTimeSeconds, whose starting value depends on the timetable.
void LiveClassClock::selfEnterTimeSeconds() {
    ++w.state().selfEnterSeconds;
}

// m_stopped is never reset, so start() refuses from here on. Calling this before the timers exist
// is harmless, as deleting a null pointer does nothing. The pointers are cleared because the
// accessors hand them out.
void LiveClassClock::stop() {
    m_stopped = true;
    delete m_timer;
    delete m_selfEnterTimer;
    m_timer = nullptr;
    m_selfEnterTimer = nullptr;
}
