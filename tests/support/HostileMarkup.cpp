/*
 * Writes a pure red PNG to a temporary folder and tells from a widget's rendered pixels whether it
 * was drawn. Keep the object while its tag is in use, because the folder goes with it.
 */
#include "support/HostileMarkup.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

HostileMarkup::HostileMarkup() {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    red.save(m_dir.filePath(QStringLiteral("red.png")));
}

QString HostileMarkup::pictureTag() const {
    return QStringLiteral("<img src=\"%1\">").arg(m_dir.filePath(QStringLiteral("red.png")));
}

bool HostileMarkup::showsThePicture(QWidget* widget) {
    // RGB32 stores four bytes a pixel with opaque alpha, so pixels compare directly with qRgb().
    const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            red += line[x] == qRgb(255, 0, 0) ? 1 : 0;
        }
    }
    return red >= 16; // a corner of the picture at least
}
