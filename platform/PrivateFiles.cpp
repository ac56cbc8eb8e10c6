#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isOwnFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

} // namespace

bool PrivateFiles::ensureFolder(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (parent != absolute && !QDir().mkpath(parent)) {
        return false;
    }
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), kFolderMode) != 0 && errno != EEXIST) {
        return false;
    }
    // Made now or there before (perhaps by someone else, perhaps as a link): it is used only when
    // it is the user's own folder, and then it is closed to everyone else.
    return isOwnFolder(native) && ::chmod(native.constData(), kFolderMode) == 0;
}

bool PrivateFiles::write(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) {
        return false;
    }
    bool whole = ::fchmod(fd, kFileMode) == 0; // whatever the process's umask
    qsizetype done = 0;
    while (whole && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        whole = n > 0;
        done += qMax<ssize_t>(n, 0);
    }
    whole = ::close(fd) == 0 && whole;
    if (!whole) {
        ::unlink(native.constData());
    }
    return whole;
}
