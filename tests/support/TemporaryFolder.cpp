/*
 * Redirects $TMPDIR to a folder of its own and reports the files found there with their permission
 * bits.
 */
#include "support/TemporaryFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// Gives -1 when the path cannot be examined, for example because the file has just been removed.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

TemporaryFolder::TemporaryFolder()
    : m_saved(qgetenv("TMPDIR")), m_wasSet(qEnvironmentVariableIsSet("TMPDIR")) {
    // m_dir already exists here, so it was itself created under the earlier $TMPDIR.
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

TemporaryFolder::~TemporaryFolder() {
    if (m_wasSet) {
        qputenv("TMPDIR", m_saved);
    } else {
        qunsetenv("TMPDIR");
    }
}

QList<TemporaryFolder::File> TemporaryFolder::files(const QString& suffix) const {
    QList<File> found;
    // Hidden files must be asked for, or names with a leading dot would be left out.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(suffix)) {
            continue;
        }
        const QString folder = QFileInfo(path).absolutePath();
        found.append(
            {path, modeOf(path), modeOf(folder), folder == QFileInfo(m_dir.path()).absoluteFilePath()});
    }
    return found;
}
