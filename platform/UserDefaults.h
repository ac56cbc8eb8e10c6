#pragma once

#include <QString>
#include <QVariant>

// The user defaults database: one INI file in the user's configuration folder, readable only by
// its owner. Every read goes to the file's current contents and every write is on disk when the
// call returns. Safe to call from any thread.
class UserDefaults {
public:
    // $DOLMESK_SETTINGS_FILE when set, else <config folder>/dolmesk/dolmesk.ini.
    static QString filePath();

    static QVariant value(const QString& key);
    static bool contains(const QString& key);
    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);

    static QString stringValue(const QString& key);
    static bool boolValue(const QString& key);
    static qint64 integerValue(const QString& key);
    static QByteArray dataValue(const QString& key);
};
