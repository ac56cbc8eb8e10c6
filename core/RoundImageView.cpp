#include "core/RoundImageView.h"

#include "platform/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

RoundImageView::RoundImageView(QWidget* parent) : QWidget(parent) {
}

void RoundImageView::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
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

void RoundImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = QRectF(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    if (!m_pixmap.isNull()) {
        p.save();
        p.setClipPath(clip);
        const QPixmap scaled = m_pixmap.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation);
        const QSizeF drawn = QSizeF(scaled.size()) / devicePixelRatioF();
        p.drawPixmap(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn),
                     scaled, QRectF(scaled.rect()));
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
