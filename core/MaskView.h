#pragma once

#include <QColor>
#include <QWidget>

// The dim cover a window lays over its content while a dialog runs: it fills its host, follows the
// host's size and absorbs every click and wheel turn made on it.
class MaskView : public QWidget {
    Q_OBJECT
public:
    explicit MaskView(QWidget* host, const QColor& color = QColor(0, 0, 0, 102));
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_color;
};
