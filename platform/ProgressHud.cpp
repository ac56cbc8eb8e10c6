/*
 * Lays a translucent child widget over a host and turns a spinner on it until told to go. A timer
 * steps the angle and asks for a repaint; painting also sizes the box and places the label. An
 * event filter on the host keeps the overlay as large as the host. The variant that runs an action
 * does so on a thread of its own and takes the overlay away from that thread's finished signal.
 */
#include "platform/ProgressHud.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>

ProgressHud::ProgressHud(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("progressHud"));
    setAccessibleName(QStringLiteral("加载中"));
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText); // the text is shown as written, never as rich text
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color: white; font-size: 14px; background: transparent;"));
    m_label->hide();
    m_spin = new QTimer(this);
    // Twelve steps of 30 degrees make a full turn, so one takes about 12 × 80 = 960 ms.
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    host->installEventFilter(this);
    // The filter hears only of later resizes, so the size the host has already is taken here.
    setGeometry(host->rect());
}

ProgressHud* ProgressHud::showHUDAddedTo(QWidget* host, const QString& text) {
    if (!host) {
        return nullptr;
    }
    auto* hud = new ProgressHud(host);
    hud->setText(text);
    hud->raise();
    hud->show();
    hud->m_spin->start();
    return hud;
}

void ProgressHud::showWhileExecuting(QWidget* host, const QString& text, std::function<void()> action,
                                     std::function<void()> completion) {
    // The overlay is the host's child and can die with it while the action still runs; the guarded
    // pointer then reads null.
    QPointer<ProgressHud> hud = showHUDAddedTo(host, text);
    QThread* worker = QThread::create(std::move(action));
    // The context decides where the closing lambda runs: on the host's thread, not the worker's.
    // If the host is destroyed first, the connection goes too and the completion is not called.
    QObject* context = host ? static_cast<QObject*>(host) : static_cast<QObject*>(worker);
    QObject::connect(worker, &QThread::finished, context, [hud, completion] {
        if (hud) {
            hud->hideAndRemove();
        }
        if (completion) {
            completion();
        }
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ProgressHud::setText(const QString& text) {
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    // The box's width and the label's place depend on the text and are worked out in paintEvent,
    // so a new text needs a repaint.
    update();
}

QString ProgressHud::text() const {
    return m_label->text();
}

void ProgressHud::hideAndRemove() {
    m_spin->stop();
    hide();
    // Hiding does not trigger WA_DeleteOnClose, so the deletion is asked for here; it waits for
    // the event loop.
    deleteLater();
}

bool ProgressHud::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressHud::mousePressEvent(QMouseEvent* event) {
    // A plain QWidget ignores a press, which would then travel on to the host.
    event->accept();
}

void ProgressHud::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hasText = !m_label->text().isEmpty();
    // A label 100 wide gives a box of 140 by 110, a label 50 wide the minimum of 120; without text
    // it is 90 by 90.
    const QSize box(hasText ? qMax(120, m_label->sizeHint().width() + 40) : 90, hasText ? 110 : 90);
    const QRect boxRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box);
    QPainterPath path;
    path.addRoundedRect(boxRect, 8, 8);
    p.fillPath(path, QColor(0, 0, 0, 190));

    const QPoint centre(boxRect.center().x(), boxRect.top() + 40);
    for (int i = 0; i < 12; ++i) {
        // Opacity climbs from 40 at i = 0 through 137 at i = 5 to 255 at i = 11, so the brightest
        // stroke leads the clockwise turn and the others fade behind it.
        QColor c(255, 255, 255, 40 + (i * 215) / 11);
        p.save();
        p.translate(centre);
        p.rotate(m_angle + i * 30);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(0, -10, 0, -17);
        p.restore();
    }
    if (hasText) {
        m_label->setGeometry(boxRect.left() + 10, boxRect.top() + 68, boxRect.width() - 20, 28);
    }
}
