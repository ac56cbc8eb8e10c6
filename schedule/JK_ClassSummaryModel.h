#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// The teacher's evaluation of the current child for one lesson: three ratings of 0 to 5 stars and
// a comment. The summary launcher puts the lesson's name and teacher in.
class JK_ClassSummaryModel {
    Q_GADGET
    Q_PROPERTY(QString className READ className WRITE setClassName)
    Q_PROPERTY(QString teacherName READ teacherName WRITE setTeacherName)
    Q_PROPERTY(qint64 absorbedLevel READ absorbedLevel WRITE setAbsorbedLevel)
    Q_PROPERTY(qint64 interactionLevel READ interactionLevel WRITE setInteractionLevel)
    Q_PROPERTY(qint64 graspLevel READ graspLevel WRITE setGraspLevel)
    Q_PROPERTY(QString evaluateContent READ evaluateContent WRITE setEvaluateContent)
    DOLMESK_FIELD(QString, className, setClassName)
    DOLMESK_FIELD(QString, teacherName, setTeacherName)
    DOLMESK_FIELD(qint64, absorbedLevel, setAbsorbedLevel)
    DOLMESK_FIELD(qint64, interactionLevel, setInteractionLevel)
    DOLMESK_FIELD(qint64, graspLevel, setGraspLevel)
    DOLMESK_FIELD(QString, evaluateContent, setEvaluateContent)
};

Q_DECLARE_METATYPE(JK_ClassSummaryModel)
