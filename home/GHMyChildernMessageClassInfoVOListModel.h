#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// One class of a child in the child list's reply. Kept as it came; nothing reads it.
class GHMyChildernMessageClassInfoVOListModel {
    Q_GADGET
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString totalHour READ totalHour WRITE setTotalHour)
    Q_PROPERTY(QString pricePlanType READ pricePlanType WRITE setPricePlanType)
    Q_PROPERTY(QString pricePlanTypeStr READ pricePlanTypeStr WRITE setPricePlanTypeStr)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(QString, totalHour, setTotalHour)
    DOLMESK_FIELD(QString, pricePlanType, setPricePlanType)
    DOLMESK_FIELD(QString, pricePlanTypeStr, setPricePlanTypeStr)
};

Q_DECLARE_METATYPE(GHMyChildernMessageClassInfoVOListModel)
