#pragma once

#include <QString>
#include <QVariant>

// Reads property-list files in their XML form: dictionaries, arrays, strings, integers, reals and
// booleans become QVariantMap, QVariantList, QString, qint64, double and bool.
class JK_PlistReader {
public:
    // The root array of the file; an empty list when the file is missing, malformed, holds an
    // element of another kind or has a root that is not an array.
    static QVariantList readArray(const QString& path);
    // The root value of the XML text; an invalid QVariant when it is malformed.
    static QVariant parse(const QByteArray& xml);
};
