#pragma once

#include <QString>

// Settings shipped with the program (resources/config/dolmesk.ini). A file named by
// $DOLMESK_CONFIG_FILE, when set, is read instead.
class AppConfig {
public:
    static QString value(const QString& key, const QString& fallback = QString());
    // The key of the encrypted replay addresses.
    static QString replayKey();
};
