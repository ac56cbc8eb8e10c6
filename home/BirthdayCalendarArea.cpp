/*
 * Lays out a fixed row of year and month controls and keeps a calendar view fitted beneath it. The
 * constructor creates the arrows and number labels first, because makeCalendar() hands those
 * labels to the calendar and wires the arrows to a callback. A calendar made here or supplied by
 * the form goes through placeCalendar(), and later size changes recompute its geometry from the
 * remembered pointer.
 */
#include "home/BirthdayCalendarArea.h"

#include "core/NSColor.h"
#include "core/NSView.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "widgets/AgeCalendarView.h"

#include <QLabel>
#include <QPushButton>

BirthdayCalendarArea::BirthdayCalendarArea(QWidget* parent) : BaseView(parent) {
    setObjectName(QStringLiteral("calendarBackView"));
    setColor(Qt::white);
    NSView::setBorderColor(this, NSColor::colorWithHexString(QStringLiteral("#E8E8E8")), 1);
    resize(kWidth, kHeight);

    m_leftYear = arrow(QStringLiteral(":/images/icon_qian.png"), QStringLiteral("上一年"), 10);
    m_yearLabel = number(34);
    WidgetFactory::label(this, QStringLiteral("年"), 14)->setGeometry(82, 4, 16, 24);
    m_rightYear = arrow(QStringLiteral(":/images/icon_hou.png"), QStringLiteral("下一年"), 100);
    m_leftMonth = arrow(QStringLiteral(":/images/icon_qian.png"), QStringLiteral("上个月"), 136);
    m_monthLabel = number(160);
    WidgetFactory::label(this, QStringLiteral("月"), 14)->setGeometry(208, 4, 16, 24);
    m_rightMonth = arrow(QStringLiteral(":/images/icon_hou.png"), QStringLiteral("下个月"), 224);
}

QPushButton* BirthdayCalendarArea::arrow(const QString& image, const QString& purpose, int x) {
    auto* button = new QPushButton(this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(8, 14));
    button->setAccessibleName(purpose);
    button->setToolTip(purpose);
    WidgetStyle::set(button, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(button, QStringLiteral("background"), QStringLiteral("transparent"));
    button->setGeometry(x, 4, 20, 24);
    return button;
}

// Right alignment keeps the digits next to their unit: the year field spans x 34 to 80, and its
// unit label starts at 82.
QLabel* BirthdayCalendarArea::number(int x) {
    QLabel* label = WidgetFactory::label(this, QString(), 14, QStringLiteral("#333333"),
                                         Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(x, 4, 46, 24);
    return label;
}

AgeCalendarView* BirthdayCalendarArea::makeCalendar(CalendarNavigationOwner* owner,
                                                    AgeCalendarViewDelegate* delegate,
                                                    std::function<void(qint64 code)> arrow) {
    auto* calendar = new AgeCalendarView(QRectF(0, 0, 250, 220), 200, 10, 15, 15, 30, 30, owner, m_monthLabel,
                                         m_yearLabel, nullptr, true);
    calendar->setDelegate(delegate);
    placeCalendar(calendar);
    const std::pair<QPushButton*, qint64> arrows[] = {
        {m_leftMonth, 0}, {m_rightMonth, 1}, {m_leftYear, 2}, {m_rightYear, 3}};
    for (const auto& [button, code] : arrows) {
        // The calendar is the connection's context object, so destroying it also ends these calls.
        // The init-capture copies the step code out of the loop's structured binding.
        connect(button, &QPushButton::clicked, calendar, [arrow, code = code] { arrow(code); });
    }
    return calendar;
}

AgeCalendarView* BirthdayCalendarArea::calendar() const {
    return m_calendar;
}

void BirthdayCalendarArea::placeCalendar(AgeCalendarView* calendar) {
    // Null only clears the remembered pointer, after which layoutCalendar() does nothing.
    m_calendar = calendar;
    if (calendar) {
        calendar->setParent(this);
        // setParent() hides a widget, so it must be shown again afterwards; lower() then keeps the
        // row's controls above it.
        calendar->show();
        calendar->lower();
        layoutCalendar();
    }
}

void BirthdayCalendarArea::resizeEvent(QResizeEvent* event) {
    BaseView::resizeEvent(event);
    layoutCalendar();
}

void BirthdayCalendarArea::layoutCalendar() {
    if (m_calendar) {
        // At the default height of 227, the top is 227 + 25 - 220 = 32, just under the navigation
        // row. A taller area moves the calendar down with its bottom edge rather than stretching
        // it.
        m_calendar->setGeometry(0, height() + kHiddenBottom - kCalendarHeight, width(), kCalendarHeight);
    }
}
