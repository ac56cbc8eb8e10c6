#pragma once

#include <QJsonDocument>
#include <QString>

// Reads the JSON files of the sandbox's data folder, and writes its state file.
class DataFiles {
public:
    // The parsed file, or a null document and the reason in *error.
    static QJsonDocument read(const QString& path, QString* error);
    // Replaces the file at once (never half written); false and the reason in *error on failure.
    static bool write(const QString& path, const QJsonDocument& document, QString* error);
    // The file <dataDir>/<name>.
    static QString path(const QString& dataDir, const QString& name);
};
