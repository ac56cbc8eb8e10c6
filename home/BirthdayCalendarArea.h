#pragma once

#include "core/BaseView.h"

#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class AgeCalendarView;
class AgeCalendarViewDelegate;
class CalendarNavigationOwner;

// The birthday area of a child form: a row with the year and the month of the calendar, each
// between a back and a forward arrow, above the birthday calendar. The form makes the calendar
// with the two number fields of this row and hands it to placeCalendar(); the arrows are the
// form's to connect. The calendar's bottom 25 points (an empty strip) are left outside the area.
class BirthdayCalendarArea : public BaseView {
    Q_OBJECT
public:
    explicit BirthdayCalendarArea(QWidget* parent = nullptr);

    QLabel* selectBirthDayMonthLabel() const { return m_monthLabel; }
    QLabel* selectBirthdayYearLabel() const { return m_yearLabel; }
    QPushButton* leftMonthButton() const { return m_leftMonth; }
    QPushButton* rightMonthButton() const { return m_rightMonth; }
    QPushButton* leftYearButton() const { return m_leftYear; }
    QPushButton* rightYearButton() const { return m_rightYear; }

    // Makes the form's birthday calendar (alert style, 250 × 220) with this row's number fields and
    // places it. The form owns its navigation and hears of picked days; each arrow runs `arrow`
    // with its step code (0 previous month, 1 next month, 2 previous year, 3 next year).
    AgeCalendarView* makeCalendar(CalendarNavigationOwner* owner, AgeCalendarViewDelegate* delegate,
                                  std::function<void(qint64 code)> arrow);
    // The calendar becomes a subview: its left and right edges on the area's, its bottom edge 25
    // below the area's bottom edge, 220 high.
    void placeCalendar(AgeCalendarView* calendar);
    AgeCalendarView* calendar() const;

    static constexpr int kWidth = 250;
    static constexpr int kNavigationHeight = 32;
    static constexpr int kCalendarHeight = 220;
    static constexpr int kHiddenBottom = 25;
    static constexpr int kHeight = kNavigationHeight + kCalendarHeight - kHiddenBottom;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* arrow(const QString& image, const QString& purpose, int x);
    QLabel* number(int x);
    void layoutCalendar();

    QLabel* m_monthLabel = nullptr;
    QLabel* m_yearLabel = nullptr;
    QPushButton* m_leftMonth = nullptr;
    QPushButton* m_rightMonth = nullptr;
    QPushButton* m_leftYear = nullptr;
    QPushButton* m_rightYear = nullptr;
    QPointer<AgeCalendarView> m_calendar;
};
