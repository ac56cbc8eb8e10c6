/*
 * Tells a class's teacher how to sign in and what the classroom consists of. announce() prints
 * account and signature for the lessons that are not over, and classroom() later checks the same
 * pair before it returns room, groups and roster. Both go through the users registry, so an
 * account has to be registered there for its signature to be printed or accepted. Lesson status is
 * worked out from the current time on each call, with 1 for in progress and 2 for ended.
 */
#include "TeacherRoutes.h"

#include "ClassroomRoutes.h"
#include "SandboxConsole.h"

#include <QJsonArray>
#include <algorithm>

void TeacherRoutes::addTo(ApiRouter& router) {
    // The route is registered as Open; what guards it is the account and signature test inside
    // classroom().
    router.add(QStringLiteral("/teacher/classroom"), ApiRouter::Access::Open,
               [this](ApiRequest& r) { return classroom(r); });
}

void TeacherRoutes::announce(const SandboxContext& context, qint64 nowMs) {
    const ScheduleData& schedule = context.schedule;
    QList<const Lesson*> lessons;
    for (const Lesson& lesson : schedule.lessons()) {
        // The teacherOf() test is also a precondition of the printing loop below, which
        // dereferences its result without asking again.
        if (schedule.classById(lesson.classId) && schedule.teacherOf(lesson) &&
            ScheduleData::status(lesson, nowMs) != 2) {
            lessons.append(&lesson);
        }
    }
    // The stable sort keeps lessons with the same begin time in schedule order.
    std::stable_sort(lessons.begin(), lessons.end(),
                     [](const Lesson* a, const Lesson* b) { return a->begin < b->begin; });
    for (const Lesson* lesson : lessons) {
        const QString account = schedule.teacherOf(*lesson)->account;
        SandboxConsole::line(
            QStringLiteral("TEACHER %1 %2 %3").arg(lesson->id, account, context.users.signatureFor(account)));
    }
    // A second loop, so that every NOW line comes after all TEACHER lines and a reader already has
    // the credentials of the lesson it names.
    for (const Lesson* lesson : lessons) {
        if (ScheduleData::status(*lesson, nowMs) == 1) {
            SandboxConsole::line(QStringLiteral("NOW %1").arg(lesson->id));
        }
    }
}

// Looks among the accounts' children first, then among the classmates; an id found in neither
// gives an empty name.
QString TeacherRoutes::studentName(const QString& id) const {
    if (const AccountRecord* owner = m.accounts.ownerOf(id)) {
        return owner->child(id)->name;
    }
    const Classmate* mate = m.schedule.classmate(id);
    return mate ? mate->name : QString();
}

ApiReply TeacherRoutes::classroom(ApiRequest& request) {
    const QString lessonId = request.text(QStringLiteral("classTimetableId"));
    const QString account = request.text(QStringLiteral("account"));
    const QString sig = request.text(QStringLiteral("userSig"));
    if (request.failed()) {
        return request.failure();
    }
    const Lesson* lesson = m.schedule.lesson(lessonId);
    if (!lesson) {
        return ApiReply::failure(ApiReply::NotFound, QStringLiteral("课节不存在"));
    }
    const Teacher* teacher = m.schedule.teacherOf(*lesson);
    // checkUserSig() only proves that the signature belongs to the account given, so the account
    // must also be compared with the lesson's teacher; otherwise any registered user could ask.
    // All three failures give the same answer.
    if (!teacher || teacher->account != account || !m.users.checkUserSig(account, sig)) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("不是本节课的老师"));
    }
    const ClassRecord* cls = m.schedule.classById(lesson->classId);
    if (!cls) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("该课节没有在线课堂"));
    }
    if (ScheduleData::status(*lesson, request.now()) == 2) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("本节课已结束"));
    }
    // The hook is optional. It runs before the reply, so it has been given both groups and their
    // members by the time the teacher learns the group ids.
    if (m.prepareClassGroups) {
        m.prepareClassGroups({ClassroomRoutes::boardGroup(cls->id), ClassroomRoutes::chatGroup(cls->id)},
                             QStringList{teacher->account} + m.schedule.rosterUserIds(*lesson));
    }
    QJsonArray students;
    for (const QString& id : m.schedule.rosterIds(*lesson)) {
        // An auditor is listed under the id from auditorUserId(), while the name is still looked
        // up by the plain roster id.
        const bool auditor = m.schedule.membership(*lesson, id) == ScheduleData::Auditor;
        students.append(
            QJsonObject{{QStringLiteral("userId"), auditor ? ScheduleData::auditorUserId(id) : id},
                        {QStringLiteral("name"), studentName(id)},
                        {QStringLiteral("auditor"), auditor}});
    }
    // roomId is the class id as a number, so all lessons of one class share a room; toInt() gives
    // 0 for an id that is not a number.
    return ApiReply::success(QJsonObject{{QStringLiteral("lessonId"), lesson->id},
                                         {QStringLiteral("lessonName"), lesson->name},
                                         {QStringLiteral("className"), cls->name},
                                         {QStringLiteral("roomId"), cls->id.toInt()},
                                         {QStringLiteral("groupId"), ClassroomRoutes::boardGroup(cls->id)},
                                         {QStringLiteral("chatGroupId"), ClassroomRoutes::chatGroup(cls->id)},
                                         {QStringLiteral("sdkAppId"), m.sdkAppId},
                                         {QStringLiteral("ownerAccount"), teacher->account},
                                         {QStringLiteral("teacherName"), teacher->name},
                                         {QStringLiteral("beginTime"), QString::number(lesson->begin)},
                                         {QStringLiteral("endTime"), QString::number(lesson->end)},
                                         {QStringLiteral("students"), students}});
}
