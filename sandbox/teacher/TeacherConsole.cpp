/*
 * Each text is folded to one line, printed and flushed, stored, and only then signalled, so a slot
 * on written() already finds it in lines().
 */
#include "TeacherConsole.h"

#include <cstdio>

void TeacherConsole::line(const QString& text) {
    const QString single = oneLine(text);
    std::fputs(single.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    m_lines.append(single);
    Q_EMIT written(single);
}

void TeacherConsole::error(const QString& where, const QString& text) {
    line(QStringLiteral("ERROR %1: %2").arg(where, text));
}

QString TeacherConsole::oneLine(const QString& text) {
    QString single = text;
    // The pair goes first, or one "\r\n" would come out as two marks.
    single.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    single.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    single.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return single;
}
