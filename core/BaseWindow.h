#pragma once

#include <QWidget>

// A top-level window that can become the key window also without a title bar. It draws nothing of
// its own; its controller gives it its content.
class BaseWindow : public QWidget {
    Q_OBJECT
public:
    explicit BaseWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~BaseWindow() override;

signals:
    void closed();
    // The window is about to be destroyed (it is still whole): whoever watches it lets go now.
    void aboutToBeDestroyed();

protected:
    void closeEvent(QCloseEvent* event) override;
};
