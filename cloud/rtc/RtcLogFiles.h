#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// The engine's own log: text lines in files "rtc_<date>_<time>_<pid>_<n>.xlog" in the log folder of
// the application's data folder. A file is closed at kMaxFileBytes and a new one begun; only the
// newest kKeepFiles stay. Lines never hold a signature (callers pass none). Thread-safe.
class RtcLogFiles {
public:
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kKeepFiles = 8;

    // folder: where the files go; empty: defaultDirectory().
    explicit RtcLogFiles(const QString& folder = QString());
    ~RtcLogFiles();
    RtcLogFiles(const RtcLogFiles&) = delete;
    RtcLogFiles& operator=(const RtcLogFiles&) = delete;

    // <application data folder>/log
    static QString defaultDirectory();
    QString directory() const { return m_folder; }
    QString currentFile() const;

    void write(const QString& level, const QString& text);

    // Writes through the newest RtcLogFiles alive in the process (to stderr when there is none, for
    // warnings and errors only).
    static void info(const QString& text);
    static void warning(const QString& text);

private:
    void openNextFile();
    void removeOldFiles();
    static void log(const QString& level, const QString& text);

    QString m_folder;
    QFile m_file;
    mutable QMutex m_mutex;
};
