#pragma once

#include "schedule/JKSubjectClassClassTimetableVoListModel.h"

#include <QObject>

class DesktopNotifier;

// The lesson reminder: a desktop notification "上课提醒" / "课程即将开始" with the lesson's name and
// the actions "查看详情" and "稍后再说", removed 30 s after it was delivered whatever the user did.
// A click on the notification or on "查看详情" reports activated().
class LessonReminder : public QObject {
    Q_OBJECT
public:
    explicit LessonReminder(QObject* parent = nullptr);

    void remind(const JKSubjectClassClassTimetableVoListModel& lesson);
    DesktopNotifier* notifier() const { return m_notifier; }
    // How long a delivered reminder stays (tests shorten it).
    void setCloseAfterMs(int ms) { m_closeAfterMs = ms; }

    static constexpr int kCloseAfterMs = 30000;
    static const char* const kViewAction;
    static const char* const kLaterAction;

signals:
    void activated();

private:
    DesktopNotifier* m_notifier = nullptr;
    int m_closeAfterMs = kCloseAfterMs;
};
