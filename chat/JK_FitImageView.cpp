#include "chat/JK_FitImageView.h"

#include <QPainter>

JK_FitImageView::JK_FitImageView(QWidget* parent) : QWidget(parent) {
}

void JK_FitImageView::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    m_scaled = QPixmap();
    update();
}

QRect JK_FitImageView::pictureRect() const {
    if (m_pixmap.isNull()) {
        return QRect();
    }
    QSize size = m_pixmap.deviceIndependentSize().toSize();
    if (size.width() > width() || size.height() > height()) {
        size.scale(this->size(), Qt::KeepAspectRatio);
    }
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void JK_FitImageView::paintEvent(QPaintEvent*) {
    if (m_pixmap.isNull()) {
        return;
    }
    const QRect target = pictureRect();
    const QSize pixels = target.size() * devicePixelRatioF();
    if (m_scaled.size() != pixels) {
        m_scaled = m_pixmap.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter p(this);
    p.drawPixmap(target.topLeft(), m_scaled);
}
