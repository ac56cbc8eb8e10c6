/*
 * Checks that the Pictures location really is a folder, since Qt may name one that does not exist.
 */
#include "platform/PicturesFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString PicturesFolder::path() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}
