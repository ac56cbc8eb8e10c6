/*
 * Parses trimmed text in base 10; empty, partly numeric or overflowing text gives nothing.
 */
#include "stage/JK_CommandValue.h"

std::optional<qint64> JK_CommandValue::integer(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
