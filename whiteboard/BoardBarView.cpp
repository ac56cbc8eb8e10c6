/*
 * Keeps the bar's colour and corner radius, requests a repaint whenever either is set, and fills
 * the widget's whole rectangle with a borderless, antialiased rounded shape on each paint event.
 */
#include "whiteboard/BoardBarView.h"

#include <QPainter>

void BoardBarView::setBackgroundColor(const QColor& colour) {
    m_backgroundColor = colour;
    update();
}

void BoardBarView::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

void BoardBarView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_backgroundColor);
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}
