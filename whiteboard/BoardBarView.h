#pragma once

#include <QColor>
#include <QWidget>

// A bar floating over the class board (the tool bar, the page and zoom bar): it draws its own
// background with rounded corners; the board gives it both.
class BoardBarView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setBackgroundColor(const QColor& colour);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
    qreal m_cornerRadius = 0;
};
