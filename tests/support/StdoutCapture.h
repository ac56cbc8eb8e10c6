#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Captures what the process writes to its standard output between construction and text().
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    QByteArray text();

private:
    void restore();
    QTemporaryFile m_file;
    int m_saved = -1;
};
