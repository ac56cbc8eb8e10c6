/*
 * Turns a lesson into a desktop notification and reports a wish to see it as one signal. remind
 * hands the text and actions to the notifier, whose answers come back later through the
 * connections made in the constructor; a failure is only logged.
 */
#include "schedule/LessonReminder.h"

#include "platform/DesktopNotifier.h"

#include <QDebug>

const char* const LessonReminder::kViewAction = "view";
const char* const LessonReminder::kLaterAction = "later";

LessonReminder::LessonReminder(QObject* parent)
    : QObject(parent), m_notifier(new DesktopNotifier(QStringLiteral("Dolmesk"), this)) {
    connect(m_notifier, &DesktopNotifier::actionInvoked, this, [this](quint32, const QString& key) {
        // "default" is the key for a click on the notification itself. The later action matches
        // neither key and emits nothing.
        if (key == QLatin1String("default") || key == QLatin1String(kViewAction)) {
            emit activated();
        }
    });
    connect(m_notifier, &DesktopNotifier::failed, this,
            [](const QString& error) { qDebug() << "lesson reminder not shown:" << error; });
}

void LessonReminder::remind(const JKSubjectClassClassTimetableVoListModel& lesson) {
    // The notification service has no subtitle: it leads the body.
    const QString body = QStringLiteral("课程即将开始\n%1").arg(lesson.name());
    m_notifier->notify(QStringLiteral("上课提醒"), body,
                       {{QStringLiteral("default"), QStringLiteral("查看详情")},
                        {QLatin1String(kViewAction), QStringLiteral("查看详情")},
                        {QLatin1String(kLaterAction), QStringLiteral("稍后再说")}},
                       m_closeAfterMs);
}
