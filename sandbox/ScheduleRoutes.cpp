/*
 * Serves the lesson and class queries of the signed-in child. A handler reads its parameters,
 * resolves the child, and checks request.failed() before it uses what it read. Lesson handlers
 * then narrow the child's lessons with a condition, reverse them where the newest should come
 * first, and cut out a page. Class handlers filter class records in the same way. Errors met along
 * the way are stored in the request, so helpers can return null or nullopt and leave the caller to
 * send request.failure(). ScheduleView turns the chosen records into JSON.
 */
#include "ScheduleRoutes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <algorithm>

namespace {

// Copies the matching pointers in their original order, so a list sorted by begin time stays
// sorted. The lessons themselves are not copied and must outlive the result.
QList<const Lesson*> keepIf(const QList<const Lesson*>& lessons,
                            const std::function<bool(const Lesson&)>& keep) {
    QList<const Lesson*> kept;
    for (const Lesson* lesson : lessons) {
        if (keep(*lesson)) {
            kept.append(lesson);
        }
    }
    return kept;
}

// Reverses its own by-value copy. The result is newest first because lessonsOf() delivers lessons
// by ascending begin time; an unsorted list would merely come out backwards.
QList<const Lesson*> newestFirst(QList<const Lesson*> lessons) {
    std::reverse(lessons.begin(), lessons.end());
    return lessons;
}

} // namespace

void ScheduleRoutes::addTo(ApiRouter& router) {
    const auto signedIn = ApiRouter::Access::SignedIn;
    router.add(QStringLiteral("/student/classTimeTableList"), signedIn,
               [this](ApiRequest& r) { return dayList(r); });
    router.add(QStringLiteral("/classTimetable/statisticsStuTimetableCntByDate"), signedIn,
               [this](ApiRequest& r) { return lessonCounts(r); });
    router.add(QStringLiteral("/classInfo/queryStuClassList"), signedIn,
               [this](ApiRequest& r) { return currentClasses(r); });
    router.add(QStringLiteral("/classInfo/queryStuHistoryClassList"), signedIn, [this](ApiRequest& r) {
        // This tests the class's own list label, not whether its lessons are over.
        return classesWhere(r, [](const ClassRecord& c) { return c.list == QLatin1String("ended"); });
    });
    router.add(QStringLiteral("/classInfo/queryLeaveClassList"), signedIn, [this](ApiRequest& r) {
        const QString studentId = r.text(QStringLiteral("studentId"));
        // The id sent must match the child of the session. When reading it failed, the comparison
        // is skipped and classesWhere() returns the stored failure instead of an unknown-student
        // reply.
        if (!r.failed() && studentId != r.session().studentId) {
            return unknownStudent();
        }
        return classesWhere(
            r, [](const ClassRecord& c) { return c.list == QLatin1String("current") && c.status == 2; });
    });
    router.add(QStringLiteral("/classInfo/queryStuClassInfo"), signedIn,
               [this](ApiRequest& r) { return classInfo(r); });
    router.add(QStringLiteral("/classTimetable/queryNoEndTimetableList"), signedIn,
               [this](ApiRequest& r) { return notEndedLessons(r); });
    router.add(QStringLiteral("/classTimetable/queryEndedTimetableList"), signedIn,
               [this](ApiRequest& r) { return endedLessons(r); });
    router.add(QStringLiteral("/classTimetable/queryHistoryTimetableSimpleList"), signedIn,
               [this](ApiRequest& r) { return historyLessons(r); });
    router.add(QStringLiteral("/classInfo/queryLeaveClassTimetableList"), signedIn,
               [this](ApiRequest& r) { return leaveLessons(r); });
}

// The two numberings differ: "4" gives 2, "3" gives 4 and "2" gives 3. Class type "1" also yields
// 0, so callers must handle it before they treat 0 as an invalid type.
int ScheduleRoutes::lessonTypeOf(const QString& classType) {
    return classType == QLatin1String("4")   ? 2
           : classType == QLatin1String("3") ? 4
           : classType == QLatin1String("2") ? 3
                                             : 0;
}

// An unknown class and a class the child merely audits, or does not attend, get the same not-found
// reply. The null result comes with a failed request, so callers check failed() before
// dereferencing.
const ClassRecord* ScheduleRoutes::ownClass(ApiRequest& request, const QString& classId,
                                            const QString& studentId) {
    const ClassRecord* cls = m.schedule.classById(classId);
    if (!cls || m.schedule.membership(*cls, studentId) != ScheduleData::Regular) {
        request.fail(ApiReply::NotFound, QStringLiteral("班级不存在"));
        return nullptr;
    }
    return cls;
}

// The day list of the schedule ("/student/classTimeTableList?", no "classInfoId") and the lessons
// of one class (with "classInfoId") share one path. A day is [startTime, startTime + 24 h); the
// schedule without a day shows the service's day (today), a class without a day its lessons that
// have not ended.
ApiReply ScheduleRoutes::dayList(ApiRequest& request) {
    const QString courseType = request.text(QStringLiteral("courseType"));
    const bool oneClass = request.has(QStringLiteral("classInfoId"));
    const QString classId = request.optionalText(QStringLiteral("classInfoId"));
    // Presence is kept apart from the value, because the default 0 is also a valid time and could
    // not show that the parameter was absent.
    const bool hasDay = request.has(QStringLiteral("startTime"));
    qint64 dayStart = request.optionalNumericText(QStringLiteral("startTime"), 0);
    request.optionalText(QStringLiteral("timeType"));
    request.optionalText(QStringLiteral("timeZone"));
    const QString studentId = currentChild(request);
    if (request.failed()) {
        return request.failure();
    }
    // The course type is checked even for a request about one class, although the filter below
    // ignores it in that case.
    if (courseType != QLatin1String("1") && courseType != QLatin1String("2")) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("课程类型不正确"));
    }
    // A null class from here on means the whole schedule was asked for; a requested class that is
    // not the child's has already failed the request.
    const ClassRecord* cls = oneClass ? ownClass(request, classId, studentId) : nullptr;
    if (request.failed()) {
        return request.failure();
    }
    // Midnight is taken in the local time zone of the process. A request for one class without a
    // day does not use this value, since its filter looks at the end time instead.
    if (!hasDay) {
        dayStart = QDateTime::fromMSecsSinceEpoch(request.now()).date().startOfDay().toMSecsSinceEpoch();
    }
    const qint64 now = request.now();
    const QList<const Lesson*> lessons = keepIf(m.schedule.lessonsOf(studentId), [&](const Lesson& l) {
        if (cls) {
            // The begin time alone decides the day, so a lesson from 23:30 to 00:30 belongs to the
            // day it starts, and one starting exactly at dayStart + 86,400,000 ms belongs to the
            // next. Without a day, a lesson still in progress is kept because its end lies ahead.
            return l.classId == cls->id &&
                   (hasDay ? l.begin >= dayStart && l.begin < dayStart + kDayMs : l.end > now);
        }
        // Course type "1" selects lesson types 1, 2 and 5, and "2" selects the rest. A trial
        // lesson, type 4, makes smallClass false and so appears under "2".
        const bool smallClass = l.type == 1 || l.type == 2 || l.type == 5;
        return smallClass == (courseType == QLatin1String("1")) && l.begin >= dayStart &&
               l.begin < dayStart + kDayMs;
    });
    return ApiReply::success(QJsonObject{
        {QStringLiteral("nowTime"), QString::number(now)},
        {QStringLiteral("classTimetableVoList"), scheduleView(request).lessons(lessons, studentId)}});
}

// Counts lessons per local calendar day for the month that contains monthDate, which may be any
// moment in that month. Days without lessons are left out of the reply.
ApiReply ScheduleRoutes::lessonCounts(ApiRequest& request) {
    const qint64 monthDate = request.numericText(QStringLiteral("monthDate"));
    const QString studentId = currentChild(request);
    if (request.failed()) {
        return request.failure();
    }
    const QDate month = QDateTime::fromMSecsSinceEpoch(monthDate).date();
    // The key is the day's local midnight in milliseconds. QMap iterates by ascending key, which
    // puts the days in calendar order in the reply.
    QMap<qint64, int> counts;
    for (const Lesson* lesson : m.schedule.lessonsOf(studentId)) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(lesson->begin).date();
        // The year is compared as well, so that May of one year does not collect the lessons of
        // another May.
        if (day.year() == month.year() && day.month() == month.month()) {
            // A missing key starts at 0, so the first lesson of a day makes its count 1.
            ++counts[day.startOfDay().toMSecsSinceEpoch()];
        }
    }
    QJsonArray list;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        list.append(QJsonObject{{QStringLiteral("date"), QString::number(it.key())},
                                {QStringLiteral("count"), it.value()}});
    }
    return ApiReply::success(list);
}

// The my-classes page sends {"status": "12"}, the schedule page {"studentType": "12"}: either is taken.
ApiReply ScheduleRoutes::currentClasses(ApiRequest& request) {
    const QString status = request.optionalText(QStringLiteral("status"));
    const QString studentType = request.optionalText(QStringLiteral("studentType"));
    // One non-empty value is enough, and its content does not influence the selection. A request
    // that has already failed passes through so that classesWhere() reports the original error.
    if (!request.failed() && status.isEmpty() && studentType.isEmpty()) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("缺少参数：studentType"));
    }
    return classesWhere(request, [](const ClassRecord& c) { return c.list == QLatin1String("current"); });
}

// Common tail of the class lists. classesOf() supplies the classes the child attends as a regular
// student, so audited classes do not reach the condition.
ApiReply ScheduleRoutes::classesWhere(ApiRequest& request,
                                      const std::function<bool(const ClassRecord&)>& keep) {
    const QString studentId = currentChild(request);
    if (request.failed()) {
        return request.failure();
    }
    QList<const ClassRecord*> classes;
    for (const ClassRecord* cls : m.schedule.classesOf(studentId)) {
        if (keep(*cls)) {
            classes.append(cls);
        }
    }
    return ApiReply::success(scheduleView(request).classes(classes));
}

ApiReply ScheduleRoutes::classInfo(ApiRequest& request) {
    const QString classId = request.text(QStringLiteral("classInfoId"));
    const QString studentId = currentChild(request);
    // The class is looked up after the reads have succeeded. The single check below covers both a
    // bad parameter and a foreign class, and past it cls is not null.
    const ClassRecord* cls = request.failed() ? nullptr : ownClass(request, classId, studentId);
    if (request.failed()) {
        return request.failure();
    }
    return ApiReply::success(scheduleView(request).classInfo(*cls));
}

// Expects lessons already filtered and in final order. Missing parameters mean page 1 with 500
// rows, the largest size allowed.
ApiReply ScheduleRoutes::page(ApiRequest& request, const QList<const Lesson*>& lessons,
                              const QString& studentId) {
    const qint64 pageNo = request.optionalNumericText(QStringLiteral("pageNo"), 1);
    const qint64 pageSize = request.optionalNumericText(QStringLiteral("pageSize"), kMaxPageSize);
    if (request.failed()) {
        return request.failure();
    }
    // Bounded, so that the first row of the page is computed without overflow.
    if (pageNo < 1 || pageNo > kMaxPageNo || pageSize < 1 || pageSize > kMaxPageSize) {
        return ApiReply::failure(ApiReply::BadRequest, QStringLiteral("分页参数不正确"));
    }
    // Page 2 of size 20 skips (2 - 1) * 20 = 20 lessons and takes up to the next 20. At the limits
    // the offset is 999,999 * 500 = 499,999,500, which fits a 32-bit int. A page past the end
    // gives empty rows, not an error.
    const QList<const Lesson*> rows = lessons.mid((pageNo - 1) * pageSize, pageSize);
    // The total is the size of the whole filtered list, so it stays the same from page to page.
    return ApiReply::success(
        QJsonObject{{QStringLiteral("rows"), scheduleView(request).lessons(rows, studentId)},
                    {QStringLiteral("total"), int(lessons.size())}});
}

// Returns nullopt exactly when the request has failed, so callers can answer with
// request.failure() straight away. Both parameters are read for all class types, though the class
// id matters for type "1" alone.
std::optional<ScheduleRoutes::Category> ScheduleRoutes::readCategory(ApiRequest& request, bool categories) {
    const QString classType = request.text(QStringLiteral("classType"));
    const QString classId = request.text(QStringLiteral("classInfoId"));
    Category category;
    category.studentId = currentChild(request);
    if (request.failed()) {
        return std::nullopt;
    }
    // With categories off, the lesson type stays 0 and "2", "3" and "4" are refused below. With
    // them on, "4" becomes 2 and passes. Type "1" also has 0 here, which is why its branch is
    // tested first.
    category.lessonType = categories ? lessonTypeOf(classType) : 0;
    if (classType == QLatin1String("1")) {
        category.cls = ownClass(request, classId, category.studentId);
    } else if (category.lessonType == 0) {
        request.fail(ApiReply::BadRequest, QStringLiteral("班级类型不正确"));
    }
    // Catches the failures set just above, including the one ownClass() records.
    return request.failed() ? std::nullopt : std::optional<Category>(category);
}

// A class takes precedence over the lesson type: all lessons of that class match, whatever their
// type.
bool ScheduleRoutes::Category::holds(const Lesson& lesson) const {
    return cls ? lesson.classId == cls->id : lesson.type == lessonType;
}

// Class type "1" with a class id: the class's lessons that have not ended; "4", "3", "2" with an
// empty class id: the child's lessons of that kind that have not ended.
ApiReply ScheduleRoutes::notEndedLessons(ApiRequest& request) {
    const auto category = readCategory(request, true);
    if (!category) {
        return request.failure();
    }
    const qint64 now = request.now();
    // A lesson ending at exactly this moment is left out here, and the ended and history lists
    // take it with end <= now, so no lesson falls in both or neither on account of time.
    // Begin-time order is kept, soonest first.
    return page(request,
                keepIf(m.schedule.lessonsOf(category->studentId),
                       [&](const Lesson& l) { return l.end > now && category->holds(l); }),
                category->studentId);
}

// The class's ended lessons of the small-class kind, newest first.
ApiReply ScheduleRoutes::endedLessons(ApiRequest& request) {
    // Categories are off, so class type "1" is the one accepted value and category->cls is set on
    // success.
    const auto category = readCategory(request, false);
    if (!category) {
        return request.failure();
    }
    const qint64 now = request.now();
    return page(request,
                newestFirst(keepIf(
                    m.schedule.lessonsOf(category->studentId),
                    [&](const Lesson& l) { return l.end <= now && l.type == 1 && category->holds(l); })),
                category->studentId);
}

// Class type "1": the lessons of an ended class; "4", "3", "2": the child's ended lessons of that kind.
ApiReply ScheduleRoutes::historyLessons(ApiRequest& request) {
    const auto category = readCategory(request, true);
    if (!category) {
        return request.failure();
    }
    const qint64 now = request.now();
    return page(request,
                newestFirst(keepIf(m.schedule.lessonsOf(category->studentId),
                                   [&](const Lesson& l) { return l.end <= now && category->holds(l); })),
                category->studentId);
}

// The lessons of a class on a long holiday, newest first.
ApiReply ScheduleRoutes::leaveLessons(ApiRequest& request) {
    const QString studentId = request.text(QStringLiteral("studentId"));
    const QString classId = request.text(QStringLiteral("classId"));
    if (request.failed()) {
        return request.failure();
    }
    // The id must be the session's child and also pass ownChild(); failing either gives the same
    // reply.
    if (studentId != request.session().studentId || !ownChild(request, studentId)) {
        return unknownStudent();
    }
    const ClassRecord* cls = ownClass(request, classId, studentId);
    if (request.failed()) {
        return request.failure();
    }
    // There is no time condition, so past and coming lessons of the class are listed together.
    return page(request,
                newestFirst(keepIf(m.schedule.lessonsOf(studentId),
                                   [&](const Lesson& l) { return l.classId == cls->id; })),
                studentId);
}
