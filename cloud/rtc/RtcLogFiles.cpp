/*
 * Writes timestamped lines to size-limited files and lets code without a log object of its own
 * write through static functions. Each object registers itself in a process-wide list while it
 * lives, and info() and warning() go to the one registered last. Two locks are involved: the
 * list's mutex, and one in each object for its file. Where both are held, the list's is taken
 * first.
 */
#include "cloud/rtc/RtcLogFiles.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>

namespace {

// Made on first use, so logging also works from code that runs while other static objects are
// being set up.
QMutex& activeMutex() {
    static QMutex mutex;
    return mutex;
}

// The live logs, newest last; the newest takes the static writes.
QList<RtcLogFiles*>& liveLogs() {
    static QList<RtcLogFiles*> logs;
    return logs;
}

// Shared by all logs of the process, so two files opened within the same second still get
// different names.
std::atomic<int>& fileCounter() {
    static std::atomic<int> counter{0};
    return counter;
}

} // namespace

RtcLogFiles::RtcLogFiles(const QString& folder) : m_folder(folder.isEmpty() ? defaultDirectory() : folder) {
    // The lines name the room, the user and the devices: the folder and the files are the user's
    // alone (0700 and 0600).
    PrivateFiles::ensureFolder(m_folder);
    // The file is opened before the object joins the list, so static writes do not meet a
    // half-built log.
    openNextFile();
    QMutexLocker lock(&activeMutex());
    liveLogs().append(this);
}

RtcLogFiles::~RtcLogFiles() {
    {
        // Leaving the list first stops new static writes. Because log() holds the same mutex while
        // it writes, one already under way has finished by then.
        QMutexLocker lock(&activeMutex());
        liveLogs().removeAll(this);
    }
    QMutexLocker lock(&m_mutex);
    m_file.close();
}

QString RtcLogFiles::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/log");
}

QString RtcLogFiles::currentFile() const {
    QMutexLocker lock(&m_mutex);
    return m_file.fileName();
}

void RtcLogFiles::write(const QString& level, const QString& text) {
    QMutexLocker lock(&m_mutex);
    // The size is checked before the line is added, so a file can pass the limit by its last line.
    if (m_file.isOpen() && m_file.size() >= kMaxFileBytes) {
        openNextFile();
    }
    if (!m_file.isOpen()) {
        return;
    }
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) +
                         level + QLatin1Char(' ') + text + QLatin1Char('\n');
    m_file.write(line.toUtf8());
    // Hands the line to the system at once, so it is not lost in QFile's buffer if the process
    // crashes.
    m_file.flush();
}

// Takes no lock: write() calls it with m_mutex held, and that mutex is not recursive. If opening
// fails, the file stays closed and write() drops its lines.
void RtcLogFiles::openNextFile() {
    m_file.close();
    const QString name = QStringLiteral("rtc_%1_%2_%3.xlog")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")))
                             .arg(QCoreApplication::applicationPid())
                             .arg(++fileCounter());
    m_file.setFileName(QDir(m_folder).filePath(name));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        std::fprintf(stderr, "rtc: cannot write the log file %s\n", qPrintable(m_file.fileName()));
        return;
    }
    removeOldFiles();
}

void RtcLogFiles::removeOldFiles() {
    QDir dir(m_folder);
    QStringList others = dir.entryList({QStringLiteral("rtc_*.xlog")}, QDir::Files, QDir::Time);
    // The current file is taken out by name rather than trusted to sort first, so it cannot be
    // deleted even when file times are equal. With 8 files to keep, the others from index 7 on are
    // removed.
    others.removeAll(QFileInfo(m_file.fileName()).fileName());
    // Newest first: the current file and the kKeepFiles - 1 newest others stay.
    for (int i = kKeepFiles - 1; i < others.size(); ++i) {
        dir.remove(others.at(i));
    }
}

void RtcLogFiles::info(const QString& text) {
    log(QStringLiteral("I"), text);
}

void RtcLogFiles::warning(const QString& text) {
    log(QStringLiteral("W"), text);
}

void RtcLogFiles::log(const QString& level, const QString& text) {
    // Held during the write as well, so the chosen log cannot be destroyed meanwhile. write() must
    // therefore not call info() or warning(), which would wait for this mutex forever.
    QMutexLocker lock(&activeMutex());
    if (!liveLogs().isEmpty()) {
        liveLogs().constLast()->write(level, text);
    } else if (level != QLatin1String("I")) {
        std::fprintf(stderr, "rtc: %s\n", qPrintable(text));
    }
}
