#pragma once

#include <QJsonArray>
#include <QString>

// The countries of "/country/list": {"id", "cname"} in the order of the data file.
class CountryList {
public:
    bool load(const QString& path, QString* error);
    bool contains(const QString& id) const { return !name(id).isEmpty(); }
    QString name(const QString& id) const;
    const QJsonArray& json() const { return m_list; }

private:
    QJsonArray m_list;
};
