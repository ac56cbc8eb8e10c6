#pragma once

#include <QString>

// The sandbox's console: one line at a time, flushed at once, so that a program reading the output
// through a pipe sees "LISTENING <port>", "SMS <phone> <code>" and the other lines as they happen.
class SandboxConsole {
public:
    static void line(const QString& text);
    static void error(const QString& text);
};
