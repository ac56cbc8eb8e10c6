#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Keyed archiving for the settings file: a value is written as a tagged QDataStream of a QVariant
// and read back only in the shapes the callers expect; anything else (a tampered or truncated
// file, another type) reads as nothing.
class SettingsArchive {
public:
    static QByteArray archive(const QVariant& value);

    static std::optional<QString> unarchiveText(const QByteArray& data);
    // An array of dictionaries whose values are texts or booleans.
    static std::optional<QVariantList> unarchiveRecordList(const QByteArray& data);
    // Any of the two shapes above.
    static std::optional<QVariant> unarchive(const QByteArray& data);
};
