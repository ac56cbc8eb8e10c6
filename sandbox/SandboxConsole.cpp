/*
 * Writes UTF-8 lines to stdout or stderr, flushing each because a piped stdout is otherwise held
 * in a buffer.
 */
#include "SandboxConsole.h"

#include <cstdio>

void SandboxConsole::line(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void SandboxConsole::error(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
