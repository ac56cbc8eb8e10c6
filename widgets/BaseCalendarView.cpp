/*
 * Draws one month as a grid of day cells below a row of week titles and leaves the geometry and
 * click handling to virtual methods. A subclass calls SetUp once its own overrides are in effect;
 * SetUp starts at today's month and loadData fills the grid from the shown year, month and chosen
 * date. Two grids take turns: stepTo builds the new month in the spare one, moves the old one
 * aside and swaps the pointers. Replaced cells are only marked and hidden at first, so code that
 * walks the cells should go through cells(), which skips them.
 */
#include "widgets/BaseCalendarView.h"

#include "core/BaseView.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "widgets/FlippedFrame.h"
#include "widgets/YQCalendarEachDay.h"

#include <QLabel>
#include <QPushButton>

namespace {

const char* kRemoved = "calendarCellRemoved";
// The limits keep the year within the four digits that the "yyyy-MM-dd" texts use.
const int kFirstYear = 1;
const int kLastYear = 9999;

QFont pixelFont(int size) {
    QFont font;
    font.setPixelSize(size);
    return font;
}

QString weekDayName(const QDate& date) {
    static const QStringList names = {QStringLiteral("周日"), QStringLiteral("周一"), QStringLiteral("周二"),
                                      QStringLiteral("周三"), QStringLiteral("周四"), QStringLiteral("周五"),
                                      QStringLiteral("周六")};
    // Qt numbers Monday to Sunday 1 to 7, so the remainder turns Sunday into 0, the first name.
    return names.at(date.dayOfWeek() % 7);
}

} // namespace

BaseCalendarView::BaseCalendarView(const QRectF& frame, qreal calernViewHeight, qreal monthToViewTopDistance,
                                   qreal monthHeight, qreal weekHeight, qreal monthToWeekDistance,
                                   qreal weekToCalendarDistance, bool isAlert, QWidget* parent)
    : QWidget(parent), m_isAlert(isAlert), m_frameSize(frame.size().toSize()),
      m_calernViewHeight(calernViewHeight), m_monthToViewTopDistance(monthToViewTopDistance),
      m_monthHeight(monthHeight), m_weekHeight(weekHeight), m_monthToWeekDistance(monthToWeekDistance),
      m_weekToCalendarDistance(weekToCalendarDistance) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(m_frameSize);
}

BaseCalendarView::~BaseCalendarView() = default;

void BaseCalendarView::setShowYear(int showYear) {
    // A year out of range is ignored and the old one stays. Nothing is redrawn here; the caller
    // runs loadData once both year and month are set.
    if (showYear >= kFirstYear && showYear <= kLastYear) {
        m_showYear = showYear;
    }
}

void BaseCalendarView::setShowMonth(int showMonth) {
    if (showMonth >= 1 && showMonth <= 12) {
        m_showMonth = showMonth;
    }
}

QList<YQCalendarEachDay*> BaseCalendarView::cells() const {
    QList<YQCalendarEachDay*> result;
    if (!m_dayView) {
        return result;
    }
    const auto children = m_dayView->findChildren<YQCalendarEachDay*>(Qt::FindDirectChildrenOnly);
    for (YQCalendarEachDay* cell : children) {
        // A retired cell stays a child of the grid until the event loop deletes it, so it has to
        // be filtered out by its mark.
        if (!cell->property(kRemoved).toBool()) {
            result.append(cell);
        }
    }
    return result;
}

// Creates the week row and both grids without looking for earlier ones, so a second call must
// first drop the old views, as backToToday does. It also resets the shown year and month to today.
void BaseCalendarView::SetUp() {
    const qreal width = this->width();
    m_weekView = new BaseView(this);
    m_weekView->setObjectName(QStringLiteral("weekView"));
    FlippedFrame::setFrame(m_weekView, weekViewFrame());
    m_weekView->show();

    const QString background = m_isAlert ? QStringLiteral("transparent")
                                         : WidgetStyle::cssColor(NSColor::colorWithHexString("#F6F6F6"));
    const QString textColor = WidgetStyle::cssColor(NSColor::colorWithHexString("#333333"));
    const QStringList titles = weekTitles();
    for (int i = 0; i < titles.size(); ++i) {
        QLabel* field = WidgetFactory::plainLabel(m_weekView, titles.at(i));
        field->setAlignment(Qt::AlignCenter);
        field->setFont(pixelFont(weekTitleFontSize()));
        field->setStyleSheet(
            QStringLiteral("QLabel { border: none; background: %1; color: %2; }").arg(background, textColor));
        FlippedFrame::setFrame(field, weekTitleFrame(i, width));
        field->show();
    }

    const QDate today = QDate::currentDate();
    m_showYear = today.year();
    m_showMonth = today.month();
    m_showWeekDay = weekDayName(today);

    m_dayView = makeGrid();
    // The spare grid stays empty until the first month step fills it.
    m_preDayView = makeGrid();
    loadData();
}

BaseView* BaseCalendarView::makeGrid() {
    auto* grid = new BaseView(this);
    FlippedFrame::setTopOverflow(grid, kGridTopOverflow);
    FlippedFrame::setFrame(grid, QRectF());
    grid->show();
    return grid;
}

void BaseCalendarView::loadData() {
    if (!m_dayView) {
        return;
    }
    // Keyboard focus stays on the same day through the rebuild.
    QDate focused;
    // The cells are collected before removeCells marks them, since cells() would return none of
    // them afterwards.
    const auto old = cells();
    for (const YQCalendarEachDay* cell : old) {
        if (cell->lab()->hasFocus()) {
            focused = dateFromText(cell->dateString());
        }
    }
    removeCells(m_dayView);
    setUpTheDayView(m_dayView, m_showMonth, m_showYear, QRectF(0, 0, width(), gridHeight()));
    // If the focused day is not in the month now shown, no cell is found and the focus is not
    // restored.
    if (YQCalendarEachDay* cell = focused.isValid() ? cellForDate(focused) : nullptr) {
        cell->lab()->setFocus(Qt::OtherFocusReason);
    }
}

void BaseCalendarView::setUpTheDayView(BaseView* view, int month, int year, const QRectF& frame) {
    if (!view) {
        return;
    }
    FlippedFrame::setFrame(view, frame);
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        return;
    }
    willBuildMonth(year, month);

    // Seven cells of 1.6 gaps and the seven gaps before them take 18.2 of the 18.5 parts, leaving
    // a thin margin on the right. At width 400 the gap is about 21.6 and a cell about 34.6.
    const qreal gap = frame.width() / 18.5;
    const qreal cellWidth = 1.6 * gap;
    const qreal rowStep = rowHeight(first, frame.height());
    const int foldedRow = foldedRowFromTop();
    const QDate today = QDate::currentDate();
    const QColor color = dayColor();

    int row = 0;
    // The loop ends when the date runs into the next month, so month lengths and leap years are
    // left to QDate.
    for (QDate date = first; date.isValid() && date.month() == month; date = date.addDays(1)) {
        const qreal x = gap + columnOf(date) * (cellWidth + gap);
        QRectF cellRect;
        if (!m_isPackUp) {
            // y grows upwards, so each later week gets a smaller y and appears lower.
            cellRect = cellFrame(x, firstRowBase() - row * rowStep, cellWidth, rowStep);
        } else if (row == foldedRow) {
            cellRect = cellFrame(x, 20, cellWidth, 200);
        } else {
            // Other weeks wait far outside the clipped area.
            cellRect = cellFrame(x, 20 + row * 1000 + 1000, cellWidth, 200);
        }

        auto* cell = new YQCalendarEachDay(view);
        FlippedFrame::setFrame(cell, cellRect);
        cell->setTheDay(date.day());
        cell->setDayColor(color);
        cell->setDateString(dateText(date));
        // Today is highlighted only while nothing is chosen. Once a date is stored, only the cell
        // with exactly that text is selected, and today gets no mark of its own.
        if (m_selectString.isEmpty()) {
            if (date == today) {
                cell->setSelectDay(true);
                cell->setCurrentDay(true);
            }
        } else {
            cell->setSelectDay(cell->dateString() == m_selectString);
        }
        QPushButton* number = cell->lab();
        // The click goes to a virtual method, so a subclass decides what choosing a day means. The
        // connection ends with the button when its cell is deleted.
        connect(number, &QPushButton::clicked, this, [this, number] { dayButtonClicked(number); });
        didBuildCell(cell, date);
        cell->show();

        // The row advances when the next day falls in the first column. columnOf alone decides
        // where a week begins, so a subclass can start it on Monday or on another day.
        if (columnOf(date.addDays(1)) == 0) {
            ++row;
        }
    }
}

void BaseCalendarView::removeCells(BaseView* view) {
    if (!view) {
        return;
    }
    // A cell may be removed while its own number button is being clicked: it goes once the
    // click is over.
    const auto children = view->findChildren<YQCalendarEachDay*>(Qt::FindDirectChildrenOnly);
    for (YQCalendarEachDay* cell : children) {
        // The mark keeps a cell from being retired twice when the grid is rebuilt again before the
        // event loop has deleted it.
        if (!cell->property(kRemoved).toBool()) {
            cell->setProperty(kRemoved, true);
            cell->hide();
            cell->deleteLater();
        }
    }
}

int BaseCalendarView::rowCountOf(int year, int month) const {
    int rows = 1;
    for (QDate date(year, month, 1); date.isValid() && date.month() == month; date = date.addDays(1)) {
        if (columnOf(date.addDays(1)) == 0) {
            ++rows;
        }
    }
    return rows;
}

int BaseCalendarView::rowOf(const QDate& date) const {
    const QDate first(date.year(), date.month(), 1);
    // The column of the 1st counts the empty places before it. With Monday first, March 2016
    // starts in column 1, so the 7th gives (6 + 1) / 7 = 1, the second row.
    return (date.day() - 1 + columnOf(first)) / 7;
}

YQCalendarEachDay* BaseCalendarView::cellForDate(const QDate& date) const {
    const QString text = dateText(date);
    const auto visible = cells();
    for (YQCalendarEachDay* cell : visible) {
        if (cell->dateString() == text) {
            return cell;
        }
    }
    return nullptr;
}

void BaseCalendarView::nextMonth() {
    // December rolls over to January of the next year: 2016-12 becomes 2017-1. In the last year
    // stepTo rejects the result and the month stays.
    const bool wraps = m_showMonth >= 12;
    stepTo(wraps ? m_showYear + 1 : m_showYear, wraps ? 1 : m_showMonth + 1, 1);
}

void BaseCalendarView::preMonth() {
    const bool wraps = m_showMonth <= 1;
    stepTo(wraps ? m_showYear - 1 : m_showYear, wraps ? 12 : m_showMonth - 1, -1);
}

bool BaseCalendarView::stepTo(int year, int month, int direction) {
    // Everything is checked before any state changes, so a refused step leaves the month, the
    // grids and the labels as they were.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || !m_dayView) {
        return false;
    }
    m_showYear = year;
    m_showMonth = month;
    const qreal width = this->width();
    // The spare grid is filled while the old month is still in m_dayView; the stored month is
    // already the new one by then.
    setUpTheDayView(m_preDayView, month, year, QRectF(0, 0, width, gridHeight()));
    QRectF old = FlippedFrame::frame(m_dayView);
    // A step forward moves the old grid out to the left, a step back to the right.
    old.moveLeft(direction > 0 ? -width : width);
    FlippedFrame::setFrame(m_dayView, old);
    // From here on m_dayView is the new month, which the hooks and cells() rely on. Only then is
    // the old grid emptied to serve as the next spare.
    std::swap(m_dayView, m_preDayView);
    removeCells(m_preDayView);
    didStepMonth();
    freshLable();
    return true;
}

void BaseCalendarView::backToToday() {
    for (QWidget* part : {static_cast<QWidget*>(m_weekView), static_cast<QWidget*>(m_dayView),
                          static_cast<QWidget*>(m_preDayView)}) {
        if (part) {
            part->hide();
            // Deletion waits for the event loop, since this may run inside a click handler; hiding
            // takes the old views off the screen at once.
            part->deleteLater();
        }
    }
    m_weekView = m_dayView = m_preDayView = nullptr;
    // Today is stored as the choice before SetUp, because SetUp ends in loadData, which reads it.
    m_selectString = dateText(QDate::currentDate());
    SetUp();
    // SetUp gives the week row its unfolded frame, so the current folded state has to be applied
    // again to the new views.
    changeFrameWithIsPackUp(m_isPackUp, false);
    freshLable();
}

void BaseCalendarView::changeFrameWithIsPackUp(bool isPackUp, bool isPre) {
    // Stored before loadData runs, because gridHeight and the cell placement depend on it. If the
    // grids do not exist yet, only the flag is kept.
    m_isPackUp = isPackUp;
    if (!m_dayView) {
        return;
    }
    if (isPackUp) {
        requestSize(QSize(400, 130));
        if (!isPre) {
            FlippedFrame::setFrame(m_dayView, QRectF(0, 0, 400, 70));
        }
        FlippedFrame::setFrame(m_weekView, QRectF(0, 70, 400, 30));
    } else if (m_isAlert) {
        // Alert mode leaves the frames from SetUp alone; only the outer size is requested and the
        // cells are rebuilt.
        requestSize(alertFrameSize());
        loadData();
        return;
    } else {
        requestSize(QSize(400, 250));
        // Ahead of a month step it is the spare grid that is sized, as it is about to become the
        // visible one.
        FlippedFrame::setFrame(isPre ? m_preDayView : m_dayView, QRectF(0, 0, 400, 200));
        FlippedFrame::setFrame(m_weekView, QRectF(0, 200, 400, 30));
    }
    m_weekView->raise();
    loadData();
}

void BaseCalendarView::requestSize(const QSize& size) {
    // The size is recorded before updateGeometry tells the surrounding layout to ask again, and
    // resize then applies it directly.
    m_frameSize = size;
    updateGeometry();
    resize(size);
}

void BaseCalendarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The children's frames are measured from the bottom edge while Qt places widgets from the
    // top, so a new height means placing them again.
    FlippedFrame::placeChildren(this);
}

QString BaseCalendarView::dateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate BaseCalendarView::dateFromText(const QString& text) {
    // Malformed text gives an invalid date rather than an error, so callers test isValid().
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QColor BaseCalendarView::dayColor() const {
    // An invalid colour stands for "not set", so the default is filled in on first read. Setting
    // an invalid colour therefore brings the default back.
    if (!m_dayColor.isValid()) {
        m_dayColor = NSColor::colorWithHexString(QStringLiteral("#333333"));
    }
    return m_dayColor;
}

void BaseCalendarView::setDayColor(const QColor& dayColor) {
    m_dayColor = dayColor;
    // Cells take their colour when they are built, so a new one shows only after a rebuild.
    loadData();
}

QColor BaseCalendarView::titleColor() const {
    if (!m_titleColor.isValid()) {
        m_titleColor = NSColor::colorWithHexString(QStringLiteral("#333333"));
    }
    return m_titleColor;
}

void BaseCalendarView::setTitleColor(const QColor& titleColor) {
    m_titleColor = titleColor;
    if (m_titleLab) {
        WidgetStyle::set(m_titleLab, QStringLiteral("color"), WidgetStyle::cssColor(titleColor));
    }
}

QFont BaseCalendarView::titleFont() const {
    // A QFont has no invalid value that could mean "not set", hence the separate flag.
    if (!m_hasTitleFont) {
        m_titleFont = pixelFont(17);
        m_hasTitleFont = true;
    }
    return m_titleFont;
}

void BaseCalendarView::setTitleFont(const QFont& titleFont) {
    m_titleFont = titleFont;
    m_hasTitleFont = true;
    if (m_titleLab) {
        m_titleLab->setFont(titleFont);
    }
}

QFont BaseCalendarView::dayFont() const {
    if (!m_hasDayFont) {
        m_dayFont = pixelFont(17);
        m_hasDayFont = true;
    }
    return m_dayFont;
}

void BaseCalendarView::setDayFont(const QFont& dayFont) {
    m_dayFont = dayFont;
    m_hasDayFont = true;
    loadData();
}

QColor BaseCalendarView::selectedBackColor() const {
    if (!m_selectedBackColor.isValid()) {
        m_selectedBackColor = NSColor::colorWithHexString(QStringLiteral("#4DC975"));
    }
    return m_selectedBackColor;
}

void BaseCalendarView::setSelectedBackColor(const QColor& selectedBackColor) {
    m_selectedBackColor = selectedBackColor;
    // The rebuild makes new cells, so the change does not wait for the next month step.
    loadData();
}

QPixmap BaseCalendarView::selectedIcon() const {
    // A null pixmap counts as unset, so clearing the icon returns to the bundled image.
    if (m_selectedIcon.isNull()) {
        m_selectedIcon = QPixmap(QStringLiteral(":/images/icon_yiqiandao.png"));
    }
    return m_selectedIcon;
}

void BaseCalendarView::setSelectedIcon(const QPixmap& selectedIcon) {
    m_selectedIcon = selectedIcon;
    loadData();
}

QPixmap BaseCalendarView::nextBTNIcon() const {
    if (m_nextBTNIcon.isNull()) {
        m_nextBTNIcon = QPixmap(QStringLiteral(":/images/icon_hou.png"));
    }
    return m_nextBTNIcon;
}

void BaseCalendarView::setNextBTNIcon(const QPixmap& nextBTNIcon) {
    m_nextBTNIcon = nextBTNIcon;
}

QPixmap BaseCalendarView::preBTNIcon() const {
    if (m_preBTNIcon.isNull()) {
        m_preBTNIcon = QPixmap(QStringLiteral(":/images/icon_qian.png"));
    }
    return m_preBTNIcon;
}

void BaseCalendarView::setPreBTNIcon(const QPixmap& preBTNIcon) {
    m_preBTNIcon = preBTNIcon;
}

void BaseCalendarView::setTitleLab(QLabel* titleLab) {
    // The label is stored first because the two setters below style m_titleLab. Reading through
    // the getters also fills in the defaults, so a label attached late gets the same look as one
    // attached early.
    m_titleLab = titleLab;
    if (m_titleLab) {
        setTitleColor(titleColor());
        setTitleFont(titleFont());
    }
}
