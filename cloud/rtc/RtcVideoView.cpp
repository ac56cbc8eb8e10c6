/*
 * Paints the latest picture over a host widget and follows the host's size through an event filter
 * installed on it. The setters store state and call update(), so drawing happens later in
 * paintEvent(), which works out the scaled rectangle afresh from the picture, fill mode and widget
 * size.
 */
#include "cloud/rtc/RtcVideoView.h"

#include <QEvent>
#include <QPainter>

RtcVideoView::RtcVideoView(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("rtcVideoView"));
    setHost(host);
}

void RtcVideoView::setHost(QWidget* host) {
    // During construction the parent is already the host but m_host is still null, so the set-up
    // below runs.
    if (m_host == host && parentWidget() == host) {
        return;
    }
    if (m_host) {
        m_host->removeEventFilter(this);
    }
    m_host = host;
    // setParent() hides a widget, hence the show() below.
    setParent(host);
    if (host) {
        host->installEventFilter(this);
        fitHost();
        lower();
        show();
    }
}

void RtcVideoView::setPicture(const QImage& picture) {
    m_picture = picture;
    ++m_picturesShown;
    update();
}

void RtcVideoView::clearPicture() {
    m_picture = QImage();
    update();
}

void RtcVideoView::setFillMode(int mode) {
    m_fillMode = mode == 1 ? 1 : 0;
    update();
}

void RtcVideoView::setMirrored(bool mirrored) {
    m_mirrored = mirrored;
    update();
}

bool RtcVideoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize) {
        fitHost();
    }
    return QWidget::eventFilter(watched, event);
}

void RtcVideoView::fitHost() {
    if (m_host) {
        setGeometry(m_host->rect());
    }
}

void RtcVideoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent promises that every pixel gets painted, so the bars around a fitted
    // picture depend on this fill.
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull() || width() <= 0 || height() <= 0) {
        return;
    }
    const QSize target = size();
    // A 640x480 picture in a 320x180 view becomes 320x240 when cropped, losing 30 rows at top and
    // bottom, or 240x180 when fitted.
    const QSize scaled = m_picture.size().scaled(target, m_fillMode == 0 ? Qt::KeepAspectRatioByExpanding
                                                                         : Qt::KeepAspectRatio);
    QRect drawn(QPoint(0, 0), scaled);
    drawn.moveCenter(rect().center());
    if (m_mirrored) {
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(drawn, m_picture);
}
