#pragma once

#include <QString>
#include <optional>

// Reading the values of the teacher's commands.
class JK_CommandValue {
public:
    // The whole text as a decimal integer (blanks around it allowed); nothing for anything else, so
    // that a malformed value is ignored rather than read as 0.
    static std::optional<qint64> integer(const QString& text);
};
