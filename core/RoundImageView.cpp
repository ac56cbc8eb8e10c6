#include "core/RoundImageView.h"

#include "platform/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

RoundImageView::RoundImageView(QWidget* parent) : QWidget(parent) {
}

void RoundImageView::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    m_shown = QPixmap();
    update();
}

void RoundImageView::setImageUrl(const QString& address, const QPixmap& placeholder) {
    m_address = address;
    setPixmap(placeholder);
    QPointer<RoundImageView> guard(this);
    ImageLoader::shared()->loadImage(address, this, [guard, address](const QPixmap& picture) {
        if (guard && !picture.isNull() && guard->m_address == address) {
            guard->setPixmap(picture);
        }
    });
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
    const QSize devicePixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (!m_pixmap.isNull() && !devicePixels.isEmpty()) {
        p.save();
        p.setClipPath(clip);
        const QPixmap& shown = shownFor(devicePixels);
        p.drawPixmap(bounds, shown, QRectF(shown.rect()));
        p.restore();
    }
    if (m_borderWidth > 0 && m_borderColor.isValid()) {
        const qreal inset = m_borderWidth / 2;
        const QRectF edge = bounds.adjusted(inset, inset, -inset, -inset);
        const qreal r = qMax<qreal>(0, m_radius - inset);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(edge, r, r);
    }
}
