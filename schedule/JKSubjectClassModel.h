#pragma once

#include "core/ModelField.h"
#include "platform/JsonMapper.h"
#include "schedule/JKSubjectClassClassTimetableVoListModel.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The lessons of one day (or of one class) with the service's clock at the time of the reply.
class JKSubjectClassModel {
    Q_GADGET
    Q_PROPERTY(QString nowTime READ nowTime WRITE setNowTime)
    DOLMESK_FIELD(QString, nowTime, setNowTime)
    DOLMESK_FIELD(QList<JKSubjectClassClassTimetableVoListModel>, classTimetableVoList,
                  setClassTimetableVoList)

public:
    void didMapJson(const QJsonObject& object) {
        m_classTimetableVoList = JsonMapper::modelArrayWithArray<JKSubjectClassClassTimetableVoListModel>(
            object.value(QStringLiteral("classTimetableVoList")));
    }

    // The lessons in reply order, each carrying the reply's clock, so that a card compares the
    // lesson's begin with the service's time.
    QList<JKSubjectClassClassTimetableVoListModel> lessonsOnServiceClock() const {
        QList<JKSubjectClassClassTimetableVoListModel> lessons = m_classTimetableVoList;
        for (JKSubjectClassClassTimetableVoListModel& lesson : lessons) {
            lesson.setNowTime(m_nowTime);
        }
        return lessons;
    }
};

Q_DECLARE_METATYPE(JKSubjectClassModel)
