#pragma once

#include "widgets/AgeCalendarViewDelegate.h"
#include "widgets/BaseCalendarView.h"
#include "widgets/WeakDelegate.h"

#include <QPointer>

class CalendarNavigationOwner;

// The birthday calendar of the child forms (250 × 220 in alert mode). Monday is the first column.
// Its initialiser installs the navigation on the owner's clickCallBack and writes the year and the
// month as plain numbers ("2016", "3") into the owner's two text fields. A clicked day is chosen
// and reaches the delegate as "yyyy-MM-dd"; month and year steps keep the choice, which is marked
// while its month is on screen.
class AgeCalendarView : public BaseCalendarView {
    Q_OBJECT
public:
    // Installs 0 previous month, 1 next month, any other value back to today. titleBtn and todayBtn
    // are the owner's month and year fields (a QLineEdit, QLabel or button: anything with a "text"
    // property); any of controller, titleBtn, todayBtn and todayWeekDayBtn may be null.
    AgeCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                    qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                    qreal weekToCalendarDistance, CalendarNavigationOwner* controller, QWidget* titleBtn,
                    QWidget* todayBtn, QAbstractButton* todayWeekDayBtn, QWidget* parent = nullptr);
    // Installs 0 previous month, 1 next month, 2 previous year, 3 next year, any other value back
    // to today.
    AgeCalendarView(const QRectF& frame, qreal withCalerdarHeight, qreal monthToViewTopDistance,
                    qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                    qreal weekToCalendarDistance, CalendarNavigationOwner* controller, QWidget* titleBtn,
                    QWidget* todayBtn, QAbstractButton* todayWeekDayBtn, bool isAlert,
                    QWidget* parent = nullptr);

    // The action of the day cells' number buttons: chooses that day and tells the delegate.
    void selectOneDay(QAbstractButton* button);

    // Shows a birthday: a "yyyy-MM-dd" day is chosen and its month brought on screen; an empty or
    // malformed text leaves nothing chosen. The delegate is not told.
    void setSelectString(const QString& selectString);

    // A birthday as the service keeps it (time since 1970 as decimal text, seconds or, with 12 to
    // 14 digits, milliseconds) as the local "yyyy-MM-dd"; empty for an empty, "0" or malformed
    // value, so that no birthday never reads as 1 January 1970.
    static QString birthdayDateString(const QString& birthday);

    void preYear();
    void nextYear();

    AgeCalendarViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(AgeCalendarViewDelegate* delegate) { m_delegate.set(delegate); }

    QWidget* todayMonthBtn() const { return m_todayMonthBtn; }
    QWidget* todayBtn() const { return m_todayBtn; }
    QAbstractButton* todayWeekDayBtn() const { return m_todayWeekDayBtn; }

    void freshLable() override;

protected:
    QStringList weekTitles() const override;
    QRectF weekViewFrame() const override;
    QRectF weekTitleFrame(int index, qreal width) const override;
    int weekTitleFontSize() const override { return 14; }
    qreal gridHeight() const override;
    int columnOf(const QDate& date) const override;
    qreal rowHeight(const QDate& firstDay, qreal gridHeight) const override;
    qreal firstRowBase() const override;
    QRectF cellFrame(qreal x, qreal y, qreal width, qreal height) const override;
    QSize alertFrameSize() const override { return size(); }
    void dayButtonClicked(QAbstractButton* button) override;

private:
    void setUp(CalendarNavigationOwner* controller, QWidget* titleBtn, QWidget* todayBtn,
               QAbstractButton* todayWeekDayBtn, bool yearSteps);
    void navigate(qint64 code, bool yearSteps);

    WeakDelegate<AgeCalendarViewDelegate> m_delegate;
    QPointer<QWidget> m_todayMonthBtn;
    QPointer<QWidget> m_todayBtn;
    QPointer<QAbstractButton> m_todayWeekDayBtn;
};
