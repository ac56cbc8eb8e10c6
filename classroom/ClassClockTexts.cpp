/*
 * Turns lesson times into the clock texts and colours shown to the student. lessonSeconds supplies
 * the signed count that texts() uses to choose between countdown and running time, with the
 * scheduled end taking precedence over both. Arithmetic on the service's times saturates instead
 * of overflowing, and no state is kept.
 */
#include "classroom/ClassClockTexts.h"

#include "classroom/ClassroomSignalling.h"

#include <QtNumeric>
#include <limits>

namespace {

// a - b, or the nearest integer to it when the difference is beyond every integer (the service's
// times are untrusted and may be anything).
qint64 difference(qint64 a, qint64 b) {
    qint64 d = 0;
    if (qSubOverflow(a, b, &d)) {
        return a < b ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return d;
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

qint64 ClassClockTexts::millisOf(const QString& text) {
    return ClassroomSignalling::integerValue(text);
}

qint64 ClassClockTexts::lessonSeconds(qint64 serverMs, qint64 startMs) {
    // The last 999 ms before the start truncate to 0, which texts() already shows as running time.
    return difference(serverMs, startMs) / 1000;
}

qint64 ClassClockTexts::millisAfter(qint64 ms, qint64 seconds) {
    qint64 later = 0;
    if (qMulOverflow(seconds, qint64(1000), &later) || qAddOverflow(ms, later, &later)) {
        // Adding overflows only when both parts have the same sign, so the sign of the seconds
        // gives the right limit for either overflow.
        return seconds < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return later;
}

ClassClockTexts::Texts ClassClockTexts::texts(qint64 liveTimeSeconds, qint64 nowMs, qint64 endMs,
                                              const QString& className) {
    Texts t;
    // Tested first, so a passed end wins even over a negative lesson time. An overrun of 7530000
    // ms gives 125 minutes and 30 seconds, shown as 125:30.
    if (endMs <= nowMs) {
        const qint64 over = difference(nowMs, endMs);
        t.button =
            QStringLiteral("拖堂时间：%1:%2").arg(twoDigits(over / 60000), twoDigits(over % 60000 / 1000));
        t.colour = overrunColour();
    } else if (liveTimeSeconds < 0) {
        const qint64 s = -liveTimeSeconds;
        t.button = QStringLiteral("即将开课：%1:%2").arg(twoDigits(s / 60), twoDigits(s % 60));
        t.colour = beforeStartColour();
    } else {
        const qint64 s = liveTimeSeconds;
        t.button = QStringLiteral("已经开课：%1:%2").arg(twoDigits(s / 60), twoDigits(s % 60));
        t.colour = runningColour();
    }
    t.strip = AttributedString(className + QStringLiteral("    ") + t.button);
    // The coloured range starts after the class name and the four spaces, so the offset 4 must
    // match that separator.
    t.strip.addColor(t.colour, int(className.size()) + 4, int(t.button.size()));
    return t;
}

QString ClassClockTexts::shareClockText(qint64 seconds) {
    return QStringLiteral("%1:%2:%3")
        .arg(twoDigits(seconds / 3600), twoDigits(seconds % 3600 / 60), twoDigits(seconds % 60));
}
