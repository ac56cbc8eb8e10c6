/*
 * Keeps chat pictures as files in one cache folder: write() finds a free name made from the time
 * and creates the file, and remove() deletes only files directly in that folder with a suffix
 * write() accepts.
 */
#include "chat/JK_ChatPictureFile.h"

#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString JK_ChatPictureFile::folder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/chat-pictures");
}

QString JK_ChatPictureFile::write(const QByteArray& bytes, const QString& suffix) {
    if (bytes.isEmpty() || (suffix != QLatin1String("jpg") && suffix != QLatin1String("png"))) {
        return QString();
    }
    const QString dir = folder();
    if (!PrivateFiles::ensureFolder(dir)) {
        return QString();
    }
    const QString stem = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QString path = dir + QLatin1Char('/') + name + QLatin1Char('.') + suffix;
        if (QFileInfo::exists(path)) {
            continue; // a second picture of the same millisecond takes another name
        }
        // Made new or not at all: a name taken meanwhile is left to its maker.
        if (PrivateFiles::write(path, bytes)) {
            return path;
        }
        // If the file exists now, the name may have been taken after the check above, so the next
        // number is tried. If not, the write failed for another reason, which another name would
        // not cure.
        if (QFileInfo::exists(path)) {
            continue;
        }
        return QString();
    }
    return QString();
}

void JK_ChatPictureFile::remove(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo info(path);
    // Only the direct parent is compared, so a file in a subfolder stays.
    if (info.absolutePath() == QFileInfo(folder()).absoluteFilePath() &&
        (info.suffix() == QLatin1String("png") || info.suffix() == QLatin1String("jpg"))) {
        QFile::remove(path);
    }
}
