/*
 * Gives each text a group letter and a Latin sort key, then orders the items by both. Grouping in
 * the header relies on this order, since it appends the items to their groups one by one. The
 * group keys are ordered separately, as "#" sorts before "A" by character code but is displayed
 * last.
 */
#include "signin/HCSortString.h"

#include "platform/PinyinConverter.h"

namespace {

// Limited to ASCII on purpose of the grouping: QChar::isLetter() would also accept Chinese
// characters.
bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

QString HCSortString::transform(const QString& text) {
    if (text.isEmpty()) {
        return QString();
    }
    return PinyinConverter::shared()->latin(text).toUpper();
}

QList<HCSortString> HCSortString::sortAsInitialWithArray(QList<HCSortString> items) {
    for (HCSortString& item : items) {
        item.englishString = transform(item.string);
        if (item.string.isNull()) {
            item.string = QStringLiteral("");
        }
        const QString& s = item.string;
        if (s.isEmpty()) {
            item.initial = QStringLiteral("#");
        } else if (isAsciiLetter(s.front())) {
            item.initial = s.front().toUpper();
        } else if (s.front() == QChar(0x957F)) { // 长, read "chang" in names
            // The key is changed along with the group: a transliteration "ZHANGSHA" becomes
            // "CHANGSHA" and sorts among the other C names.
            item.initial = QStringLiteral("C");
            if (!item.englishString.isEmpty()) {
                item.englishString[0] = QLatin1Char('C');
            }
        } else {
            // An empty transliteration gives a null character, which fails the range test and
            // lands under "#".
            const QChar first = item.englishString.isEmpty() ? QChar() : item.englishString.front();
            item.initial = (first >= QLatin1Char('A') && first <= QLatin1Char('Z')) ? QString(first)
                                                                                    : QStringLiteral("#");
        }
    }
    // Stable, so entries with equal initial and key keep their order from the list.
    std::stable_sort(items.begin(), items.end(), [](const HCSortString& a, const HCSortString& b) {
        const int byInitial = QString::compare(a.initial, b.initial, Qt::CaseSensitive);
        if (byInitial != 0) {
            return byInitial < 0;
        }
        return QString::compare(a.englishString, b.englishString, Qt::CaseSensitive) < 0;
    });
    return items;
}

QStringList HCSortString::sortForStringAry(QStringList keys) {
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    // For B, #, A the sort gives #, A, B and the move gives A, B, #. Without "#" the index is -1
    // and nothing moves.
    const int hash = int(keys.indexOf(QStringLiteral("#")));
    if (hash >= 0) {
        keys.move(hash, keys.size() - 1);
    }
    return keys;
}
