/*
 * Judges the text of an age field on each edit; checkPartialString() holds the rule and validate()
 * turns its verdict into a validator state, adding the beep.
 */
#include "core/AgeFormatter.h"

#include "core/OnlyIntegerValueFormatter.h"
#include "platform/JsonMapper.h"

#include <QApplication>
#include <QRegularExpression>

AgeFormatter::Check AgeFormatter::checkPartialString(const QString& text) {
    if (text.isEmpty()) {
        return Check::Accept;
    }
    static const QRegularExpression leadingInteger(QStringLiteral("^\\s*[-+]?\\d"));
    // Only text that starts with a number gets the range check: "100" and "0" are refused
    // silently, while "abc" goes on to the integer test.
    if (leadingInteger.match(text).hasMatch()) {
        const qint64 value = JsonMapper::integerValueOfText(text);
        if (value > 99 || value == 0) {
            return Check::RefuseSilently;
        }
    }
    return OnlyIntegerValueFormatter::readsAsInteger(text) ? Check::Accept : Check::RefuseWithBeep;
}

QValidator::State AgeFormatter::validate(QString& input, int&) const {
    switch (checkPartialString(input)) {
    case Check::Accept:
        return Acceptable;
    case Check::RefuseWithBeep:
        QApplication::beep();
        return Invalid;
    case Check::RefuseSilently:
        break;
    }
    return Invalid;
}
