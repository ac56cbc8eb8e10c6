#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDate>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class BaseView;
class YQCalendarEachDay;

// What the month calendar and the birthday calendar share: a strip of weekday headers above a
// grid of day cells for one month, today and the chosen day marked, month stepping through a
// spare grid, folding to one week, and the appearance properties.
//
// The subviews are laid out with frames whose origin is the calendar's bottom-left corner and whose
// y grows upward (see FlippedFrame); they keep their distance from the calendar's bottom edge.
// The owner places the calendar itself; the calendar asks for the size its frame has through
// sizeHint() (it changes when folding).
class BaseCalendarView : public QWidget {
    Q_OBJECT
public:
    ~BaseCalendarView() override;

    bool isAlert() const { return m_isAlert; }
    bool isPackUp() const { return m_isPackUp; }

    // The month on screen. Setting either only stores it: loadData() builds it.
    int showYear() const { return m_showYear; }
    int showMonth() const { return m_showMonth; }
    void setShowYear(int showYear);
    void setShowMonth(int showMonth);
    // Today's weekday ("周日" … "周六") at the last set-up.
    QString showWeekDay() const { return m_showWeekDay; }
    // The chosen day "yyyy-MM-dd"; empty while nothing is chosen.
    QString selectString() const { return m_selectString; }

    // The visible grid, the spare grid used while stepping, and the weekday strip.
    BaseView* dayView() const { return m_dayView; }
    BaseView* preDayView() const { return m_preDayView; }
    BaseView* weekView() const { return m_weekView; }
    // The cells of the visible grid, in date order.
    QList<YQCalendarEachDay*> cells() const;

    qreal calernViewHeight() const { return m_calernViewHeight; }
    qreal monthToViewTopDistance() const { return m_monthToViewTopDistance; }
    qreal monthHeight() const { return m_monthHeight; }
    qreal weekHeight() const { return m_weekHeight; }
    qreal monthToWeekDistance() const { return m_monthToWeekDistance; }
    qreal weekToCalendarDistance() const { return m_weekToCalendarDistance; }

    // Appearance. The day numbers take dayColor at every build (the chosen and today's looks
    // override it); the other properties are kept for owners and change nothing that is drawn.
    QColor dayColor() const;
    void setDayColor(const QColor& dayColor);
    QColor titleColor() const;
    void setTitleColor(const QColor& titleColor);
    QFont titleFont() const;
    void setTitleFont(const QFont& titleFont);
    QFont dayFont() const;
    void setDayFont(const QFont& dayFont);
    QColor selectedBackColor() const;
    void setSelectedBackColor(const QColor& selectedBackColor);
    QPixmap selectedIcon() const;
    void setSelectedIcon(const QPixmap& selectedIcon);
    QPixmap nextBTNIcon() const;
    void setNextBTNIcon(const QPixmap& nextBTNIcon);
    QPixmap preBTNIcon() const;
    void setPreBTNIcon(const QPixmap& preBTNIcon);
    // An optional title label of the owner's that takes the title colour and font.
    QLabel* titleLab() const { return m_titleLab; }
    void setTitleLab(QLabel* titleLab);

    // Rebuilds the visible month.
    void loadData();
    void nextMonth();
    void preMonth();
    // Folds to the week of the chosen day or unfolds to the whole month; owners pass isPre false.
    void changeFrameWithIsPackUp(bool isPackUp, bool isPre);
    // Writes the month on screen into the owner's title controls.
    virtual void freshLable() = 0;

    QSize sizeHint() const override { return m_frameSize; }

    static constexpr qreal kGridTopOverflow = 8;

protected:
    BaseCalendarView(const QRectF& frame, qreal calernViewHeight, qreal monthToViewTopDistance,
                     qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                     qreal weekToCalendarDistance, bool isAlert, QWidget* parent);

    // Builds the weekday strip and both grids for today's month.
    void SetUp();
    // Builds a month into a grid with the given frame.
    void setUpTheDayView(BaseView* view, int month, int year, const QRectF& frame);

    // The calendar's particulars.
    virtual QStringList weekTitles() const = 0;
    virtual QRectF weekViewFrame() const = 0;
    virtual QRectF weekTitleFrame(int index, qreal width) const = 0;
    virtual int weekTitleFontSize() const = 0;
    // Height of the grid (H).
    virtual qreal gridHeight() const = 0;
    // Column of a date, 0-6.
    virtual int columnOf(const QDate& date) const = 0;
    virtual qreal rowHeight(const QDate& firstDay, qreal gridHeight) const = 0;
    // y of the first row's cells when unfolded.
    virtual qreal firstRowBase() const = 0;
    // The frame of a cell whose column starts at x (cell width width, row height height).
    virtual QRectF cellFrame(qreal x, qreal y, qreal width, qreal height) const = 0;
    // The size asked for when unfolding in alert mode.
    virtual QSize alertFrameSize() const = 0;
    // Before and during a month build.
    virtual void willBuildMonth(int year, int month) {
        Q_UNUSED(year)
        Q_UNUSED(month)
    }
    virtual void didBuildCell(YQCalendarEachDay* cell, const QDate& date) {
        Q_UNUSED(cell)
        Q_UNUSED(date)
    }
    // The week row (from the top, first week 0) that a folded grid shows.
    virtual int foldedRowFromTop() const { return 0; }
    // A day's number button was clicked.
    virtual void dayButtonClicked(QAbstractButton* button) = 0;
    // After a month or year step, before the title is rewritten.
    virtual void didStepMonth() {}

    // Rows of a month: one more than the days followed by the first day of a week (so a month
    // that ends on the last day of a week counts one row more than it fills).
    int rowCountOf(int year, int month) const;
    // The week row (from the top) of a day of the month on screen.
    int rowOf(const QDate& date) const;
    // Moves to another month through the spare grid; false (and nothing changes) outside the
    // years 1 to 9999. direction > 0 slides the old month out to the left.
    bool stepTo(int year, int month, int direction);
    // Removes every subview and builds the calendar again for today with today chosen.
    void backToToday();
    void setSelectStringValue(const QString& selectString) { m_selectString = selectString; }
    YQCalendarEachDay* cellForDate(const QDate& date) const;
    void requestSize(const QSize& size);

    void resizeEvent(QResizeEvent* event) override;

    static QString dateText(const QDate& date);
    static QDate dateFromText(const QString& text);

private:
    void removeCells(BaseView* view);
    BaseView* makeGrid();

    bool m_isAlert = false;
    bool m_isPackUp = false;
    int m_showYear = 0;
    int m_showMonth = 0;
    QString m_showWeekDay;
    QString m_selectString;
    BaseView* m_dayView = nullptr;
    BaseView* m_preDayView = nullptr;
    BaseView* m_weekView = nullptr;
    QSize m_frameSize;

    qreal m_calernViewHeight = 0;
    qreal m_monthToViewTopDistance = 0;
    qreal m_monthHeight = 0;
    qreal m_weekHeight = 0;
    qreal m_monthToWeekDistance = 0;
    qreal m_weekToCalendarDistance = 0;

    mutable QColor m_dayColor;
    mutable QColor m_titleColor;
    mutable QFont m_titleFont;
    mutable bool m_hasTitleFont = false;
    mutable QFont m_dayFont;
    mutable bool m_hasDayFont = false;
    mutable QColor m_selectedBackColor;
    mutable QPixmap m_selectedIcon;
    mutable QPixmap m_nextBTNIcon;
    mutable QPixmap m_preBTNIcon;
    QPointer<QLabel> m_titleLab;
};
