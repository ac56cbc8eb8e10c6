#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Per-widget style declarations (background, border, radius, text colour, font size) merged into
// one style sheet that applies to that widget only, not to its children.
class WidgetStyle {
public:
    static void set(QWidget* widget, const QString& property, const QString& value);
    static QString get(const QWidget* widget, const QString& property);
    static QString cssColor(const QColor& color);
};
