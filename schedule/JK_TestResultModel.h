#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// The teacher's appraisal of a test lesson. The ratings are texts "1" to "5"; status 4 or more
// means the teacher has appraised the test.
class JK_TestResultModel {
    Q_GADGET
    Q_PROPERTY(QString proficiencyLevelStr READ proficiencyLevelStr WRITE setProficiencyLevelStr)
    Q_PROPERTY(QString spokenRate READ spokenRate WRITE setSpokenRate)
    Q_PROPERTY(QString attitudeRate READ attitudeRate WRITE setAttitudeRate)
    Q_PROPERTY(QString understandRate READ understandRate WRITE setUnderstandRate)
    Q_PROPERTY(QString appraiseContent READ appraiseContent WRITE setAppraiseContent)
    Q_PROPERTY(QString status READ status WRITE setStatus)
    Q_PROPERTY(bool ifInClass READ ifInClass WRITE setIfInClass)
    DOLMESK_FIELD(QString, proficiencyLevelStr, setProficiencyLevelStr)
    DOLMESK_FIELD(QString, spokenRate, setSpokenRate)
    DOLMESK_FIELD(QString, attitudeRate, setAttitudeRate)
    DOLMESK_FIELD(QString, understandRate, setUnderstandRate)
    DOLMESK_FIELD(QString, appraiseContent, setAppraiseContent)
    DOLMESK_FIELD(QString, status, setStatus)
    DOLMESK_FIELD(bool, ifInClass, setIfInClass)
};

Q_DECLARE_METATYPE(JK_TestResultModel)
