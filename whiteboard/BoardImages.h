#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the board's tool bar, panels and page bar ("Tools_4", "GH_Live_Back", ...),
// compiled in under ":/images/whiteboard" as SVG files named after them.
namespace BoardImages {

QString path(const QString& name);
QIcon icon(const QString& name);
// Drawn at the size in logical pixels for a screen of that pixel ratio.
QPixmap pixmap(const QString& name, QSize size, qreal devicePixelRatio = 1);

} // namespace BoardImages
