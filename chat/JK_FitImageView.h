#pragma once

#include <QPixmap>
#include <QWidget>

// A picture shown whole: scaled to fit the view, centred, never enlarged beyond its own size.
class JK_FitImageView : public QWidget {
    Q_OBJECT
public:
    explicit JK_FitImageView(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    // Where the picture is drawn.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
    QPixmap m_scaled;
};
