/*
 * Judges each edit as Acceptable or Invalid, never Intermediate, and beeps only on a refusal: "12"
 * and " -3 " pass, "1.5" and a lone "-" do not. The number's size is not limited.
 */
#include "core/OnlyIntegerValueFormatter.h"

#include <QApplication>
#include <QRegularExpression>

bool OnlyIntegerValueFormatter::readsAsInteger(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    return integer.match(text).hasMatch();
}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString& text) {
    return text.isEmpty() || readsAsInteger(text);
}

QValidator::State OnlyIntegerValueFormatter::validate(QString& input, int&) const {
    if (isPartialStringValid(input)) {
        return Acceptable;
    }
    QApplication::beep();
    return Invalid;
}
