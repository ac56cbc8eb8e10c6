// The client's own readers of the service's replies (beyond the models the reply mapper fills): a
// reply's body read into its envelope, and its data read as each of these replies:
// - the class entry's room (the live class of a lesson, for a class of one child and of several);
// - the schedule's lists: a lesson list's rows, the class list, the calendar's lesson counts;
// - the lesson windows: a lesson's evaluation and its screenshots;
// - the child chooser's and the child list's child choice (the chosen child's token), and the
//   child list with the current child apart.
// Findings: a class entered in a room beyond 32 bits or as another child than the chosen one, a
// lesson count for a day that is none, a screenshot that is no text of the reply, the current
// child among the others or another child taken for it.
#include "FuzzInput.h"
#include "core/ApiEnvelope.h"
#include "home/JK_StudentListWindowController.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_MyClassModel.h"
#include "schedule/ScheduleClassLists.h"
#include "schedule/ScheduleLessonWindows.h"
#include "signin/LoginSession.h"
#include "widgets/YQCalendarView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

const QString kChild = QStringLiteral("20001");

[[noreturn]] void finding(const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

void classEntry(const QJsonValue& data) {
    for (const qint64 classStudentType : {1, 2}) {
        JK_ClassEntryRoad::Lesson lesson;
        lesson.setClassStudentType(classStudentType);
        const std::optional<JK_LiveModelPtr> model =
            JK_ClassEntryRoad::liveModel(lesson, data.toObject(), kChild);
        if (!model) {
            continue;
        }
        const double room = data.toObject().value(QLatin1String("roomId")).toDouble(0);
        if (room > std::numeric_limits<qint32>::max() || room < std::numeric_limits<qint32>::min()) {
            finding(QStringLiteral("a class entered in room %1").arg(room));
        }
        if (classStudentType == 1 && (*model)->userID() != kChild) {
            finding(QStringLiteral("a one-child class entered as %1").arg((*model)->userID()));
        }
    }
}

void scheduleLists(const QJsonValue& data) {
    ScheduleClassLists::lessonRows(data);
    JK_MyClassModel::refsWithArray(data);
    const QHash<QDate, QString> counts = YQCalendarView::countsByDate(data.toArray());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (!it.key().isValid() || it.value().isEmpty()) {
            finding(QStringLiteral("a lesson count \"%1\" for a day that is none").arg(it.value()));
        }
    }
}

void lessonWindows(const QJsonValue& data) {
    ScheduleLessonWindows::summaryOf(data);
    const QStringList shots = ScheduleLessonWindows::screenshotsOf(data);
    const QJsonArray list = data.toArray();
    if (shots.size() > list.size()) {
        finding(QStringLiteral("%1 screenshots of %2 items").arg(shots.size()).arg(list.size()));
    }
    for (const QString& shot : shots) {
        if (!list.contains(QJsonValue(shot))) {
            finding(QStringLiteral("a screenshot that is no text of the reply: %1").arg(shot));
        }
    }
}

void children(const QJsonValue& data) {
    if (const std::optional<QString> token = LoginSession::studentToken(data)) {
        if (data.toObject().value(QLatin1String("token")) != QJsonValue(*token)) {
            finding(QStringLiteral("a token that is not the reply's: %1").arg(*token));
        }
    }
    const JK_StudentListWindowController::Children list =
        JK_StudentListWindowController::childrenOf(data, kChild);
    if (list.current && list.current->studentID() != kChild) {
        finding(QStringLiteral("child %1 taken for the current one").arg(list.current->studentID()));
    }
    for (const GHMyChildernMessageModel& other : list.others) {
        if (other.studentID() == kChild) {
            finding(QStringLiteral("the current child among the others"));
        }
    }
    if (list.count < list.others.size() + (list.current ? 1 : 0)) {
        finding(QStringLiteral("%1 children counted of more").arg(list.count));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const ApiEnvelope envelope = ApiEnvelope::read(FuzzInput::bytes(data, size));
    classEntry(envelope.data);
    scheduleLists(envelope.data);
    lessonWindows(envelope.data);
    children(envelope.data);
    return 0;
}
