#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

// The engine's own picture widget. It sits inside a host widget handed to the engine, fills it
// (following the host's size), stays below the host's other children and lets the mouse through.
// It draws the last picture cropped to fill (mode 0) or fitted whole (mode 1), mirrored on demand.
class RtcVideoView : public QWidget {
    Q_OBJECT
public:
    explicit RtcVideoView(QWidget* host);

    // Moves the view into another host (nullptr hides it without a host).
    void setHost(QWidget* host);
    QWidget* host() const { return m_host; }

    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }
    void clearPicture();
    void setFillMode(int mode);
    int fillMode() const { return m_fillMode; }
    void setMirrored(bool mirrored);
    bool mirrored() const { return m_mirrored; }
    int picturesShown() const { return m_picturesShown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHost();

    QPointer<QWidget> m_host;
    QImage m_picture;
    int m_fillMode = 0;
    bool m_mirrored = false;
    int m_picturesShown = 0;
};
