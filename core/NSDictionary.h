#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// Null cleaning of parsed replies: every JSON null, at any depth, becomes the empty text; numbers
// and booleans stay as they are; an absent value stays absent.
namespace NSDictionary {

QJsonValue changeType(const QJsonValue& value);
QJsonObject nullDic(const QJsonObject& object);
QJsonArray nullArr(const QJsonArray& array);
QJsonValue stringToString(const QJsonValue& text);
QJsonValue nullToString();

} // namespace NSDictionary
