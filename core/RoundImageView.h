#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A picture clipped to a rounded rectangle (a circle with a radius of half its size), filling the
// view without distortion (its middle part when its proportions differ), with an optional border. Pictures
// from addresses go through the image loader with a placeholder shown until they arrive, decoded for
// the view's size: a view not laid out yet asks for its picture when it gets its size, and a view
// that grows past its picture asks for it again.
class RoundImageView : public QWidget {
    Q_OBJECT
public:
    explicit RoundImageView(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    // Shows the placeholder, then the picture at the address when it loads.
    void setImageUrl(const QString& address, const QPixmap& placeholder);
    QString imageUrl() const { return m_address; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_radius; }
    void setBorder(const QColor& color, qreal width);
    // The part of the picture the view shows, at the view's size in device pixels, as last drawn.
    // It is made once per picture and size, not on every paint.
    QPixmap shownPixmap() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QPixmap& shownFor(const QSize& devicePixels);
    QSize devicePixels() const;
    void requestPicture();

    QPixmap m_pixmap;
    QPixmap m_shown;
    qint64 m_shownSource = 0;
    QString m_address;
    bool m_requestOnResize = false;
    bool m_fromAddress = false; // m_pixmap is the picture at m_address
    qreal m_radius = 0;
    QColor m_borderColor;
    qreal m_borderWidth = 0;
};
