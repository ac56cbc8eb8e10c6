/*
 * Holds the seeded timetable: teachers, classmates, classes and lessons, read once from JSON and
 * then searched by id. Loading runs from the referred to the referring, so each class can be
 * checked against the teachers and each lesson against the classes. The look-ups return pointers
 * into the member lists, which stay valid only while those lists are unchanged. membership()
 * decides who belongs to a lesson, and the lists per student and the user ids build on it.
 * Sign-ins are the one thing that changes later, kept in memory beside the lessons.
 */
#include "ScheduleData.h"

#include "DataFiles.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace {

// A missing key or a value that is not a string gives an empty string. Ids therefore have to be
// quoted in the files: a bare 12 reads as no id.
QString str(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

QStringList strings(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& v : value.toArray()) {
        list.append(v.toString());
    }
    return list;
}

} // namespace

// Appends to the lists without clearing them, so it is meant to be called once per object. startMs
// becomes the zero point for the relative lesson times.
bool ScheduleData::load(const QString& dataDir, qint64 startMs, QString* error) {
    m_start = startMs;
    const QJsonDocument teachers =
        DataFiles::read(DataFiles::path(dataDir, QStringLiteral("teachers.json")), error);
    const QJsonDocument classmates =
        DataFiles::read(DataFiles::path(dataDir, QStringLiteral("classmates.json")), error);
    const QJsonDocument classes =
        DataFiles::read(DataFiles::path(dataDir, QStringLiteral("classes.json")), error);
    const QJsonDocument lessons =
        DataFiles::read(DataFiles::path(dataDir, QStringLiteral("lessons.json")), error);
    if (!teachers.isArray() || !classmates.isArray() || !classes.isArray() || !lessons.isArray()) {
        // Keeps a reason that the file reader has already given; the general text serves for a
        // file that parses but holds, say, an object.
        if (error->isEmpty()) {
            *error = QStringLiteral("the schedule files must hold JSON arrays");
        }
        return false;
    }
    for (const QJsonValue& v : teachers.array()) {
        const QJsonObject o = v.toObject();
        // The values follow the order of the struct's fields, so a change there has to be repeated
        // here.
        m_teachers.append({str(o, "id"), str(o, "name"), str(o, "account"), str(o, "headPic")});
    }
    for (const QJsonValue& v : classmates.array()) {
        const QJsonObject o = v.toObject();
        m_classmates.append({str(o, "id"), str(o, "name"), str(o, "sex"), str(o, "age"), str(o, "headPic")});
    }
    // Classes come first because loadLessons() looks them up.
    return loadClasses(classes.array(), error) && loadLessons(lessons.array(), error);
}

// Stops at the first bad class; those before it stay in the list.
bool ScheduleData::loadClasses(const QJsonArray& array, QString* error) {
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        ClassRecord cls;
        cls.id = str(o, "id");
        cls.name = str(o, "name");
        cls.status = o.value(QLatin1String("status")).toInt(1);
        cls.list = str(o, "list");
        cls.teacherId = str(o, "teacher");
        cls.subjectName = str(o, "subjectName");
        cls.totalHour = str(o, "totalHour");
        cls.pricePlanType = o.value(QLatin1String("pricePlanType")).toInt(2);
        cls.hours = o.value(QLatin1String("hours")).toObject();
        cls.renewalTip = str(o, "renewalTip");
        for (const QJsonValue& s : o.value(QLatin1String("students")).toArray()) {
            cls.students.append(
                {str(s.toObject(), "id"), s.toObject().value(QLatin1String("cupCount")).toInt()});
        }
        cls.auditors = strings(o.value(QLatin1String("auditors")));
        cls.room = o.value(QLatin1String("room")).toObject();
        // The record is not in the list yet, so classById() finds only an earlier class with the
        // same id.
        if (cls.id.isEmpty() || !teacher(cls.teacherId) || classById(cls.id)) {
            *error = QStringLiteral("class %1: no id, an unknown teacher or given twice").arg(cls.id);
            return false;
        }
        m_classes.append(cls);
    }
    return true;
}

// Gives a lesson's begin in milliseconds, either relative to the start or as a local clock time on
// a day counted from the start's date. With a start at 10:30, minutesFromStart 20 means 10:50,
// while daysFromToday -1 and at "18:00" mean yesterday evening. If both forms are present,
// minutesFromStart wins.
qint64 ScheduleData::beginOf(const QJsonObject& when, bool* ok) const {
    *ok = true;
    if (when.contains(QLatin1String("minutesFromStart"))) {
        // Widened before multiplying: 40000 minutes are 2400000000 ms, more than a 32-bit int
        // holds.
        return m_start + qint64(when.value(QLatin1String("minutesFromStart")).toInt()) * 60 * 1000;
    }
    const QTime at = QTime::fromString(str(when, "at"), QStringLiteral("HH:mm"));
    // A missing daysFromToday counts as 0, which is the day of the start.
    const QDate day = QDateTime::fromMSecsSinceEpoch(m_start).date().addDays(
        when.value(QLatin1String("daysFromToday")).toInt());
    *ok = at.isValid();
    return QDateTime(day, at).toMSecsSinceEpoch();
}

bool ScheduleData::loadLessons(const QJsonArray& array, QString* error) {
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        Lesson lesson;
        lesson.id = str(o, "id");
        lesson.classId = str(o, "classId");
        lesson.students = strings(o.value(QLatin1String("students")));
        lesson.teacherId = str(o, "teacher");
        lesson.name = str(o, "name");
        lesson.classTimetableName = str(o, "classTimetableName");
        lesson.timetableNo = str(o, "timetableNo");
        lesson.type = o.value(QLatin1String("type")).toInt(1);
        lesson.pricePlanType = o.value(QLatin1String("pricePlanType")).toInt(0);
        bool timeOk = false;
        lesson.begin = beginOf(o.value(QLatin1String("begin")).toObject(), &timeOk);
        // A lesson without "minutes" lasts 50, so one that begins at 10:50 ends at 11:40.
        lesson.end = lesson.begin + qint64(o.value(QLatin1String("minutes")).toInt(50)) * 60 * 1000;
        lesson.listeningStatus = o.value(QLatin1String("listeningStatus")).toInt();
        lesson.replay = o.value(QLatin1String("replay")).toBool();
        lesson.evaluation = o.value(QLatin1String("evaluation")).toObject();
        lesson.screenshots = o.value(QLatin1String("screenshots")).toArray();
        lesson.appraisal = o.value(QLatin1String("appraisal")).toObject();
        lesson.room = o.value(QLatin1String("room")).toObject();
        // A lesson with a class takes its teacher from there, so its own teacher is checked only
        // when it has no class. teacherOf() follows the same rule.
        const bool classOk = lesson.classId.isEmpty() ? teacher(lesson.teacherId) != nullptr
                                                      : classById(lesson.classId) != nullptr;
        // this-> is needed because the local variable hides the method of the same name.
        if (lesson.id.isEmpty() || !timeOk || !classOk || this->lesson(lesson.id)) {
            *error =
                QStringLiteral("lesson %1: no id, a bad time, an unknown class or teacher, or given twice")
                    .arg(lesson.id);
            return false;
        }
        m_lessons.append(lesson);
    }
    return true;
}

// A linear search, null for an unknown id; classmate() and lesson() work alike.
const Teacher* ScheduleData::teacher(const QString& id) const {
    const auto it =
        std::find_if(m_teachers.cbegin(), m_teachers.cend(), [&](const Teacher& t) { return t.id == id; });
    return it == m_teachers.cend() ? nullptr : &*it;
}

const Classmate* ScheduleData::classmate(const QString& id) const {
    const auto it = std::find_if(m_classmates.cbegin(), m_classmates.cend(),
                                 [&](const Classmate& c) { return c.id == id; });
    return it == m_classmates.cend() ? nullptr : &*it;
}

const ClassRecord* ScheduleData::classById(const QString& id) const {
    const auto it =
        std::find_if(m_classes.cbegin(), m_classes.cend(), [&](const ClassRecord& c) { return c.id == id; });
    // An empty id never matches, which lets callers pass the classId of a lesson without a class
    // and get null.
    return it == m_classes.cend() || id.isEmpty() ? nullptr : &*it;
}

const Lesson* ScheduleData::lesson(const QString& id) const {
    const auto it =
        std::find_if(m_lessons.cbegin(), m_lessons.cend(), [&](const Lesson& l) { return l.id == id; });
    return it == m_lessons.cend() ? nullptr : &*it;
}

// The regular students are searched first, so someone in both lists counts as Regular.
ScheduleData::Membership ScheduleData::membership(const ClassRecord& cls, const QString& studentId) const {
    for (const auto& [id, cups] : cls.students) {
        if (id == studentId) {
            return Regular;
        }
    }
    return cls.auditors.contains(studentId) ? Auditor : NotMember;
}

// The class decides when there is one, and the lesson's own student list is then ignored. Without
// a class, a listed student is Regular and nobody is an Auditor.
ScheduleData::Membership ScheduleData::membership(const Lesson& lesson, const QString& studentId) const {
    if (studentId.isEmpty()) {
        return NotMember;
    }
    if (const ClassRecord* cls = classById(lesson.classId)) {
        return membership(*cls, studentId);
    }
    return lesson.students.contains(studentId) ? Regular : NotMember;
}

// Includes the lessons that the student only audits, earliest first.
QList<const Lesson*> ScheduleData::lessonsOf(const QString& studentId) const {
    QList<const Lesson*> list;
    for (const Lesson& lesson : m_lessons) {
        if (membership(lesson, studentId) != NotMember) {
            list.append(&lesson);
        }
    }
    // A stable sort keeps lessons with the same begin in the order of the file.
    std::stable_sort(list.begin(), list.end(),
                     [](const Lesson* a, const Lesson* b) { return a->begin < b->begin; });
    return list;
}

// Regular students only, so an auditor gets lessons from lessonsOf() but no class from here.
QList<const ClassRecord*> ScheduleData::classesOf(const QString& studentId) const {
    QList<const ClassRecord*> list;
    for (const ClassRecord& cls : m_classes) {
        if (membership(cls, studentId) == Regular) {
            list.append(&cls);
        }
    }
    return list;
}

const Teacher* ScheduleData::teacherOf(const Lesson& lesson) const {
    const ClassRecord* cls = classById(lesson.classId);
    return teacher(cls ? cls->teacherId : lesson.teacherId);
}

// Returns 0 for auditors and strangers too, so the result does not tell whether someone is a
// member.
int ScheduleData::cupsOf(const ClassRecord& cls, const QString& studentId) const {
    for (const auto& [id, cups] : cls.students) {
        if (id == studentId) {
            return cups;
        }
    }
    return 0;
}

// Plain student ids, the regular students before the auditors; a lesson without a class uses its
// own list.
QStringList ScheduleData::rosterIds(const Lesson& lesson) const {
    const ClassRecord* cls = classById(lesson.classId);
    if (!cls) {
        return lesson.students;
    }
    QStringList ids;
    for (const auto& [id, cups] : cls->students) {
        ids.append(id);
    }
    return ids + cls->auditors;
}

// The same order as rosterIds(), with each auditor's id replaced by the one that auditorUserId()
// makes from it.
QStringList ScheduleData::rosterUserIds(const Lesson& lesson) const {
    QStringList ids;
    for (const QString& id : rosterIds(lesson)) {
        ids.append(membership(lesson, id) == Auditor ? auditorUserId(id) : id);
    }
    return ids;
}

// 0 before the lesson, 1 during it, 2 after. The begin belongs to the lesson and the end does not:
// from 1000 to 4000, the time 999 gives 0, 1000 and 3999 give 1, and 4000 gives 2.
int ScheduleData::status(const Lesson& lesson, qint64 nowMs) {
    return nowMs < lesson.begin ? 0 : nowMs < lesson.end ? 1 : 2;
}

// A recorded sign-in overrides the seeded status for this one student; others keep the lesson's
// value. The key is "lessonId|studentId" and has to be built as in markSignedIn().
int ScheduleData::listeningStatus(const Lesson& lesson, const QString& studentId) const {
    return m_signedIn.value(lesson.id + QLatin1Char('|') + studentId, lesson.listeningStatus);
}

// Kept in memory only: the state file that SandboxServer writes is made from the accounts.
void ScheduleData::markSignedIn(const QString& lessonId, const QString& studentId) {
    m_signedIn.insert(lessonId + QLatin1Char('|') + studentId, 2);
}

// Teachers enter with their account, not their id, and auditors with their derived user id.
QStringList ScheduleData::seededUserIds() const {
    QSet<QString> ids;
    for (const Classmate& c : m_classmates) {
        ids.insert(c.id);
    }
    for (const ClassRecord& cls : m_classes) {
        for (const QString& auditor : cls.auditors) {
            ids.insert(auditorUserId(auditor));
        }
    }
    for (const Teacher& t : m_teachers) {
        ids.insert(t.account);
    }
    // The set removes duplicates but has no fixed order; sorting makes the result the same on each
    // run.
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

// An id that is not a number converts to 0 and so never raises the result: "1001" and "x7" give
// 1001. With no numeric ids the result is 0.
qint64 ScheduleData::highestStudentId() const {
    qint64 highest = 0;
    for (const Classmate& c : m_classmates) {
        highest = qMax(highest, c.id.toLongLong());
    }
    for (const ClassRecord& cls : m_classes) {
        for (const auto& [id, cups] : cls.students) {
            highest = qMax(highest, id.toLongLong());
        }
    }
    return highest;
}
