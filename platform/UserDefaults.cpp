/*
 * Opens a fresh QSettings on filePath() for each access, so no settings object is shared between
 * calls. Writers prepare the folder and file with makePrivate() first and sync before returning.
 * The typed readers go through value() and turn a missing key into an empty string, false, zero or
 * empty bytes.
 */
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Creates the file empty when it is missing, so that the permissions can be set before QSettings
// writes any value.
void makePrivate(const QString& path) {
    QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    if (!info.exists()) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.close();
        }
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString UserDefaults::filePath() {
    const QString fromEnv = qEnvironmentVariable("DOLMESK_SETTINGS_FILE");
    if (!fromEnv.isEmpty()) {
        return fromEnv;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/dolmesk/dolmesk.ini");
}

QVariant UserDefaults::value(const QString& key) {
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value(key);
}

bool UserDefaults::contains(const QString& key) {
    QSettings s(filePath(), QSettings::IniFormat);
    return s.contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    const QString path = filePath();
    makePrivate(path);
    QSettings s(path, QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
    // Set again because the sync may have put a new file in place of the old one.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void UserDefaults::remove(const QString& key) {
    const QString path = filePath();
    makePrivate(path);
    QSettings s(path, QSettings::IniFormat);
    s.remove(key);
    s.sync();
}

// Bytes are not turned into text: a key that holds a QByteArray reads as empty here and is read
// with dataValue().
QString UserDefaults::stringValue(const QString& key) {
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() == QMetaType::QByteArray) {
        return QString();
    }
    return v.toString();
}

bool UserDefaults::boolValue(const QString& key) {
    const QVariant v = value(key);
    return v.isValid() && v.toBool();
}

qint64 UserDefaults::integerValue(const QString& key) {
    return value(key).toLongLong();
}

QByteArray UserDefaults::dataValue(const QString& key) {
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}
