/*
 * Carries one class's detail as a plain copyable value whose fields can be reached by name through
 * Qt's meta-object. Each value pairs a Q_PROPERTY with a DOLMESK_FIELD that uses the same accessor
 * names, so a new value needs both lines. Counts and hours are text too and must be converted
 * before any arithmetic.
 */
#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// The detail of one class: its id, lessons and class hours in all and left, students, subject
// and teacher. Any field may be missing.
class JKClassInfoModel {
    Q_GADGET
    Q_PROPERTY(QString classInfoId READ classInfoId WRITE setClassInfoId)
    Q_PROPERTY(QString totalClassHourCnt READ totalClassHourCnt WRITE setTotalClassHourCnt)
    Q_PROPERTY(QString unUsedClassHourCnt READ unUsedClassHourCnt WRITE setUnUsedClassHourCnt)
    Q_PROPERTY(QString stuNumber READ stuNumber WRITE setStuNumber)
    Q_PROPERTY(QString subjectName READ subjectName WRITE setSubjectName)
    Q_PROPERTY(QString teacherName READ teacherName WRITE setTeacherName)
    Q_PROPERTY(QString totalClassHour READ totalClassHour WRITE setTotalClassHour)
    Q_PROPERTY(QString unUsedClassHour READ unUsedClassHour WRITE setUnUsedClassHour)
    DOLMESK_FIELD(QString, classInfoId, setClassInfoId)
    DOLMESK_FIELD(QString, totalClassHourCnt, setTotalClassHourCnt)
    DOLMESK_FIELD(QString, unUsedClassHourCnt, setUnUsedClassHourCnt)
    DOLMESK_FIELD(QString, stuNumber, setStuNumber)
    DOLMESK_FIELD(QString, subjectName, setSubjectName)
    DOLMESK_FIELD(QString, teacherName, setTeacherName)
    DOLMESK_FIELD(QString, totalClassHour, setTotalClassHour)
    DOLMESK_FIELD(QString, unUsedClassHour, setUnUsedClassHour)
};

// Lets the model be stored in a QVariant.
Q_DECLARE_METATYPE(JKClassInfoModel)
