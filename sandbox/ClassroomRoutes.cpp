/*
 * Answers the requests a child makes around one lesson: entering the room, the class list, raising
 * a hand, signing in and the results afterwards. Most handlers begin with ownLesson(), which finds
 * the lesson and confirms that the current child belongs to it, then read their other parameters
 * and test request.failed() once before using the lesson. Lessons, classes and membership come
 * from the shared schedule. Entering a room also registers the cloud user and runs the optional
 * hooks that prepare the room and its groups.
 */
#include "ClassroomRoutes.h"

#include "StaticFiles.h"

#include <QJsonArray>

void ClassroomRoutes::addTo(ApiRouter& router) {
    // The handlers capture this, so the routes object must live as long as the router can call
    // them.
    const auto signedIn = ApiRouter::Access::SignedIn;
    router.add(QStringLiteral("/renew/getRenewalTip"), signedIn,
               [this](ApiRequest& r) { return renewalTip(r); });
    router.add(QStringLiteral("/student/comeInClassTimetableRoom"), signedIn,
               [this](ApiRequest& r) { return room(r); });
    router.add(QStringLiteral("/student/courseStudentList"), signedIn,
               [this](ApiRequest& r) { return roster(r); });
    router.add(QStringLiteral("/student/handsRaised"), signedIn,
               [this](ApiRequest& r) { return raiseHand(r); });
    router.add(QStringLiteral("/student/signIn"), signedIn, [this](ApiRequest& r) { return signIn(r); });
    router.add(QStringLiteral("/classTimetableEvaluate/queryClassTimetableEvaluateByStudentId"), signedIn,
               [this](ApiRequest& r) { return evaluation(r); });
    router.add(QStringLiteral("/classTimetable/getRoomScreenshots"), signedIn,
               [this](ApiRequest& r) { return screenshots(r); });
    router.add(QStringLiteral("/courseApply/queryTimetableAppraise"), signedIn,
               [this](ApiRequest& r) { return appraisal(r); });
}

// Returns the lesson named by "classTimetableId" and puts the current child into studentId. A null
// result goes together with a failed request, so callers must test failed() before they use the
// pointer.
const Lesson* ClassroomRoutes::ownLesson(ApiRequest& request, QString* studentId) {
    const QString lessonId = request.text(QStringLiteral("classTimetableId"));
    *studentId = currentChild(request);
    if (request.failed()) {
        return nullptr;
    }
    const Lesson* lesson = m.schedule.lesson(lessonId);
    // A child outside the lesson gets the same answer as for a lesson that does not exist.
    if (!lesson || m.schedule.membership(*lesson, *studentId) == ScheduleData::NotMember) {
        request.fail(ApiReply::NotFound, QStringLiteral("课节不存在"));
        return nullptr;
    }
    return lesson;
}

// A tip stops the entry with code 200; "no tip" is a failure the client does not show.
ApiReply ClassroomRoutes::renewalTip(ApiRequest& request) {
    const QString classId = request.text(QStringLiteral("classId"));
    const QString studentId = request.text(QStringLiteral("studentId"));
    if (request.failed()) {
        return request.failure();
    }
    // The student must be the session's current child and also belong to the account; another
    // child of the same account is refused.
    if (studentId != request.session().studentId || !ownChild(request, studentId)) {
        return unknownStudent();
    }
    const ApiReply noTip = ApiReply::failure(ApiReply::NoTip, QStringLiteral("无需提示"));
    // An empty class id is accepted and means there is no class to warn about, unlike an unknown
    // id, which is answered with NotFound.
    if (classId.isEmpty()) {
        return noTip;
    }
    const ClassRecord* cls = m.schedule.classById(classId);
    if (!cls || m.schedule.membership(*cls, studentId) == ScheduleData::NotMember) {
        return ApiReply::failure(ApiReply::NotFound, QStringLiteral("班级不存在"));
    }
    return cls->renewalTip.isEmpty()
               ? noTip
               : ApiReply::success(QJsonObject{{QStringLiteral("msg"), cls->renewalTip}});
}

// The classroom of a lesson: one room and two groups per class ("roomId" is the class id). A
// regular student uses its child id as cloud user id, an auditor "pt" and its child id; the user
// signature is that user's instant-messaging password.
ApiReply ClassroomRoutes::room(ApiRequest& request) {
    QString studentId;
    const Lesson* lesson = ownLesson(request, &studentId);
    // These two values are not used; reading them only makes the request fail when one is missing
    // or not text.
    request.text(QStringLiteral("deviceType"));
    request.text(QStringLiteral("clientVersion"));
    if (request.failed()) {
        return request.failure();
    }
    // A lesson need not have a class. Since the room and group ids derive from the class, such a
    // lesson has no room to enter.
    const ClassRecord* cls = m.schedule.classById(lesson->classId);
    if (!cls) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("该课节没有在线课堂"));
    }
    // Status 2 is an ended lesson, judged at the time of the request.
    if (ScheduleData::status(*lesson, request.now()) == 2) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("本节课已结束"));
    }
    const bool regular = m.schedule.membership(*lesson, studentId) == ScheduleData::Regular;
    // The cloud id decides which user is registered below and sent as "stuId", so the signature
    // and the id in the reply belong together.
    const QString userId = regular ? studentId : ScheduleData::auditorUserId(studentId);
    const Teacher* teacher = m.schedule.teacher(cls->teacherId);
    // Settings of the class come first and those of the lesson replace them key by key. With
    // "layoutMode" 3 on the class and 4 on the lesson the reply says 4; a key the lesson leaves
    // out keeps the class value.
    QJsonObject settings = cls->room;
    for (auto it = lesson->room.constBegin(); it != lesson->room.constEnd(); ++it) {
        settings.insert(it.key(), it.value());
    }
    // Settings that are missing or of the wrong type fall back to true for "inTiwGroup", "0" for
    // "videoCode" and 2 for "layoutMode". An auditor is shown 0 cups, without a lookup.
    QJsonObject reply{
        {QStringLiteral("stuId"), userId},
        {QStringLiteral("userSig"), m.users.add(userId)},
        {QStringLiteral("sdkAppId"), m.sdkAppId},
        {QStringLiteral("roomId"), cls->id.toInt()},
        {QStringLiteral("groupId"), boardGroup(cls->id)},
        {QStringLiteral("chatGroupId"), chatGroup(cls->id)},
        {QStringLiteral("ownerAccount"), teacher->account},
        {QStringLiteral("mainSpeakerId"), teacher->account},
        {QStringLiteral("cupCount"), regular ? m.schedule.cupsOf(*cls, studentId) : 0},
        {QStringLiteral("inTiwGroup"), settings.value(QLatin1String("inTiwGroup")).toBool(true)},
        {QStringLiteral("videoCode"),
         settings.value(QLatin1String("videoCode")).toString(QStringLiteral("0"))},
        {QStringLiteral("layoutMode"), settings.value(QLatin1String("layoutMode")).toInt(2)}};
    // Only these named flags are copied from the settings, and one that is not set goes out as
    // false.
    for (const char* flag : {"openRapidMode", "openHandsRaised", "openPainting", "brushPointIfOpen"}) {
        reply.insert(QLatin1String(flag), settings.value(QLatin1String(flag)).toBool());
    }
    // Both hooks are optional. They run before the reply is returned, with the same room number
    // and group ids that the reply gives the client.
    if (m.prepareRtcRoom) {
        m.prepareRtcRoom(cls->id.toInt());
    }
    // The member list is the teacher's account followed by the cloud user ids of the lesson's
    // roster, which follow the auditor naming rather than the plain child ids.
    if (m.prepareClassGroups) {
        m.prepareClassGroups({boardGroup(cls->id), chatGroup(cls->id)},
                             QStringList{teacher->account} + m.schedule.rosterUserIds(*lesson));
    }
    return ApiReply::success(reply);
}

// Looks for the id among the children of the accounts first and among the schedule's classmates
// second. The two kinds carry different keys: a child has country and education levels, a
// classmate has an age. An id found in neither gives an empty object, which roster() leaves out.
QJsonObject ClassroomRoutes::rosterEntry(const QString& id, int cups, const QString& baseUrl) const {
    QJsonObject entry{{QStringLiteral("id"), id}, {QStringLiteral("cupCount"), cups}};
    if (const AccountRecord* owner = m.accounts.ownerOf(id)) {
        // Cannot be null, since ownerOf() chose this account by finding the same child in it.
        const ChildRecord* child = owner->child(id);
        entry.insert(QStringLiteral("name"), child->name);
        entry.insert(QStringLiteral("headPic"), StaticFiles::absoluteUrl(baseUrl, child->headPic));
        entry.insert(QStringLiteral("sex"), child->sex);
        entry.insert(QStringLiteral("countryId"), child->countryId);
        entry.insert(QStringLiteral("educationLevelIds"), child->educationLevelIds);
    } else if (const Classmate* mate = m.schedule.classmate(id)) {
        entry.insert(QStringLiteral("name"), mate->name);
        entry.insert(QStringLiteral("headPic"), StaticFiles::absoluteUrl(baseUrl, mate->headPic));
        entry.insert(QStringLiteral("sex"), mate->sex);
        entry.insert(QStringLiteral("age"), mate->age);
    } else {
        return QJsonObject();
    }
    return entry;
}

ApiReply ClassroomRoutes::roster(ApiRequest& request) {
    QString studentId;
    const Lesson* lesson = ownLesson(request, &studentId);
    if (request.failed()) {
        return request.failure();
    }
    const ClassRecord* cls = m.schedule.classById(lesson->classId);
    QJsonArray list;
    for (const QString& id : m.schedule.rosterIds(*lesson)) {
        // Without a class there are no cups to look up, so the count is 0 and the list is still
        // sent.
        const QJsonObject entry = rosterEntry(id, cls ? m.schedule.cupsOf(*cls, id) : 0, request.baseUrl());
        if (!entry.isEmpty()) {
            list.append(entry);
        }
    }
    return ApiReply::success(list);
}

ApiReply ClassroomRoutes::raiseHand(ApiRequest& request) {
    QString studentId;
    ownLesson(request, &studentId);
    // The count is checked for form only; the reply does not depend on it and nothing is stored.
    request.numericText(QStringLiteral("handsRaisedCount"));
    return request.failed() ? request.failure() : ApiReply::success();
}

// A regular student's sign-in to the lesson; its attendance becomes "signed in".
ApiReply ClassroomRoutes::signIn(ApiRequest& request) {
    QString studentId;
    const Lesson* lesson = ownLesson(request, &studentId);
    const qint64 roomId = request.number(QStringLiteral("classInfoId"));
    if (request.failed()) {
        return request.failure();
    }
    // The client sends the class id as a number while the lesson keeps it as text. The test for an
    // empty id is needed because empty text converts to 0, so a request with 0 would otherwise
    // match a lesson without a class.
    if (lesson->classId.isEmpty() || roomId != lesson->classId.toLongLong()) {
        return ApiReply::failure(ApiReply::NotFound, QStringLiteral("课堂不存在"));
    }
    // Auditors are members for ownLesson() but have no attendance to mark, so they are turned away
    // before the schedule changes.
    if (m.schedule.membership(*lesson, studentId) != ScheduleData::Regular) {
        return ApiReply::failure(ApiReply::NotAllowed, QStringLiteral("旁听学生无需签到"));
    }
    m.schedule.markSignedIn(lesson->id, studentId);
    return ApiReply::success();
}

// The teacher's evaluation of a lesson the child attended: a list of one, or an empty list.
ApiReply ClassroomRoutes::evaluation(ApiRequest& request) {
    QString studentId;
    const Lesson* lesson = ownLesson(request, &studentId);
    const QString asked = request.text(QStringLiteral("studentId"));
    if (request.failed()) {
        return request.failure();
    }
    // The student named in the body must be the session's current child; it cannot be used to ask
    // about a sibling.
    if (asked != studentId) {
        return unknownStudent();
    }
    QJsonArray list;
    // The evaluation appears only if it exists, the child's listening status is 2 and the lesson
    // has ended. Otherwise the reply is a success with an empty list, so the client sees no error.
    if (!lesson->evaluation.isEmpty() && m.schedule.listeningStatus(*lesson, studentId) == 2 &&
        ScheduleData::status(*lesson, request.now()) == 2) {
        // Works on a copy, so the added names do not enter the schedule's own record.
        QJsonObject item = lesson->evaluation;
        const Teacher* teacher = m.schedule.teacherOf(*lesson);
        item.insert(QStringLiteral("className"), lesson->name);
        item.insert(QStringLiteral("teacherName"), teacher ? teacher->name : QString());
        list.append(item);
    }
    return ApiReply::success(list);
}

ApiReply ClassroomRoutes::screenshots(ApiRequest& request) {
    QString studentId;
    const Lesson* lesson = ownLesson(request, &studentId);
    if (request.failed()) {
        return request.failure();
    }
    QJsonArray list;
    for (const QJsonValue& path : lesson->screenshots) {
        // The lesson stores paths, which are completed with the base address of this request.
        list.append(StaticFiles::absoluteUrl(request.baseUrl(), path.toString()));
    }
    return ApiReply::success(list);
}

ApiReply ClassroomRoutes::appraisal(ApiRequest& request) {
    QString studentId;
    const Lesson* lesson = ownLesson(request, &studentId);
    if (request.failed()) {
        return request.failure();
    }
    // A missing appraisal is a failure here, whereas evaluation() and screenshots() answer with an
    // empty list.
    if (lesson->appraisal.isEmpty()) {
        return ApiReply::failure(ApiReply::NotFound, QStringLiteral("该课节没有测评结果"));
    }
    return ApiReply::success(lesson->appraisal);
}
