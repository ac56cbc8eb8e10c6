#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

// A small overlay that covers a view while some work runs: a dark rounded box with a spinner and
// an optional text, laid over the whole host and absorbing clicks.
//
// showWhileExecuting runs the action on a worker thread and hides the overlay as soon as the
// action returns. The action must only use values read beforehand on the GUI thread (capture
// them by value): it must not touch widgets. Requests sent from it come back on the GUI thread.
class ProgressHud : public QWidget {
    Q_OBJECT
public:
    static ProgressHud* showHUDAddedTo(QWidget* host, const QString& text = QString());
    static void showWhileExecuting(QWidget* host, const QString& text, std::function<void()> action,
                                   std::function<void()> completion = {});

    void setText(const QString& text);
    QString text() const;
    void hideAndRemove();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    explicit ProgressHud(QWidget* host);
    QLabel* m_label = nullptr;
    QTimer* m_spin = nullptr;
    int m_angle = 0;
};
