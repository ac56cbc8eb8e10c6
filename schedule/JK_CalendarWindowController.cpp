/*
 * Lays out a month title with a step button on each side above a calendar view, and passes what
 * the user does to callbacks. Day touches arrive from the calendar through the delegate method,
 * month steps go to the callback set by setClickCallBack, and closing goes to the opener's
 * callback. An action whose callback is unset does nothing.
 */
#include "schedule/JK_CalendarWindowController.h"

#include "core/BaseWindow.h"
#include "core/WidgetFactory.h"
#include "schedule/CloseButtonRoute.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleRequests.h"
#include "widgets/YQCalendarView.h"

#include <QPushButton>

JK_CalendarWindowController::JK_CalendarWindowController(QObject* parent) : BaseWindowController(parent) {
}

void JK_CalendarWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    window()->setWindowTitle(QStringLiteral("选择日期"));
    setUpUI();
    // The window's close button ends in closeClick, so without a close callback nothing further is
    // done here.
    CloseButtonRoute::route(window(), this, [this] { closeClick(); });
}

// The month button must exist before the calendar, which takes it in its constructor. The title
// spans x 200 to 400, centred in the 600 wide window, with a 10 pixel gap to each arrow.
void JK_CalendarWindowController::setUpUI() {
    QWidget* w = window();
    monthBtn = new QPushButton(w);
    monthBtn->setFlat(true);
    // Read as the month it shows; nothing to press.
    monthBtn->setAccessibleDescription(QStringLiteral("月份"));
    monthBtn->setEnabled(false);
    monthBtn->setStyleSheet(
        QStringLiteral("border: none; background: transparent; font-size: 18px; color: #333333;"));
    monthBtn->setGeometry(200, 14, 200, 32);
    lastBtn = WidgetFactory::imageButton(w, QStringLiteral("上个月"), QStringLiteral("上个月"));
    nextBtn = WidgetFactory::imageButton(w, QStringLiteral("下个月"), QStringLiteral("下个月"));
    lastBtn->setGeometry(170, 20, 20, 20);
    nextBtn->setGeometry(410, 20, 20, 20);
    ScheduleImageView::setButtonImage(lastBtn, QStringLiteral("上个月"));
    ScheduleImageView::setButtonImage(nextBtn, QStringLiteral("下个月"));
    connect(lastBtn, &QPushButton::clicked, this, &JK_CalendarWindowController::leftClick);
    connect(nextBtn, &QPushButton::clicked, this, &JK_CalendarWindowController::rightClick);
    m_calendarView = new YQCalendarView(QRectF(0, 0, 600, 370), 320, 10, 30, 30, 30, 30, this, monthBtn,
                                        nullptr, nullptr, true, w);
    m_calendarView->setDelegate(this);
    // Anchored to the bottom: at the default height of 430 the calendar starts at y 60, leaving
    // that strip for the title row.
    m_calendarView->setGeometry(0, w->height() - 370, 600, 370);
}

void JK_CalendarWindowController::YQCalendarViewTouchedOneDay(const QString& date) {
    if (m_selectDateBlock) {
        m_selectDateBlock(ScheduleRequests::localMidnightMs(date));
    }
}

// The step's direction is the callback's argument: 0 for the previous month here, 1 for the next
// in rightClick.
void JK_CalendarWindowController::leftClick() {
    if (m_clickCallBack) {
        m_clickCallBack(0);
    }
}

void JK_CalendarWindowController::rightClick() {
    if (m_clickCallBack) {
        m_clickCallBack(1);
    }
}

void JK_CalendarWindowController::closeClick() {
    if (m_calendarClickClose) {
        m_calendarClickClose();
    }
}
