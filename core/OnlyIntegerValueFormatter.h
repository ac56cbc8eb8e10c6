#pragma once

#include <QValidator>

// Accepts the empty text and a text that reads wholly as one integer; anything else beeps.
class OnlyIntegerValueFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    static bool isPartialStringValid(const QString& text);
    // Reads as one integer, white space around it allowed.
    static bool readsAsInteger(const QString& text);
    State validate(QString& input, int& pos) const override;
};
