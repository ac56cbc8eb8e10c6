#pragma once

#include <QList>
#include <QMap>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <algorithm>

// Sorting and grouping of entries by one text property under an initial letter, as the country
// picker lists them: Latin names under their first letter, Chinese names under the first letter of
// their pinyin, everything else under "#". An object of this class is the working item of one entry.
class HCSortString {
public:
    QString string;        // the entry's text
    QString englishString; // its Latin transliteration in upper case: the secondary sort key
    QString initial;       // the group: one letter A–Z, or "#"
    int model = -1;        // the entry's position in the list being grouped

    // Group key → the entries of that group, sorted. The property is looked up among those the
    // entry type declares itself; without it, or for an empty list, the result is empty.
    template <class T>
    static QMap<QString, QList<T>> sortAndGroupForArray(const QList<T>& list, const char* PropertyName) {
        QMap<QString, QList<T>> groups;
        if (list.isEmpty()) {
            return groups;
        }
        const QMetaObject& meta = T::staticMetaObject;
        const int index = meta.indexOfProperty(PropertyName);
        if (index < meta.propertyOffset()) {
            return groups;
        }
        const QMetaProperty property = meta.property(index);
        QList<HCSortString> items;
        items.reserve(list.size());
        for (int i = 0; i < list.size(); ++i) {
            HCSortString item;
            item.string = property.readOnGadget(&list[i]).toString();
            item.model = i;
            items.append(item);
        }
        for (const HCSortString& item : sortAsInitialWithArray(items)) {
            groups[item.initial].append(list[item.model]);
        }
        return groups;
    }

    // The items with englishString and initial set, sorted by initial, then by englishString.
    static QList<HCSortString> sortAsInitialWithArray(QList<HCSortString> items);
    // The upper-case Latin transliteration of the text.
    static QString transform(const QString& text);
    // Group keys in display order: ascending, "#" last.
    static QStringList sortForStringAry(QStringList keys);
};
