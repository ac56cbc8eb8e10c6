#pragma once

#include <QValidator>

// Age field: accepts the empty text and whole numbers 1–99 while typing. A number out of range is
// refused silently; any other text is refused with the system beep.
class AgeFormatter : public QValidator {
    Q_OBJECT
public:
    enum class Check { Accept, RefuseSilently, RefuseWithBeep };
    using QValidator::QValidator;

    static Check checkPartialString(const QString& text);
    State validate(QString& input, int& pos) const override;
};
