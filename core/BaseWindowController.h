#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "core/BaseWindow.h"

class QWidget;

// Base of the window controllers. The window is made on first use of window(): the controller's
// windowDidLoad() runs then (subclasses call the base first), so properties set before that are
// there when the window is built. The loaded window can be dragged by its background, answers
// Return on a focused push button (WindowKeys), has a white content area, opens centred on the
// screen, and its controller becomes the application delegate.
// The controller filters its window's events (subclasses override eventFilter) from the load
// until the window is about to be destroyed, however that happens.
class BaseWindowController : public QObject {
    Q_OBJECT
public:
    explicit BaseWindowController(QObject* parent = nullptr);
    ~BaseWindowController() override;

    QWidget* window();
    bool isWindowLoaded() const { return m_window != nullptr; }

    // Brings the window to the front and makes it the key window.
    void showWindow();
    void orderOut();
    void close();

    // The controller whose window loaded last.
    static QObject* applicationDelegate();

    // Dialog callbacks: a dialog reports a choice (clickAction) or its confirm and cancel buttons.
    std::function<void(qint64)> clickAction;
    std::function<void()> sureClickAction;
    std::function<void()> cancelClickAction;
    void setClickAction(std::function<void(qint64)> action) { clickAction = std::move(action); }
    void setSureClickAction(std::function<void()> action) { sureClickAction = std::move(action); }
    void setCancelClickAction(std::function<void()> action) { cancelClickAction = std::move(action); }

protected:
    // Makes the window; the default is an empty BaseWindow of the default size.
    virtual BaseWindow* makeWindow();
    virtual QSize defaultWindowSize() const;
    virtual void windowDidLoad();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseWindow();

    QPointer<BaseWindow> m_window;
};
