#pragma once

#include "ScheduleData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Turns the seeded schedule into reply objects for one student at the time of one reply: lessons
// with their state, attendance and replay address, classes and class details.
class ScheduleView {
public:
    ScheduleView(const ScheduleData& data, QString baseUrl, qint64 nowMs, QString replayKey);

    QJsonObject lesson(const Lesson& lesson, const QString& studentId) const;
    QJsonArray lessons(const QList<const Lesson*>& list, const QString& studentId) const;
    QJsonObject classObject(const ClassRecord& cls) const;
    QJsonArray classes(const QList<const ClassRecord*>& list) const;
    QJsonObject classInfo(const ClassRecord& cls) const;
    // The address of the replay video of a lesson, before encryption.
    QString replayUrl(const Lesson& lesson) const;

private:
    const ScheduleData& m_data;
    QString m_baseUrl;
    qint64 m_now;
    QString m_replayKey;
};
