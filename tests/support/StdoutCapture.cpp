/*
 * Points the standard output descriptor at a temporary file, so writes that bypass stdio are
 * caught too.
 */
#include "support/StdoutCapture.h"

#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    if (m_file.open()) {
        m_saved = dup(STDOUT_FILENO);
        dup2(m_file.handle(), STDOUT_FILENO);
    }
}

StdoutCapture::~StdoutCapture() {
    restore();
}

void StdoutCapture::restore() {
    if (m_saved >= 0) {
        // Text still buffered by stdio must reach the file before the descriptor is switched back.
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        m_saved = -1;
    }
}

QByteArray StdoutCapture::text() {
    restore();
    m_file.seek(0);
    return m_file.readAll();
}
