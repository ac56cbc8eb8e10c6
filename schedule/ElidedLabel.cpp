/*
 * Paints the label's text itself, shortened to the current width, while the stored text stays
 * whole.
 */
#include "schedule/ElidedLabel.h"

#include "core/WidgetFactory.h"

#include <QPainter>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

// QLabel::setText is not virtual, so a call through a QLabel pointer leaves the tooltip as it was.
void ElidedLabel::setText(const QString& text) {
    QLabel::setText(text);
    setToolTip(WidgetFactory::plainToolTip(text));
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect area = contentsRect();
    painter.drawText(area, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}
