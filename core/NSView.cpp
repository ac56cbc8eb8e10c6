/*
 * Builds the CSS text of a border, such as "2px solid" and the colour, and hands it to
 * WidgetStyle.
 */
#include "core/NSView.h"

#include "platform/WidgetStyle.h"

#include <QWidget>

namespace NSView {

void setBorderColor(QWidget* view, const QColor& color, qreal width) {
    WidgetStyle::set(view, QStringLiteral("border"),
                     QStringLiteral("%1px solid %2").arg(width).arg(WidgetStyle::cssColor(color)));
}

} // namespace NSView
