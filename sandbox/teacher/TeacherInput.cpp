/*
 * Bytes from standard input collect in a buffer, and lines are cut from it as their ends arrive;
 * the end of input sends any unfinished line before ended().
 */
#include "TeacherInput.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxLineBytes = 64 * 1024;

} // namespace

TeacherInput::TeacherInput(QObject* parent)
    : QObject(parent), m_notifier(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &TeacherInput::readAvailable);
}

void TeacherInput::stop() {
    // Only further reads stop: lines already buffered by a running readAvailable() are still sent.
    m_notifier.setEnabled(false);
}

void TeacherInput::readAvailable() {
    char buffer[4096];
    // One read per activation, since a second could block the event loop.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        stop();
        if (!m_partial.trimmed().isEmpty()) {
            Q_EMIT lineRead(QString::fromUtf8(std::exchange(m_partial, {})));
        }
        Q_EMIT ended();
        return;
    }
    m_partial.append(buffer, count);
    qsizetype newline = 0;
    while ((newline = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(newline);
        // Removed before the signal, so a slot that re-enters the event loop does not meet the
        // line again.
        m_partial.remove(0, newline + 1);
        Q_EMIT lineRead(QString::fromUtf8(line).trimmed());
    }
    if (m_partial.size() > kMaxLineBytes) { // no line end in sight: taken as one line
        Q_EMIT lineRead(QString::fromUtf8(std::exchange(m_partial, {})).trimmed());
    }
}
