#pragma once

#include "widgets/BaseCalendarView.h"
#include "widgets/WeakDelegate.h"
#include "widgets/YQCalendarViewDelegate.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>

class CalendarNavigationOwner;
class QPushButton;

// The month calendar of the schedule page (normal mode: 400 × 250, lesson counts under the days,
// folding to one week) and of the date-picker window (alert mode: 600 × 370). Sunday is the first
// column. It has no navigation buttons of its own: its initialiser installs the navigation on the
// owner's clickCallBack (0 previous month, 1 next month, any other value back to today) and
// writes "%d年%d月" into the owner's title button. Chosen days reach the delegate as "yyyy-MM-dd".
class YQCalendarView : public BaseCalendarView {
    Q_OBJECT
public:
    // The layout values are kept; only weekHeight (the weekday headers' height) is used. The owner
    // places the calendar; controller, titleBtn, todayBtn and todayWeekDayBtn may be null.
    YQCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                   qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                   qreal weekToCalendarDistance, CalendarNavigationOwner* controller,
                   QAbstractButton* titleBtn, QAbstractButton* todayBtn, QAbstractButton* todayWeekDayBtn,
                   QWidget* parent = nullptr);
    YQCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                   qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                   qreal weekToCalendarDistance, CalendarNavigationOwner* controller,
                   QAbstractButton* titleBtn, QAbstractButton* todayBtn, QAbstractButton* todayWeekDayBtn,
                   bool isAlert, QWidget* parent = nullptr);

    // Chooses the day of a number button of the visible grid; null chooses today (showing today's
    // month first when another month is on screen). The delegate hears of the choice.
    void selectOneDay(QAbstractButton* button = nullptr);

    // Lesson counts per day: objects {"date": milliseconds or seconds since 1970 (number or
    // decimal text), "count": any value}; a count is shown as "%@节" under the day whose local date
    // is the item's date. Setting the list rebuilds the visible month.
    QJsonArray classCountArray() const { return m_classCountArray; }
    void setClassCountArray(const QJsonArray& classCountArray);
    // The counts of such a list by local date (the last item of a day stays); items without a date
    // or a count are left out.
    static QHash<QDate, QString> countsByDate(const QJsonArray& classCountArray);

    YQCalendarViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(YQCalendarViewDelegate* delegate) { m_delegate.set(delegate); }

    // The number buttons of the last build, in date order.
    QList<QPushButton*> buttonArray() const { return m_buttonArray; }
    // Rows of the month last built (5 or 6; a month that ends on a Saturday counts one more than
    // it fills), and the chosen day's row stored as rowCount − 1 − its row from the top.
    qint64 rowCount() const { return m_rowCount; }
    qint64 selectRow() const { return m_selectRow; }

    QAbstractButton* todayMonthBtn() const { return m_todayMonthBtn; }
    QAbstractButton* todayBtn() const { return m_todayBtn; }
    QAbstractButton* todayWeekDayBtn() const { return m_todayWeekDayBtn; }

    void freshLable() override;

protected:
    QStringList weekTitles() const override;
    QRectF weekViewFrame() const override;
    QRectF weekTitleFrame(int index, qreal width) const override;
    int weekTitleFontSize() const override { return 16; }
    qreal gridHeight() const override;
    int columnOf(const QDate& date) const override;
    qreal rowHeight(const QDate& firstDay, qreal gridHeight) const override;
    qreal firstRowBase() const override;
    QRectF cellFrame(qreal x, qreal y, qreal width, qreal height) const override;
    QSize alertFrameSize() const override { return QSize(600, 370); }
    void willBuildMonth(int year, int month) override;
    void didBuildCell(YQCalendarEachDay* cell, const QDate& date) override;
    int foldedRowFromTop() const override;
    void dayButtonClicked(QAbstractButton* button) override;
    void didStepMonth() override;

private:
    void setUp(CalendarNavigationOwner* controller, QAbstractButton* titleBtn, QAbstractButton* todayBtn,
               QAbstractButton* todayWeekDayBtn);
    void navigate(qint64 code);

    WeakDelegate<YQCalendarViewDelegate> m_delegate;
    QJsonArray m_classCountArray;
    QHash<QDate, QString> m_countsByDate;
    QList<QPushButton*> m_buttonArray;
    qint64 m_rowCount = 0;
    qint64 m_selectRow = 0;
    QPointer<QAbstractButton> m_todayMonthBtn;
    QPointer<QAbstractButton> m_todayBtn;
    QPointer<QAbstractButton> m_todayWeekDayBtn;
};
