#pragma once

#include <QColor>

class QWidget;

namespace NSView {

// A border of the colour and width around the view, its contents clipped to its bounds.
void setBorderColor(QWidget* view, const QColor& color, qreal width);

} // namespace NSView
