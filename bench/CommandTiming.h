#pragma once

#include "cloud/im/ImMessageListener.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Times a teacher's command from the arrival of its message at the client to the first frame the
// class window draws with the command carried out. Registered as a message listener before the
// class registers its own, so the arrival is stamped before the class acts on it; the frame is the
// window's first completed repaint after `shown` turns true.
class CommandTiming : public QObject, public ImMessageListener {
public:
    // Commands are the one-to-one messages of `teacher` whose data holds `marker`.
    CommandTiming(const QString& teacher, const QByteArray& marker);
    ~CommandTiming() override;

    // The window whose frames count, and what the frame must show.
    void watch(QWidget* window, std::function<bool()> shown);
    bool waiting() const { return m_arrival >= 0; }
    const QList<double>& durationsMs() const { return m_durations; }

    void onNewMessage(const ImMessage& message) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_teacher;
    QByteArray m_marker;
    QPointer<QWidget> m_window;
    std::function<bool()> m_shown;
    QElapsedTimer m_clock;
    qint64 m_arrival = -1;
    QList<double> m_durations;
};
