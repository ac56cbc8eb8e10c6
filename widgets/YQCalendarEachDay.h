#pragma once

#include "core/BaseView.h"

#include <QColor>
#include <QString>

class QPushButton;

// One day of a calendar grid: the day number (a round button, also what the user clicks) above a
// small class-count caption. Its frame is set by the calendar; the number sits 9 points above the
// cell's bottom edge and the caption on it.
class YQCalendarEachDay : public BaseView {
    Q_OBJECT
public:
    explicit YQCalendarEachDay(QWidget* parent = nullptr);

    QPushButton* lab() const { return m_lab; }
    QPushButton* classCountLabel() const { return m_classCountLabel; }

    // The number's title, "%d".
    void setTheDay(int day);
    // The caption's text, e.g. "3节" (no caption when empty).
    void setCount(const QString& count);

    void setDayColor(const QColor& dayColor);
    // Black until set.
    QColor dayColor() const { return m_dayColor; }

    void setDateString(const QString& dateString);
    // The cell's date "yyyy-MM-dd"; "尚未赋值" before it is set.
    QString dateString() const;

    // Chosen: a white number on a "#4DC975" circle; not chosen: a "#333333" number.
    void setSelectDay(bool selectDay);
    // Today (before anything is chosen): "今" in "#4DC975" on a "#F6F6F6" circle.
    void setCurrentDay(bool currentDay);

    // The number's look as it is drawn now.
    QColor labTintColor() const { return m_tint; }
    QColor labBackgroundColor() const { return m_background; }

    static constexpr int kLabSize = 24;
    static constexpr int kLabBottom = 9;

private:
    void applyLabLook();
    void describeDay();

    QPushButton* m_lab = nullptr;
    QPushButton* m_classCountLabel = nullptr;
    QColor m_dayColor = Qt::black;
    QString m_dateString;
    QColor m_tint;
    QColor m_background = Qt::transparent;
};
