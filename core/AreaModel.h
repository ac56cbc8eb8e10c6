/*
 * Holds one country record as six strings that can be read and written by property name through
 * the meta-object.
 */
#pragma once

#include "core/ModelField.h"
#include <QMetaType>
#include <QString>

// One country: its names, codes and the service's id.
class AreaModel {
    // Q_GADGET gives this property access without QObject as a base, so there are no signals and
    // no parent ownership.
    Q_GADGET
    Q_PROPERTY(QString english_name READ english_name WRITE setEnglish_name)
    Q_PROPERTY(QString chinese_name READ chinese_name WRITE setChinese_name)
    Q_PROPERTY(QString country_code READ country_code WRITE setCountry_code)
    Q_PROPERTY(QString phone_code READ phone_code WRITE setPhone_code)
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString cname READ cname WRITE setCname)
    DOLMESK_FIELD(QString, english_name, setEnglish_name)
    DOLMESK_FIELD(QString, chinese_name, setChinese_name)
    DOLMESK_FIELD(QString, country_code, setCountry_code)
    DOLMESK_FIELD(QString, phone_code, setPhone_code)
    DOLMESK_FIELD(QString, id, setId)
    DOLMESK_FIELD(QString, cname, setCname)
};

// Lets an AreaModel travel in a QVariant.
Q_DECLARE_METATYPE(AreaModel)
