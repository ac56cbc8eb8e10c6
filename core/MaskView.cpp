/*
 * Covers a host widget with one colour and keeps mouse input from it. The constructor sizes the
 * cover and installs it as the host's event filter, through which it follows later resizes.
 */
#include "core/MaskView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

MaskView::MaskView(QWidget* host, const QColor& color) : QWidget(host), m_color(color) {
    setObjectName(QStringLiteral("maskView"));
    if (host) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
}

void MaskView::setColor(const QColor& color) {
    m_color = color;
    update();
}

void MaskView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), m_color);
}

void MaskView::mousePressEvent(QMouseEvent* event) {
    // An ignored mouse event would pass on to the parent, which is the covered host.
    event->accept();
}

void MaskView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void MaskView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void MaskView::wheelEvent(QWheelEvent* event) {
    event->accept();
}

bool MaskView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // The base filter returns false, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
