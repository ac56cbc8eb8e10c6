#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The teacher's standard output: one line at a time, flushed at once, so that a person, a test or
// a script reading the output through a pipe sees every line as it happens. Each line starts with a
// word in capitals that says what it is (READY, SENT, REPORT, HAND, ERROR, ...). The lines written
// so far are kept, for the script's waits.
class TeacherConsole : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void line(const QString& text);
    void error(const QString& where, const QString& text);
    const QStringList& lines() const { return m_lines; }

    // Text on one line: line breaks written as "\n".
    static QString oneLine(const QString& text);

Q_SIGNALS:
    void written(const QString& line);

private:
    QStringList m_lines;
};
