/*
 * Applies its colour as a style property and accepts each mouse press, which stops it from
 * propagating to the parent.
 */
#include "core/BaseView.h"

#include "platform/WidgetStyle.h"

#include <QMouseEvent>

BaseView::BaseView(QWidget* parent) : QWidget(parent) {
}

void BaseView::setColor(const QColor& color) {
    WidgetStyle::set(this, QStringLiteral("background-color"), WidgetStyle::cssColor(color));
}

void BaseView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
