/*
 * Decides where a file to upload is kept, which address it gets and how long its credentials hold.
 * Temporary copies sit directly in one folder per user, and both the making and the recognising of
 * such a path start from uploadsFolderPath(). The public address joins endpointFor() with the same
 * encoded path that is signed.
 */
#include "cloud/objectstore/ObjectStoreClient.h"

#include "cloud/objectstore/ObjectStoreSignature.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>
#include <unistd.h>

namespace {

QString uploadsFolderPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("dolmesk-%1").arg(::geteuid()));
}

} // namespace

QString ObjectStoreClient::uploadsFolder() {
    const QString folder = uploadsFolderPath();
    return PrivateFiles::ensureFolder(folder) ? folder : QString();
}

QString ObjectStoreClient::temporaryFilePath(const QString& extension) {
    const QString folder = uploadsFolder();
    if (folder.isEmpty()) {
        return QString();
    }
    const QString name = QStringLiteral("dolmesk-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    return QDir(folder).filePath(extension.isEmpty() ? name : name + QLatin1Char('.') + extension);
}

// Compares paths only: the file need not exist, the folder is not created, and a file in a
// subfolder does not count.
bool ObjectStoreClient::isTemporaryFile(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    return QFileInfo(path).absolutePath() == QFileInfo(uploadsFolderPath()).absoluteFilePath();
}

QString ObjectStoreClient::endpointFor(const QString& region, const QString& bucket) {
    const QString r = region.trimmed();
    if (r.startsWith(QLatin1String("https://")) || r.startsWith(QLatin1String("http://"))) {
        // objectPath() begins with a slash, so one trailing slash is dropped here.
        return r.endsWith(QLatin1Char('/')) ? r.chopped(1) : r;
    }
    return QStringLiteral("https://%1.%2.objects.dolmesk.com").arg(bucket, r);
}

QString ObjectStoreClient::publicAddress(const QString& region, const QString& bucket, const QString& key) {
    return endpointFor(region, bucket) + ObjectStoreSignature::objectPath(bucket, key);
}

qint64 ObjectStoreClient::parseTime(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const qint64 number = t.toLongLong(&ok);
    if (ok) {
        // Twelve characters or more are read as milliseconds: "1700000000000" gives 1700000000,
        // while "1700000000" is kept as seconds.
        return t.size() >= 12 ? number / 1000 : number;
    }
    const QDateTime date = QDateTime::fromString(t, Qt::ISODate);
    return date.isValid() ? date.toSecsSinceEpoch() : 0;
}
