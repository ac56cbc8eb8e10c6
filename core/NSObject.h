#pragma once

#include <QJsonValue>
#include <QString>

namespace NSObject {

// Pretty-printed JSON text of a dictionary or array (other values as their JSON form).
QString my_description(const QJsonValue& value);

} // namespace NSObject
