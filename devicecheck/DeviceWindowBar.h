#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The top strip (50 high) of the device-test windows: the title at the left, the window's own
// minimise, zoom and close controls at the right, a hairline below.
class DeviceWindowBar : public QWidget {
    Q_OBJECT
public:
    DeviceWindowBar(const QString& title, QWidget* parent);

    static constexpr int kHeight = 50;

    QLabel* titleLabel() const { return m_title; }
    QPushButton* minimiseButton() const { return m_minimise; }
    QPushButton* zoomButton() const { return m_zoom; }
    QPushButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QPushButton* m_minimise = nullptr;
    QPushButton* m_zoom = nullptr;
    QPushButton* m_close = nullptr;
};
