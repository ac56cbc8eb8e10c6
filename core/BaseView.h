#pragma once

#include <QColor>
#include <QWidget>

// A plain view that can be given a background colour. Like every plain view it swallows mouse
// presses instead of passing them to the views below it.
class BaseView : public QWidget {
    Q_OBJECT
public:
    explicit BaseView(QWidget* parent = nullptr);

    // Paints the background at once; the colour is not kept, so color() gives an invalid colour.
    void setColor(const QColor& color);
    QColor color() const { return QColor(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
