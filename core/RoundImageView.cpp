/*
 * Paints a pixmap, cropped to the view's proportions, inside a rounded clip and draws the border
 * over it. An address passes through setImageUrl to requestPicture, whose callback replaces the
 * placeholder through setPixmap; resizeEvent starts the request that had to wait for a size, or a
 * new one when the picture has become too small. m_address tells late replies from current ones,
 * and m_shown caches the scaled crop between paints.
 */
#include "core/RoundImageView.h"

#include "platform/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

RoundImageView::RoundImageView(QWidget* parent) : QWidget(parent) {
}

void RoundImageView::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    // Dropping the cached crop makes the next paint build a new one, and until then shownPixmap()
    // is null.
    m_shown = QPixmap();
    m_fromAddress = false;
    update();
}

void RoundImageView::setImageUrl(const QString& address, const QPixmap& placeholder) {
    m_address = address;
    setPixmap(placeholder);
    // Without an explicit size the widget has only a default one, and the picture would be decoded
    // for the wrong box; resizeEvent then makes the request.
    m_requestOnResize = !testAttribute(Qt::WA_Resized);
    if (!m_requestOnResize) {
        requestPicture();
    }
}

QSize RoundImageView::devicePixels() const {
    // Rounded to whole pixels: 101 x 50 at a ratio of 1.5 gives 152 x 75.
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void RoundImageView::requestPicture() {
    m_requestOnResize = false;
    QPointer<RoundImageView> guard(this);
    const QString address = m_address;
    const auto shows = [guard, address] { return guard && guard->m_address == address; };
    ImageLoader::shared()->loadImage(address, this, ImageLoader::boxOf(this, shows),
                                     Qt::KeepAspectRatioByExpanding,
                                     [guard, address](const QPixmap& picture) {
                                         // A failed load leaves the placeholder standing, and a
                                         // reply for an address replaced in the meantime is
                                         // ignored.
                                         if (guard && !picture.isNull() && guard->m_address == address) {
                                             guard->setPixmap(picture);
                                             // Set after setPixmap(), which clears it.
                                             guard->m_fromAddress = true;
                                         }
                                     });
}

void RoundImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_requestOnResize) {
        requestPicture();
        return;
    }
    if (m_fromAddress && !m_pixmap.isNull()) {
        // The size at which the picture would just cover the view: 200 x 100 for a view of 100 x
        // 150 device pixels needs 300 x 150, so it is asked for again. Placeholders and directly
        // set pixmaps are left out by m_fromAddress.
        const QSize needed = m_pixmap.size().scaled(devicePixels(), Qt::KeepAspectRatioByExpanding);
        if (m_pixmap.width() < needed.width() || m_pixmap.height() < needed.height()) {
            requestPicture(); // the loader decodes it larger when the file has more
        }
    }
}

void RoundImageView::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void RoundImageView::setBorder(const QColor& color, qreal width) {
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

const QPixmap& RoundImageView::shownFor(const QSize& devicePixels) {
    if (m_shownSource == m_pixmap.cacheKey() && m_shown.size() == devicePixels) {
        return m_shown;
    }
    // Only the middle part with the view's proportions is scaled, straight to the view's size: the
    // cost follows the view, not the picture.
    const QSize part = devicePixels.scaled(m_pixmap.size(), Qt::KeepAspectRatio)
                           .boundedTo(m_pixmap.size())
                           .expandedTo(QSize(1, 1));
    const QRect source(QPoint((m_pixmap.width() - part.width()) / 2, (m_pixmap.height() - part.height()) / 2),
                       part);
    m_shown = m_pixmap.copy(source).scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_shownSource = m_pixmap.cacheKey();
    return m_shown;
}

void RoundImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    const QSize pixels = devicePixels();
    if (!m_pixmap.isNull() && !pixels.isEmpty()) {
        p.save();
        p.setClipPath(clip);
        const QPixmap& shown = shownFor(pixels);
        // The crop is in device pixels and the target in logical ones, so the picture stays sharp
        // on scaled screens.
        p.drawPixmap(bounds, shown, QRectF(shown.rect()));
        p.restore();
    }
    if (m_borderWidth > 0 && m_borderColor.isValid()) {
        // A pen is centred on its path, so the path moves in by half the width to keep the whole
        // stroke inside the view. With width 4 and radius 10 it moves in by 2 with radius 8, and
        // the outer edge again has radius 10.
        const qreal inset = m_borderWidth / 2;
        const QRectF edge = bounds.adjusted(inset, inset, -inset, -inset);
        const qreal r = qMax<qreal>(0, m_radius - inset);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(edge, r, r);
    }
}
