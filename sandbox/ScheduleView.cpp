/*
 * Builds the JSON objects that the schedule replies carry. The view holds a reference to the
 * schedule data, which must outlive it, and one fixed time, so all lessons of a reply are judged
 * against the same moment. List methods call the single-object methods and keep the order they are
 * given.
 */
#include "ScheduleView.h"

#include "SandboxCrypto.h"
#include "StaticFiles.h"

ScheduleView::ScheduleView(const ScheduleData& data, QString baseUrl, qint64 nowMs, QString replayKey)
    : m_data(data), m_baseUrl(std::move(baseUrl)), m_now(nowMs), m_replayKey(std::move(replayKey)) {
}

QString ScheduleView::replayUrl(const Lesson& lesson) const {
    return m_baseUrl + QStringLiteral("/static/replay/%1.mp4").arg(lesson.id);
}

// The class is null for a lesson of its own, and the teacher may be null too, so each use below
// has a fallback.
QJsonObject ScheduleView::lesson(const Lesson& lesson, const QString& studentId) const {
    const ClassRecord* cls = m_data.classById(lesson.classId);
    const Teacher* teacher = m_data.teacherOf(lesson);
    // The lesson's own non-zero value wins, then the class's, then 2. A lesson with 0 in a class
    // with 1 therefore gets 1 and the one-to-one name below.
    const int pricePlanType = lesson.pricePlanType != 0 ? lesson.pricePlanType : cls ? cls->pricePlanType : 2;
    const int status = ScheduleData::status(lesson, m_now);
    const QString cover = cls ? QStringLiteral("/static/cover/%1.png").arg(cls->id)
                              : QStringLiteral("/static/cover/default.png");
    // The address is filled in once the lesson has ended (status 2) and has a replay; until then
    // the field is present but empty.
    const QString fileUrl = lesson.replay && status == 2
                                ? SandboxCrypto::encryptReplayAddress(replayUrl(lesson), m_replayKey)
                                : QString();
    // Times go out as decimal text, while status, type and membership stay numbers. The lesson id
    // is sent under two keys.
    return QJsonObject{
        {QStringLiteral("id"), lesson.id},
        {QStringLiteral("classTimetableId"), lesson.id},
        {QStringLiteral("classTimetableName"), lesson.classTimetableName},
        {QStringLiteral("name"), lesson.name},
        {QStringLiteral("beginTime"), QString::number(lesson.begin)},
        {QStringLiteral("endTime"), QString::number(lesson.end)},
        {QStringLiteral("nowTime"), QString::number(m_now)},
        {QStringLiteral("status"), status},
        {QStringLiteral("type"), lesson.type},
        {QStringLiteral("listeningStatus"), m_data.listeningStatus(lesson, studentId)},
        {QStringLiteral("classStudentType"), int(m_data.membership(lesson, studentId))},
        {QStringLiteral("classId"), lesson.classId},
        {QStringLiteral("teacherName"), teacher ? teacher->name : QString()},
        {QStringLiteral("headPic"),
         teacher ? StaticFiles::absoluteUrl(m_baseUrl, teacher->headPic) : QString()},
        {QStringLiteral("imgUrl"), StaticFiles::absoluteUrl(m_baseUrl, cover)},
        {QStringLiteral("pricePlanType"), pricePlanType},
        {QStringLiteral("pricePlanTypeName"),
         pricePlanType == 1 ? QStringLiteral("一对一") : QStringLiteral("小班课")},
        {QStringLiteral("timetableNo"), lesson.timetableNo},
        {QStringLiteral("fileUrl"), fileUrl},
    };
}

QJsonArray ScheduleView::lessons(const QList<const Lesson*>& list, const QString& studentId) const {
    QJsonArray array;
    for (const Lesson* l : list) {
        array.append(lesson(*l, studentId));
    }
    return array;
}

QJsonObject ScheduleView::classObject(const ClassRecord& cls) const {
    return QJsonObject{{QStringLiteral("id"), cls.id},
                       {QStringLiteral("name"), cls.name},
                       {QStringLiteral("status"), cls.status}};
}

QJsonArray ScheduleView::classes(const QList<const ClassRecord*>& list) const {
    QJsonArray array;
    for (const ClassRecord* cls : list) {
        array.append(classObject(*cls));
    }
    return array;
}

QJsonObject ScheduleView::classInfo(const ClassRecord& cls) const {
    const Teacher* teacher = m_data.teacher(cls.teacherId);
    // The student count covers regular students and leaves out auditors.
    QJsonObject info{{QStringLiteral("classInfoId"), cls.id},
                     {QStringLiteral("stuNumber"), QString::number(cls.students.size())},
                     {QStringLiteral("subjectName"), cls.subjectName},
                     {QStringLiteral("teacherName"), teacher ? teacher->name : QString()}};
    for (const char* key : {"totalClassHourCnt", "unUsedClassHourCnt", "totalClassHour", "unUsedClassHour"}) {
        // A missing or non-text value becomes an empty string, since toString() does not convert
        // JSON numbers. The key is present either way.
        info.insert(QLatin1String(key), cls.hours.value(QLatin1String(key)).toString());
    }
    return info;
}
