/*
 * Keeps the country array as loaded and finds a name by a linear search over it.
 */
#include "CountryList.h"

#include "DataFiles.h"

#include <QJsonObject>

bool CountryList::load(const QString& path, QString* error) {
    const QJsonDocument document = DataFiles::read(path, error);
    if (!document.isArray()) {
        // A failed read has already set its reason; this message is for valid JSON of another
        // kind.
        if (error->isEmpty()) {
            *error = QStringLiteral("%1 must hold a JSON array").arg(path);
        }
        return false;
    }
    m_list = document.array();
    return true;
}

QString CountryList::name(const QString& id) const {
    for (const QJsonValue& v : m_list) {
        // An empty id must not match entries without one.
        if (!id.isEmpty() && v.toObject().value(QLatin1String("id")).toString() == id) {
            return v.toObject().value(QLatin1String("cname")).toString();
        }
    }
    return QString();
}
