#include "chat/JK_ChatPictureFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString JK_ChatPictureFile::folder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/chat-pictures");
}

QString JK_ChatPictureFile::write(const QByteArray& bytes, const QString& suffix) {
    if (bytes.isEmpty() || (suffix != QLatin1String("jpg") && suffix != QLatin1String("png"))) {
        return QString();
    }
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        return QString();
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString stem = QString::number(QDateTime::currentMSecsSinceEpoch());
    for (int n = 0; n < 1000; ++n) {
        const QString name = n == 0 ? stem : stem + QStringLiteral("-%1").arg(n);
        const QString path = dir + QLatin1Char('/') + name + QLatin1Char('.') + suffix;
        if (QFileInfo::exists(path)) {
            continue;
        }
        // Claim the name first, so that a second picture of the same millisecond takes another.
        QFile claim(path);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            continue;
        }
        claim.close();
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            QFile::remove(path);
            return QString();
        }
        return path;
    }
    return QString();
}

void JK_ChatPictureFile::remove(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo info(path);
    if (info.absolutePath() == QFileInfo(folder()).absoluteFilePath() &&
        (info.suffix() == QLatin1String("png") || info.suffix() == QLatin1String("jpg"))) {
        QFile::remove(path);
    }
}
