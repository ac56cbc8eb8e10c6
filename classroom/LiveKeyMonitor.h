#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWindow;

// An application-wide watcher of key presses: each key press reaches the handler once, with the
// window that has the key, before any widget sees it, and goes on unchanged. It watches while it
// exists.
class LiveKeyMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWindow* keyWindow, QKeyEvent* event)>;
    explicit LiveKeyMonitor(Handler handler, QObject* parent = nullptr);
    ~LiveKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
};
