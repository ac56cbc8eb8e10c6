#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// One lesson of a class's timetable, as the day lists and the class lesson lists send it. The
// lesson id of the class entry comes from the key "id"; every other property takes the key of its
// own name. studyType, isHistory and isHistoryTest are set by the lists after mapping.
class JKSubjectClassClassTimetableVoListModel {
    Q_GADGET
    Q_CLASSINFO("json:subjectClassID", "id")
    Q_PROPERTY(QString classTimetableId READ classTimetableId WRITE setClassTimetableId)
    Q_PROPERTY(QString classTimetableName READ classTimetableName WRITE setClassTimetableName)
    Q_PROPERTY(QString beginTime READ beginTime WRITE setBeginTime)
    Q_PROPERTY(QString subjectClassID READ subjectClassID WRITE setSubjectClassID)
    Q_PROPERTY(QString endTime READ endTime WRITE setEndTime)
    Q_PROPERTY(QString timetableNo READ timetableNo WRITE setTimetableNo)
    Q_PROPERTY(QString teacherName READ teacherName WRITE setTeacherName)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString classId READ classId WRITE setClassId)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(QString imgUrl READ imgUrl WRITE setImgUrl)
    Q_PROPERTY(QString pricePlanTypeName READ pricePlanTypeName WRITE setPricePlanTypeName)
    Q_PROPERTY(qint64 classStudentType READ classStudentType WRITE setClassStudentType)
    Q_PROPERTY(qint64 type READ type WRITE setType)
    Q_PROPERTY(qint64 listeningStatus READ listeningStatus WRITE setListeningStatus)
    Q_PROPERTY(QString nowTime READ nowTime WRITE setNowTime)
    Q_PROPERTY(qint64 status READ status WRITE setStatus)
    Q_PROPERTY(qint64 pricePlanType READ pricePlanType WRITE setPricePlanType)
    Q_PROPERTY(QString fileUrl READ fileUrl WRITE setFileUrl)
    DOLMESK_FIELD(QString, classTimetableId, setClassTimetableId)
    DOLMESK_FIELD(QString, classTimetableName, setClassTimetableName)
    DOLMESK_FIELD(QString, beginTime, setBeginTime)
    DOLMESK_FIELD(QString, subjectClassID, setSubjectClassID)
    DOLMESK_FIELD(QString, endTime, setEndTime)
    DOLMESK_FIELD(QString, timetableNo, setTimetableNo)
    DOLMESK_FIELD(QString, teacherName, setTeacherName)
    DOLMESK_FIELD(QString, classId, setClassId)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(QString, imgUrl, setImgUrl)
    DOLMESK_FIELD(QString, pricePlanTypeName, setPricePlanTypeName)
    DOLMESK_FIELD(qint64, classStudentType, setClassStudentType)
    DOLMESK_FIELD(qint64, type, setType)
    DOLMESK_FIELD(qint64, listeningStatus, setListeningStatus)
    DOLMESK_FIELD(QString, nowTime, setNowTime)
    DOLMESK_FIELD(qint64, status, setStatus)
    DOLMESK_FIELD(bool, isHistoryTest, setIsHistoryTest)
    DOLMESK_FIELD(qint64, studyType, setStudyType)
    DOLMESK_FIELD(bool, isHistory, setIsHistory)
    DOLMESK_FIELD(qint64, pricePlanType, setPricePlanType)
    DOLMESK_FIELD(QString, fileUrl, setFileUrl)

public:
    QString name() const { return m_name; }
    // Also marks the name as present, so an empty name given by the reply stays a name.
    void setName(const QString& name) {
        m_name = name;
        m_hasName = true;
    }
    bool hasName() const { return m_hasName; }
    // The title of history items, summaries and replays: the name, or the lesson title when the
    // reply carried no name at all (an empty name counts as a name).
    QString displayName() const { return m_hasName ? m_name : m_classTimetableName; }

private:
    QString m_name;
    bool m_hasName = false;
};

Q_DECLARE_METATYPE(JKSubjectClassClassTimetableVoListModel)
