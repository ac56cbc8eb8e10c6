/*
 * Adapts the month grid of BaseCalendarView to picking a birthday, with Monday as first column and
 * optional steps by year. The constructors go through setUp, which builds the grid, hooks navigate
 * to the owner's callback and fills the owner's fields through freshLable. A clicked day passes
 * from dayButtonClicked to selectOneDay, which stores the choice, rebuilds the grid and then tells
 * the delegate. The chosen date string and the shown year and month live in the base class, and
 * loadData draws from them, so they must be set before it runs.
 */
#include "widgets/AgeCalendarView.h"

#include "widgets/AgeCalendarViewDelegate.h"
#include "widgets/CalendarNavigationOwner.h"
#include "widgets/YQCalendarEachDay.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPushButton>
#include <QVariant>

AgeCalendarView::AgeCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                                 qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                                 qreal weekToCalendarDistance, CalendarNavigationOwner* controller,
                                 QWidget* titleBtn, QWidget* todayBtn, QAbstractButton* todayWeekDayBtn,
                                 QWidget* parent)
    : BaseCalendarView(frame, withCalerdarHeight, monthToViewTopDistance, monthHeight, weekHeight,
                       monthToWeekDistance, weekToCalendarDistance, false, parent) {
    // This form is never in alert mode and has no year steps, so codes 2 and 3 lead back to today.
    setUp(controller, titleBtn, todayBtn, todayWeekDayBtn, false);
}

AgeCalendarView::AgeCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                                 qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                                 qreal weekToCalendarDistance, CalendarNavigationOwner* controller,
                                 QWidget* titleBtn, QWidget* todayBtn, QAbstractButton* todayWeekDayBtn,
                                 bool isAlert, QWidget* parent)
    : BaseCalendarView(frame, withCalerdarHeight, monthToViewTopDistance, monthHeight, weekHeight,
                       monthToWeekDistance, weekToCalendarDistance, isAlert, parent) {
    setUp(controller, titleBtn, todayBtn, todayWeekDayBtn, true);
}

void AgeCalendarView::setUp(CalendarNavigationOwner* controller, QWidget* titleBtn, QWidget* todayBtn,
                            QAbstractButton* todayWeekDayBtn, bool yearSteps) {
    // SetUp calls virtual methods such as weekTitles and weekViewFrame. It runs here and not in
    // the base constructor, where the overrides of this class would not yet be in effect.
    SetUp();
    m_todayMonthBtn = titleBtn;
    m_todayBtn = todayBtn;
    m_todayWeekDayBtn = todayWeekDayBtn;
    if (controller) {
        // The owner keeps the callback and may outlive the calendar; the guarded pointer turns a
        // late call into nothing.
        QPointer<AgeCalendarView> calendar(this);
        controller->setClickCallBack([calendar, yearSteps](qint64 code) {
            if (calendar) {
                calendar->navigate(code, yearSteps);
            }
        });
    }
    freshLable();
}

void AgeCalendarView::navigate(qint64 code, bool yearSteps) {
    const bool step = code == 0 || code == 1 || (yearSteps && (code == 2 || code == 3));
    if (!step) {
        backToToday();
        return;
    }
    // The frames are settled for the current folded state before the step, which then fills the
    // spare grid.
    changeFrameWithIsPackUp(isPackUp(), true);
    switch (code) {
    case 0:
        preMonth();
        break;
    case 1:
        nextMonth();
        break;
    case 2:
        preYear();
        break;
    // Only code 3 gets here, as other codes have already returned above.
    default:
        nextYear();
        break;
    }
    freshLable();
}

void AgeCalendarView::preYear() {
    // Only year and month move, so no day such as 29 February can become invalid. At year 1 stepTo
    // refuses and the display stays.
    stepTo(showYear() - 1, showMonth(), -1);
}

void AgeCalendarView::nextYear() {
    stepTo(showYear() + 1, showMonth(), 1);
}

void AgeCalendarView::selectOneDay(QAbstractButton* button) {
    auto* cell = button ? qobject_cast<YQCalendarEachDay*>(button->parentWidget()) : nullptr;
    // The button must be the number button of a cell still in use. cells() leaves out cells that
    // are retired but not yet deleted.
    if (!cell || !cells().contains(cell) || cell->lab() != button) {
        return;
    }
    setSelectStringValue(cell->dateString());
    // The rebuild retires the clicked cell, so the date is stored first and the delegate is given
    // the stored string.
    loadData();
    if (AgeCalendarViewDelegate* delegate = m_delegate.get()) {
        delegate->AgeCalendarViewTouchedOneDay(selectString());
    }
}

void AgeCalendarView::setSelectString(const QString& selectString) {
    const QDate date = dateFromText(selectString);
    if (!date.isValid()) {
        // The month on screen stays. With no choice stored, the rebuild marks today if that month
        // contains it.
        setSelectStringValue(QString());
        loadData();
        return;
    }
    setSelectStringValue(dateText(date));
    setShowYear(date.year());
    setShowMonth(date.month());
    loadData();
    freshLable();
}

QString AgeCalendarView::birthdayDateString(const QString& birthday) {
    bool ok = false;
    qint64 time = birthday.trimmed().toLongLong(&ok);
    if (!ok || time == 0) {
        return QString();
    }
    // Digits are counted on the parsed number, so spaces and leading zeros do not matter.
    // 1456833600000 has 13 and becomes 1456833600 seconds, noon UTC on 1 March 2016; the local
    // date is taken from that.
    const qsizetype digits = QString::number(time).size();
    if (digits >= 12 && digits <= 14) {
        time /= 1000;
    }
    return dateText(QDateTime::fromSecsSinceEpoch(time, Qt::LocalTime).date());
}

void AgeCalendarView::freshLable() {
    if (m_todayWeekDayBtn) {
        m_todayWeekDayBtn->setText(showWeekDay());
    }
    if (m_todayBtn) {
        // The text is written as a property because the field is a plain QWidget pointer whose
        // concrete class may vary.
        m_todayBtn->setProperty("text", QString::number(showYear()));
    }
    if (m_todayMonthBtn) {
        m_todayMonthBtn->setProperty("text", QString::number(showMonth()));
    }
}

QStringList AgeCalendarView::weekTitles() const {
    return {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
            QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
}

QRectF AgeCalendarView::weekViewFrame() const {
    // The titles sit directly on top of the 200 high grid, as y counts upwards from the bottom
    // edge.
    return isAlert() ? QRectF(0, 200, 250, 20) : QRectF(0, 200, 400, 30);
}

QRectF AgeCalendarView::weekTitleFrame(int index, qreal width) const {
    return QRectF(width / 7 * index, 0, width / 7, 20);
}

qreal AgeCalendarView::gridHeight() const {
    return isPackUp() ? 70 : 200;
}

int AgeCalendarView::columnOf(const QDate& date) const {
    return date.dayOfWeek() - 1; // Monday first
}

qreal AgeCalendarView::rowHeight(const QDate& firstDay, qreal gridHeight) const {
    const int weekDay = firstDay.dayOfWeek();
    // A 31-day month starting on Saturday fills 5 + 31 = 36 places and needs a sixth row. At
    // height 200 a row is 28.3 high with six rows and 35 with five.
    const qreal rows = (weekDay == Qt::Saturday || weekDay == Qt::Sunday) ? 6 : 5;
    return gridHeight / rows - 5;
}

qreal AgeCalendarView::firstRowBase() const {
    return isAlert() ? 170 : 165;
}

QRectF AgeCalendarView::cellFrame(qreal x, qreal y, qreal width, qreal height) const {
    // Cells are always 30 wide. In the 250 wide alert form the columns are about 35 apart, so
    // neighbours do not overlap.
    Q_UNUSED(width)
    return QRectF(x - 5, y, 30, height);
}

void AgeCalendarView::dayButtonClicked(QAbstractButton* button) {
    selectOneDay(button);
}
