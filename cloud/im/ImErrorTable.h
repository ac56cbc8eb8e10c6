#pragma once

#include <QList>
#include <QString>

// The Chinese texts of the instant-messaging layer's result codes, as the chat shows them.
class ImErrorTable {
public:
    // The text for `code`; `description` itself for a code the table has no text for.
    static QString textFor(int code, const QString& description);
    static bool contains(int code);
    static QList<int> codes();
};
