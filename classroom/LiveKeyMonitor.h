#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;

// An application-wide watcher of key presses: each key press reaches the handler once, before any
// widget sees it, and goes on unchanged. It watches while it exists.
class LiveKeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit LiveKeyMonitor(std::function<void(QKeyEvent*)> handler, QObject* parent = nullptr);
    ~LiveKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QKeyEvent*)> m_handler;
};
