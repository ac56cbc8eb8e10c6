#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct TeacherOptions;

// What the teacher knows of its lesson, as the sandbox's "/teacher/classroom" answers it: the
// room, the two groups, the application id, the names and the roster with each student's cloud
// user id.
struct TeacherClassroom {
    struct Student {
        QString userId;
        QString name;
    };

    QString lessonId;
    QString lessonName;
    QString className;
    QString teacherName;
    QString ownerAccount;
    QString boardGroupId;
    QString chatGroupId;
    qint32 roomId = 0;
    int appId = 0;
    QList<Student> students;

    bool hasStudent(const QString& userId) const;
    QString nameOf(const QString& userId) const;

    // The reply's data; nothing (with the reason) when a key is missing or of another type.
    static std::optional<TeacherClassroom> fromJson(const QJsonObject& data, QString* error);

    using Ready = std::function<void(const TeacherClassroom& classroom)>;
    using Failed = std::function<void(const QString& reason)>;
    // Asks the sandbox; the answer comes on the event loop, while `context` lives.
    static void fetch(const TeacherOptions& options, QObject* context, Ready ready, Failed failed);
};
