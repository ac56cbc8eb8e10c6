/*
 * Holds the settings and state of one live class as typed fields which the JSON mapper can also
 * fill by name. The setters only store: they emit no signal, so another holder of the shared
 * pointer sees a change when it next reads the field and is not told of it. They take no lock
 * either; the shared pointer protects its count, not the fields, so use from several threads needs
 * its own protection.
 */
#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>
#include <memory>

// The parameters of one live class, filled field by field by the class entry. One instance is shared
// (JK_LiveModelPtr) by the live window, its stage, board and chat for the class's lifetime, so that
// a change one of them makes (fast mode, cups) is seen by the others.
class JK_LiveModel {
    // A new field needs both its Q_PROPERTY line and its DOLMESK_FIELD line, with the same type,
    // getter and setter names. Until they are set, numbers are 0, flags false and texts empty, so
    // a reader cannot tell an unset cupCount from a count of 0. DOLMESK_FIELD ends in a private
    // section, so a public member added after one has to state its access again.
    Q_GADGET
    Q_PROPERTY(QString userID READ userID WRITE setUserID)
    Q_PROPERTY(QString ownerAccount READ ownerAccount WRITE setOwnerAccount)
    Q_PROPERTY(QString userSig READ userSig WRITE setUserSig)
    Q_PROPERTY(qint32 roomID READ roomID WRITE setRoomID)
    Q_PROPERTY(QString grounpID READ grounpID WRITE setGrounpID)
    Q_PROPERTY(QString className READ className WRITE setClassName)
    Q_PROPERTY(QString classTimetableStartTime READ classTimetableStartTime WRITE setClassTimetableStartTime)
    Q_PROPERTY(QString teacherName READ teacherName WRITE setTeacherName)
    Q_PROPERTY(QString sdkAppId READ sdkAppId WRITE setSdkAppId)
    Q_PROPERTY(qint64 layoutMode READ layoutMode WRITE setLayoutMode)
    Q_PROPERTY(QString mainSpeakerId READ mainSpeakerId WRITE setMainSpeakerId)
    Q_PROPERTY(QString subjectClassID READ subjectClassID WRITE setSubjectClassID)
    Q_PROPERTY(QString chatGroupId READ chatGroupId WRITE setChatGroupId)
    Q_PROPERTY(qint64 classStudentType READ classStudentType WRITE setClassStudentType)
    Q_PROPERTY(QString videoCode READ videoCode WRITE setVideoCode)
    Q_PROPERTY(QString endTime READ endTime WRITE setEndTime)
    Q_PROPERTY(QString headPic READ headPic WRITE setHeadPic)
    Q_PROPERTY(bool openRapidMode READ openRapidMode WRITE setOpenRapidMode)
    Q_PROPERTY(bool openHandsRaised READ openHandsRaised WRITE setOpenHandsRaised)
    Q_PROPERTY(bool openPainting READ openPainting WRITE setOpenPainting)
    Q_PROPERTY(qint64 cupCount READ cupCount WRITE setCupCount)
    Q_PROPERTY(qint64 pricePlanType READ pricePlanType WRITE setPricePlanType)
    Q_PROPERTY(bool brushPointIfOpen READ brushPointIfOpen WRITE setBrushPointIfOpen)
    Q_PROPERTY(bool inTiwGroup READ inTiwGroup WRITE setInTiwGroup)
    DOLMESK_FIELD(QString, userID, setUserID)
    DOLMESK_FIELD(QString, ownerAccount, setOwnerAccount)
    DOLMESK_FIELD(QString, userSig, setUserSig)
    DOLMESK_FIELD(qint32, roomID, setRoomID)
    DOLMESK_FIELD(QString, grounpID, setGrounpID)
    DOLMESK_FIELD(QString, className, setClassName)
    DOLMESK_FIELD(QString, classTimetableStartTime, setClassTimetableStartTime)
    DOLMESK_FIELD(QString, teacherName, setTeacherName)
    DOLMESK_FIELD(QString, sdkAppId, setSdkAppId)
    DOLMESK_FIELD(qint64, layoutMode, setLayoutMode)
    DOLMESK_FIELD(QString, mainSpeakerId, setMainSpeakerId)
    DOLMESK_FIELD(QString, subjectClassID, setSubjectClassID)
    DOLMESK_FIELD(QString, chatGroupId, setChatGroupId)
    DOLMESK_FIELD(qint64, classStudentType, setClassStudentType)
    DOLMESK_FIELD(QString, videoCode, setVideoCode)
    DOLMESK_FIELD(QString, endTime, setEndTime)
    DOLMESK_FIELD(QString, headPic, setHeadPic)
    DOLMESK_FIELD(bool, openRapidMode, setOpenRapidMode)
    DOLMESK_FIELD(bool, openHandsRaised, setOpenHandsRaised)
    DOLMESK_FIELD(bool, openPainting, setOpenPainting)
    DOLMESK_FIELD(qint64, cupCount, setCupCount)
    DOLMESK_FIELD(qint64, pricePlanType, setPricePlanType)
    DOLMESK_FIELD(bool, brushPointIfOpen, setBrushPointIfOpen)
    DOLMESK_FIELD(bool, inTiwGroup, setInTiwGroup)
};

// Registers the model by value: a QVariant made from it holds a copy, and changes to that copy do
// not reach the instance shared through JK_LiveModelPtr.
Q_DECLARE_METATYPE(JK_LiveModel)

using JK_LiveModelPtr = std::shared_ptr<JK_LiveModel>;
