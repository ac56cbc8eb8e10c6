#pragma once

#include "core/ModelField.h"
#include "platform/JsonMapper.h"

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

// One class of a class list. Lists share their records (a search is a list of some of them), so
// pages hold them through JK_MyClassModel::Ref; isSelect marks the chosen one.
class JK_MyClassModel {
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(qint64 status READ status WRITE setStatus)
    DOLMESK_FIELD(QString, id, setId)
    DOLMESK_FIELD(QString, name, setName)
    DOLMESK_FIELD(bool, isSelect, setIsSelect)
    DOLMESK_FIELD(qint64, status, setStatus)

public:
    using Ref = std::shared_ptr<JK_MyClassModel>;

    // One shared record per object element of the array, in order.
    static QList<Ref> refsWithArray(const QJsonValue& array) {
        QList<Ref> refs;
        for (const JK_MyClassModel& model : JsonMapper::modelArrayWithArray<JK_MyClassModel>(array)) {
            refs.append(std::make_shared<JK_MyClassModel>(model));
        }
        return refs;
    }
};

Q_DECLARE_METATYPE(JK_MyClassModel)
