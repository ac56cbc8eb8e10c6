#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

// Standard input, a line at a time, read from the event loop (a terminal, a pipe or a file).
class TeacherInput : public QObject {
    Q_OBJECT
public:
    explicit TeacherInput(QObject* parent = nullptr);
    void stop();

Q_SIGNALS:
    void lineRead(const QString& line);
    // The input ended (end of file, or it cannot be read).
    void ended();

private:
    void readAvailable();

    QSocketNotifier m_notifier;
    QByteArray m_partial;
};
