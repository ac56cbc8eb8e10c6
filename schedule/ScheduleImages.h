#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the schedule pages, cards and windows by the names they are known by ("进入课堂",
// "Home_ClassStatus_Live", "star_yellow", ...).
class ScheduleImages {
public:
    // A null pixmap for an unknown name (a neutral, empty look).
    static QPixmap imageNamed(const QString& name);
    static QString resourcePath(const QString& name);
};
