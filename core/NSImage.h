#pragma once

#include <QPixmap>
#include <QString>

// Pictures by the names the windows use ("对勾 (2)", "Student_Default", ...). The pictures are
// compiled in under ":/images"; the table maps each name to its file.
namespace NSImage {

// The picture of that name; a null pixmap for an unknown name.
QPixmap imageNamed(const QString& name);
// Its resource path, or the empty text for an unknown name.
QString resourcePath(const QString& name);

} // namespace NSImage
