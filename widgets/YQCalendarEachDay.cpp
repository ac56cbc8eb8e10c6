/*
 * Draws one day cell from two flat buttons, the number and the caption under it. The colour
 * setters write m_tint and m_background and then call applyLabLook, which rebuilds the number's
 * whole style sheet from those two fields. The date and the count meet in describeDay, so they may
 * arrive in either order. Calls that touch the same state overwrite each other, so setTheDay after
 * setCurrentDay would replace "今" with the number again.
 */
#include "widgets/YQCalendarEachDay.h"

#include "core/NSColor.h"
#include "platform/WidgetStyle.h"
#include "widgets/FlippedFrame.h"

#include <QPushButton>

namespace {

// Half of kLabSize (24 / 2 = 12), which turns the square button into a circle; change the two
// together.
const qreal kCornerRadius = 12;

QFont pixelFont(int size) {
    QFont font;
    font.setPixelSize(size);
    return font;
}

} // namespace

YQCalendarEachDay::YQCalendarEachDay(QWidget* parent) : BaseView(parent) {
    m_lab = new QPushButton(this);
    m_lab->setObjectName(QStringLiteral("dayNumber"));
    m_lab->setFlat(true);
    m_lab->setFont(pixelFont(15));
    m_lab->setCursor(Qt::PointingHandCursor);
    FlippedFrame::setFrame(m_lab, QRectF(0, kLabBottom, kLabSize, kLabSize));

    m_classCountLabel = new QPushButton(this);
    m_classCountLabel->setObjectName(QStringLiteral("classCount"));
    m_classCountLabel->setFlat(true);
    m_classCountLabel->setFont(pixelFont(10));
    m_classCountLabel->setFocusPolicy(Qt::NoFocus);
    // A caption only: clicks fall through to the cell, which swallows them; nothing to press for
    // assistive tools either, and an empty caption is not there at all.
    m_classCountLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_classCountLabel->setEnabled(false);
    m_classCountLabel->hide();
    m_classCountLabel->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0px; background: transparent; color: %1; }")
            .arg(WidgetStyle::cssColor(NSColor::colorWithHexString(QStringLiteral("#4DC975")))));
    // The caption fills the strip of height kLabBottom that the number leaves free below itself.
    FlippedFrame::setFrame(m_classCountLabel, QRectF(0, 0, 28, kLabBottom));

    // The number reaches above a cell lower than the number's top edge.
    FlippedFrame::setMinimumHeight(this, kLabBottom + kLabSize);
    // m_tint has no default in the class, so it needs a colour before the first applyLabLook.
    m_tint = NSColor::colorWithHexString(QStringLiteral("#333333"));
    applyLabLook();
}

void YQCalendarEachDay::setTheDay(int day) {
    m_lab->setText(QString::number(day));
    m_lab->setAccessibleName(m_lab->text());
}

void YQCalendarEachDay::setCount(const QString& count) {
    m_classCountLabel->setText(count);
    m_classCountLabel->setAccessibleName(count);
    m_classCountLabel->setVisible(!count.isEmpty());
    describeDay();
}

void YQCalendarEachDay::describeDay() {
    // The day's button tells its date and its lessons.
    const QString count = m_classCountLabel->text();
    // Passing both strings to one arg call fills the markers in a single pass, so a "%" inside the
    // date is not taken for a marker.
    m_lab->setAccessibleDescription(count.isEmpty() ? m_dateString
                                                    : QStringLiteral("%1 %2").arg(m_dateString, count));
}

void YQCalendarEachDay::setDayColor(const QColor& dayColor) {
    m_dayColor = dayColor;
    m_tint = dayColor;
    applyLabLook();
}

void YQCalendarEachDay::setDateString(const QString& dateString) {
    m_dateString = dateString;
    describeDay();
}

QString YQCalendarEachDay::dateString() const {
    // Tests for null, not empty: an empty but non-null date string is returned as it is.
    return m_dateString.isNull() ? QStringLiteral("尚未赋值") : m_dateString;
}

void YQCalendarEachDay::setSelectDay(bool selectDay) {
    if (selectDay) {
        m_background = NSColor::colorWithHexString(QStringLiteral("#4DC975"));
        m_tint = Qt::white;
    } else {
        m_tint = NSColor::colorWithHexString(QStringLiteral("#333333"));
    }
    applyLabLook();
}

// False changes nothing, so it does not undo an earlier true.
void YQCalendarEachDay::setCurrentDay(bool currentDay) {
    if (!currentDay) {
        return;
    }
    m_background = NSColor::colorWithHexString(QStringLiteral("#F6F6F6"));
    m_tint = NSColor::colorWithHexString(QStringLiteral("#4DC975"));
    m_lab->setText(QStringLiteral("今"));
    m_lab->setAccessibleName(m_lab->text());
    applyLabLook();
}

void YQCalendarEachDay::applyLabLook() {
    // The first arg fills %1 with the radius; the second call then fills %2 and %3 with the
    // background and the tint.
    m_lab->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; border-radius: %1px; "
                                        "background-color: %2; color: %3; }")
                             .arg(kCornerRadius)
                             .arg(WidgetStyle::cssColor(m_background), WidgetStyle::cssColor(m_tint)));
}
