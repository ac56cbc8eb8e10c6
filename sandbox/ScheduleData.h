#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct Teacher {
    QString id;
    QString name;
    QString account; // the cloud user id
    QString headPic;
};

// A student of the seeded classes who belongs to no account of the sandbox.
struct Classmate {
    QString id;
    QString name;
    QString sex;
    QString age;
    QString headPic;
};

struct ClassRecord {
    QString id;
    QString name;
    int status = 1; // 1 running, 2 on a long holiday
    QString list;   // "current", "ended" or "none" (reached only through its lessons)
    QString teacherId;
    QString subjectName;
    QString totalHour;
    int pricePlanType = 2;
    QJsonObject hours;
    QString renewalTip;
    QList<QPair<QString, int>> students; // id and reward cups
    QStringList auditors;
    QJsonObject room;
};

struct Lesson {
    QString id;
    QString classId;      // empty for a lesson of its own (assessments)
    QStringList students; // the students of a lesson without a class
    QString teacherId;    // of a lesson without a class
    QString name;
    QString classTimetableName;
    QString timetableNo;
    int type = 1;
    int pricePlanType = 0; // 0: the class's
    qint64 begin = 0;
    qint64 end = 0;
    int listeningStatus = 0;
    bool replay = false;
    QJsonObject evaluation;
    QJsonArray screenshots;
    QJsonObject appraisal;
    QJsonObject room; // settings that differ from the class's room
};

// The seeded classes and lessons (sandbox/data). Lesson times are fixed when the sandbox starts,
// relative to that moment ("minutesFromStart") or to its local day ("daysFromToday" at "HH:mm"),
// so the schedule is always built around now; a lesson's state follows the clock of each reply.
class ScheduleData {
public:
    enum Membership { NotMember = 0, Regular = 1, Auditor = 2 };

    bool load(const QString& dataDir, qint64 startMs, QString* error);
    qint64 startTime() const { return m_start; }

    const Teacher* teacher(const QString& id) const;
    const Classmate* classmate(const QString& id) const;
    const ClassRecord* classById(const QString& id) const;
    const Lesson* lesson(const QString& id) const;
    const QList<Teacher>& teachers() const { return m_teachers; }
    const QList<Classmate>& classmates() const { return m_classmates; }
    const QList<Lesson>& lessons() const { return m_lessons; }

    Membership membership(const ClassRecord& cls, const QString& studentId) const;
    Membership membership(const Lesson& lesson, const QString& studentId) const;
    // The student's lessons, by begin time.
    QList<const Lesson*> lessonsOf(const QString& studentId) const;
    // The classes the student belongs to as a regular student.
    QList<const ClassRecord*> classesOf(const QString& studentId) const;
    const Teacher* teacherOf(const Lesson& lesson) const;
    int cupsOf(const ClassRecord& cls, const QString& studentId) const;
    // The ids of the lesson's roster: the class's students and auditors, or the lesson's students.
    QStringList rosterIds(const Lesson& lesson) const;
    // The cloud user ids of the lesson's roster (an auditor's is its auditor id).
    QStringList rosterUserIds(const Lesson& lesson) const;

    // 0 not started, 1 in class, 2 ended, at the time given.
    static int status(const Lesson& lesson, qint64 nowMs);
    int listeningStatus(const Lesson& lesson, const QString& studentId) const;
    void markSignedIn(const QString& lessonId, const QString& studentId);

    // The cloud user id of an auditor: "pt" and the child's id.
    static QString auditorUserId(const QString& studentId) { return QStringLiteral("pt") + studentId; }
    // Every cloud user id of the seeded classes: classmates, auditors, teachers.
    QStringList seededUserIds() const;
    // The highest student id of the seeded classes.
    qint64 highestStudentId() const;

private:
    bool loadClasses(const QJsonArray& array, QString* error);
    bool loadLessons(const QJsonArray& array, QString* error);
    qint64 beginOf(const QJsonObject& when, bool* ok) const;

    qint64 m_start = 0;
    QList<Teacher> m_teachers;
    QList<Classmate> m_classmates;
    QList<ClassRecord> m_classes;
    QList<Lesson> m_lessons;
    QHash<QString, int> m_signedIn; // "lesson|student" → listening status
};
