#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// One person shown in a stage tile: the student's own member ("我"), a classmate from the roster or
// the teacher. A new record (every field empty, 0 or false) is the empty member that clears a tile.
class JK_EnterLiveRoomStudentModel {
    Q_GADGET
    Q_PROPERTY(QString studentID READ studentID WRITE setStudentID)
    Q_PROPERTY(QString studentName READ studentName WRITE setStudentName)
    Q_PROPERTY(qint64 type READ type WRITE setType)
    Q_PROPERTY(bool isCloseMic READ isCloseMic WRITE setIsCloseMic)
    Q_PROPERTY(qint64 cupCount READ cupCount WRITE setCupCount)
    DOLMESK_FIELD(QString, studentID, setStudentID)
    DOLMESK_FIELD(QString, studentName, setStudentName)
    // kVideo: the camera picture is shown; kCameraOff: the camera-closed notice; else nobody.
    DOLMESK_FIELD(qint64, type, setType)
    DOLMESK_FIELD(bool, isCloseMic, setIsCloseMic)
    DOLMESK_FIELD(qint64, cupCount, setCupCount)

public:
    static constexpr qint64 kNobody = 0;
    static constexpr qint64 kCameraOff = 2;
    static constexpr qint64 kVideo = 3;
};

Q_DECLARE_METATYPE(JK_EnterLiveRoomStudentModel)
