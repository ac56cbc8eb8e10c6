#pragma once

#include "core/AttributedString.h"

#include <QColor>
#include <QString>

// The texts of the class clock in the top bar and in the own-share strip: the time to the lesson's
// start, the time since it, and once the scheduled end has passed the overrun. Minutes are not
// wrapped into hours (a lesson 125 min 30 s in reads 125:30). Pure code.
class ClassClockTexts {
public:
    struct Texts {
        QString button;         // the clock button's title
        QColor colour;          // its title colour
        AttributedString strip; // "<class name>    <button title>", the clock part coloured
    };

    // Milliseconds written as decimal text; 0 for a text that is not a number.
    static qint64 millisOf(const QString& text);
    // Whole seconds from the lesson start to the service's time (negative before the start),
    // truncated toward zero. Times too far apart for any integer give the nearest one.
    static qint64 lessonSeconds(qint64 serverMs, qint64 startMs);
    // The time `seconds` after `ms` (milliseconds), or the nearest integer to it.
    static qint64 millisAfter(qint64 ms, qint64 seconds);
    // The texts for the lesson seconds, the service time now and the scheduled end (milliseconds).
    static Texts texts(qint64 liveTimeSeconds, qint64 nowMs, qint64 endMs, const QString& className);
    // The remote share's clock, hours:minutes:seconds, each at least two digits.
    static QString shareClockText(qint64 seconds);

    static QColor beforeStartColour() { return QColor(0xFF, 0x8D, 0x31); }
    static QColor runningColour() { return QColor(0x4D, 0xC9, 0x75); }
    static QColor overrunColour() { return QColor(0xFF, 0x3B, 0x30); }
};
