#pragma once

#include <QByteArray>
#include <QFile>

// A memory figure of this process in MB from /proc/self/status ("VmRSS", "VmHWM", ...); -1 when it
// cannot be read.
inline double statusMb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// This process's resident memory in MB.
inline double residentMb() {
    return statusMb("VmRSS");
}
