/*
 * Adds choosing, lesson counts and outside navigation to the base calendar. A build passes through
 * willBuildMonth, which prepares the row numbers and the counts, and didBuildCell, which fills a
 * cell and records its button. A choice goes the other way: selectOneDay stores the date, rebuilds
 * the grid through loadData and then tells the delegate. The chosen date string is the lasting
 * state; buttons and row numbers are worked out again for the month being built.
 */
#include "widgets/YQCalendarView.h"

#include "platform/JsonMapper.h"
#include "widgets/CalendarNavigationOwner.h"
#include "widgets/YQCalendarEachDay.h"
#include "widgets/YQCalendarViewDelegate.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPushButton>

namespace {

// A time of 12 to 14 decimal digits is milliseconds, any other seconds since 1970.
QDate localDateOf(const QJsonValue& value) {
    // Text is parsed only when the value is not a number; a missing value reads as empty text,
    // fails to parse and ends as an invalid date.
    bool ok = value.isDouble();
    qint64 time =
        ok ? JsonMapper::integerValueOfNumber(value.toDouble()) : value.toString().trimmed().toLongLong(&ok);
    if (!ok) {
        return QDate();
    }
    // For example, 1700000000000 has 13 digits and is divided down to 1700000000, while 1700000000
    // has 10 and is used unchanged.
    const qsizetype digits = QString::number(time).size();
    if (digits >= 12 && digits <= 14) {
        time /= 1000;
    }
    return QDateTime::fromSecsSinceEpoch(time, Qt::LocalTime).date();
}

} // namespace

YQCalendarView::YQCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                               qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                               qreal weekToCalendarDistance, CalendarNavigationOwner* controller,
                               QAbstractButton* titleBtn, QAbstractButton* todayBtn,
                               QAbstractButton* todayWeekDayBtn, QWidget* parent)
    : YQCalendarView(frame, withCalerdarHeight, monthToViewTopDistance, monthHeight, weekHeight,
                     monthToWeekDistance, weekToCalendarDistance, controller, titleBtn, todayBtn,
                     todayWeekDayBtn, false, parent) {
}

YQCalendarView::YQCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                               qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                               qreal weekToCalendarDistance, CalendarNavigationOwner* controller,
                               QAbstractButton* titleBtn, QAbstractButton* todayBtn,
                               QAbstractButton* todayWeekDayBtn, bool isAlert, QWidget* parent)
    : BaseCalendarView(frame, withCalerdarHeight, monthToViewTopDistance, monthHeight, weekHeight,
                       monthToWeekDistance, weekToCalendarDistance, isAlert, parent) {
    // Called from this constructor's body, not the base's, so virtual calls made during set-up
    // reach the overrides of this class.
    setUp(controller, titleBtn, todayBtn, todayWeekDayBtn);
}

void YQCalendarView::setUp(CalendarNavigationOwner* controller, QAbstractButton* titleBtn,
                           QAbstractButton* todayBtn, QAbstractButton* todayWeekDayBtn) {
    // The title button is still null while this runs, so a freshLable call before the assignments
    // below writes nothing; the one at the end of setUp fills the title.
    SetUp();
    m_todayMonthBtn = titleBtn;
    m_todayBtn = todayBtn;
    m_todayWeekDayBtn = todayWeekDayBtn;
    if (controller) {
        // The callback may outlive the calendar, so it holds a guarded pointer and does nothing
        // once the calendar is destroyed.
        QPointer<YQCalendarView> calendar(this);
        controller->setClickCallBack([calendar](qint64 code) {
            if (calendar) {
                calendar->navigate(code);
            }
        });
    }
    freshLable();
}

void YQCalendarView::navigate(qint64 code) {
    if (code == 0 || code == 1) {
        // Passes the current fold state back in, so stepping a month does not toggle between week
        // and month.
        changeFrameWithIsPackUp(isPackUp(), true);
        if (code == 0) {
            preMonth();
        } else {
            nextMonth();
        }
        freshLable();
        return;
    }
    backToToday();
}

void YQCalendarView::selectOneDay(QAbstractButton* button) {
    YQCalendarEachDay* cell = nullptr;
    if (button) {
        // Only a number button of the visible grid counts.
        if (!m_buttonArray.contains(qobject_cast<QPushButton*>(button))) {
            return;
        }
        // Works because each cell creates its number button as its own direct child.
        cell = qobject_cast<YQCalendarEachDay*>(button->parentWidget());
    } else {
        const QDate today = QDate::currentDate();
        if (today.year() != showYear() || today.month() != showMonth()) {
            setShowYear(today.year());
            setShowMonth(today.month());
            loadData();
            freshLable();
        }
        cell = cellForDate(today);
    }
    // Without a cell the stored choice stays as it was and the delegate is not called.
    if (!cell) {
        return;
    }
    // The choice must be stored before loadData, since willBuildMonth reads it to find the chosen
    // row. The rebuild replaces the grid, so the cell is not used after it and the delegate gets
    // selectString() instead.
    setSelectStringValue(cell->dateString());
    m_selectRow = m_rowCount - 1 - rowOf(dateFromText(cell->dateString()));
    loadData();
    if (YQCalendarViewDelegate* delegate = m_delegate.get()) {
        delegate->YQCalendarViewTouchedOneDay(selectString());
    }
}

void YQCalendarView::setClassCountArray(const QJsonArray& classCountArray) {
    m_classCountArray = classCountArray;
    loadData();
}

void YQCalendarView::freshLable() {
    if (m_todayMonthBtn) {
        m_todayMonthBtn->setText(QStringLiteral("%1年%2月").arg(showYear()).arg(showMonth()));
    }
}

QStringList YQCalendarView::weekTitles() const {
    return {QStringLiteral("周日"), QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
            QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六")};
}

QRectF YQCalendarView::weekViewFrame() const {
    return isAlert() ? QRectF(0, 330, 600, 30) : QRectF(0, 200, 400, 30);
}

QRectF YQCalendarView::weekTitleFrame(int index, qreal width) const {
    // Titles step by a seventh of the width but are narrower: at width 400 the step is about 57.1
    // and the title about 51.4, leaving a gap of about 5.7.
    return QRectF(width / 7 * index, 0, (width - 40) / 7, weekHeight());
}

qreal YQCalendarView::gridHeight() const {
    if (isPackUp()) {
        return 70;
    }
    return isAlert() ? 320 : 200;
}

int YQCalendarView::columnOf(const QDate& date) const {
    // Qt numbers Monday 1 to Sunday 7, so Sunday becomes 0 and Saturday stays 6.
    return date.dayOfWeek() % 7; // Sunday first
}

qreal YQCalendarView::rowHeight(const QDate& firstDay, qreal gridHeight) const {
    const int weekDay = firstDay.dayOfWeek();
    // Decided by the first weekday alone, not the month's length: 31 days from a Friday need 5 +
    // 31 = 36 places, more than five rows hold. A grid of 200 then gets rows of about 33.3 instead
    // of 40.
    return (weekDay == Qt::Friday || weekDay == Qt::Saturday) ? gridHeight / 6 : gridHeight / 5;
}

qreal YQCalendarView::firstRowBase() const {
    return isAlert() ? 280 : 165;
}

QRectF YQCalendarView::cellFrame(qreal x, qreal y, qreal width, qreal height) const {
    return QRectF(x, y, width, height);
}

void YQCalendarView::willBuildMonth(int year, int month) {
    // didBuildCell only appends, so the buttons of the previous build have to go first.
    m_buttonArray.clear();
    m_rowCount = rowCountOf(year, month);
    // The chosen day's week row follows it whenever its month is built.
    const QDate chosen = dateFromText(selectString());
    // When the choice lies in another month, or there is none, m_selectRow keeps its earlier
    // value.
    if (chosen.isValid() && chosen.year() == year && chosen.month() == month) {
        m_selectRow = m_rowCount - 1 - rowOf(chosen);
    }
    m_countsByDate = countsByDate(m_classCountArray);
}

QHash<QDate, QString> YQCalendarView::countsByDate(const QJsonArray& classCountArray) {
    QHash<QDate, QString> counts;
    for (const QJsonValue& item : classCountArray) {
        const QJsonObject entry = item.toObject();
        const QDate date = localDateOf(entry.value(QStringLiteral("date")));
        // Going through a variant lets the number 3 and the text "3" give the same caption.
        const QString count = entry.value(QStringLiteral("count")).toVariant().toString();
        if (date.isValid() && !count.isEmpty()) {
            counts.insert(date, count); // the last item of a day stays
        }
    }
    return counts;
}

void YQCalendarView::didBuildCell(YQCalendarEachDay* cell, const QDate& date) {
    const auto count = m_countsByDate.constFind(date);
    // A day without an entry gets no setCount call, so its caption stays hidden as constructed.
    if (count != m_countsByDate.constEnd()) {
        cell->setCount(QStringLiteral("%1节").arg(*count));
    }
    m_buttonArray.append(cell->lab());
}

int YQCalendarView::foldedRowFromTop() const {
    // Undoes the stored form: with 5 rows, the top row is kept as 4 and comes back as 5 - 1 - 4 =
    // 0.
    return int(m_rowCount - 1 - m_selectRow);
}

void YQCalendarView::dayButtonClicked(QAbstractButton* button) {
    selectOneDay(button);
}

void YQCalendarView::didStepMonth() {
    // Outside alert mode a month step also chooses the first day built, so the delegate hears of
    // it; in alert mode the choice is left alone. The empty check protects first(), which needs at
    // least one button.
    if (!isAlert() && !m_buttonArray.isEmpty()) {
        selectOneDay(m_buttonArray.first());
    }
}
