/*
 * Turns a picture name into a resource path, then into an icon or a transparent-backed pixmap.
 */
#include "whiteboard/BoardImages.h"

#include <QPainter>
#include <QSvgRenderer>

namespace BoardImages {

QString path(const QString& name) {
    return QStringLiteral(":/images/whiteboard/%1.svg").arg(name);
}

QIcon icon(const QString& name) {
    return QIcon(path(name));
}

QPixmap pixmap(const QString& name, QSize size, qreal devicePixelRatio) {
    // 20 x 20 at ratio 2 allocates 40 x 40 pixels; the ratio is set after drawing so the SVG fills
    // them all.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path(name));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace BoardImages
