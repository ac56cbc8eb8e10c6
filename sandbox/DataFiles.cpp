/*
 * Wraps JSON reading and writing so that a failure comes back as a message in *error, which stays
 * untouched on success.
 */
#include "DataFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QJsonDocument DataFiles::read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return QJsonDocument();
    }
    QJsonParseError parseError{};
    // An empty file is a parse error too, so it ends in the branch below.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2 at %3").arg(path, parseError.errorString()).arg(parseError.offset);
        return QJsonDocument();
    }
    return document;
}

QString DataFiles::path(const QString& dataDir, const QString& name) {
    return QDir(dataDir).filePath(name);
}

bool DataFiles::write(const QString& path, const QJsonDocument& document, QString* error) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit() renames it over the target, so a failure
    // in any of the three steps leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toJson(QJsonDocument::Indented)) < 0 ||
        !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
