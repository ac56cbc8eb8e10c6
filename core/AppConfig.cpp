/*
 * Each lookup chooses the INI file anew and opens it; an environment variable that is set but
 * empty counts as unset.
 */
#include "core/AppConfig.h"

#include <QSettings>

QString AppConfig::value(const QString& key, const QString& fallback) {
    const QString override = qEnvironmentVariable("DOLMESK_CONFIG_FILE");
    QSettings settings(override.isEmpty() ? QStringLiteral(":/config/dolmesk.ini") : override,
                       QSettings::IniFormat);
    return settings.value(key, fallback).toString();
}

QString AppConfig::replayKey() {
    return value(QStringLiteral("replay/key"));
}
