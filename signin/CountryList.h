#pragma once

#include "core/AreaModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// The countries of the picker: the country file shipped with the program, the popular section and
// the search over a list.
class CountryList {
public:
    // The shipped file "countryCodeAndPhoneCode.json".
    static QString defaultFilePath() { return QStringLiteral(":/countryCodeAndPhoneCode.json"); }
    static QString popularKey() { return QStringLiteral("常用（popular）"); }
    static const QStringList& popularNames();

    // The file's entries in file order; a file that is missing or does not parse gives none.
    static QList<AreaModel> load(const QString& path = defaultFilePath());
    // For each popular name in order, every entry of that Chinese name, in list order.
    static QList<AreaModel> popular(const QList<AreaModel>& entries);
    // Text of ASCII letters only: the entries whose name (the property given) matches by pinyin,
    // full or initials, regardless of case; each entry once. Any other text: the entries whose name
    // or dialling code contains it. An empty text gives every entry.
    static QList<AreaModel> search(const QList<AreaModel>& entries, const QString& text,
                                   const char* nameProperty);
};
