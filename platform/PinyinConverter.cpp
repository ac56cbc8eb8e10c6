/*
 * Turns Chinese text into Latin syllables and searches text by them. latin does the conversion,
 * replacing words from the override table and passing the rest to ICU; syllables splits and
 * lower-cases its result, and the spelled, full and initials forms are built from that. One ICU
 * transliterator serves all calls on a converter, behind a mutex.
 */
#include "platform/PinyinConverter.h"

#include <QMutexLocker>
#include <unicode/translit.h>
#include <unicode/unistr.h>

struct PinyinConverter::Icu {
    std::unique_ptr<icu::Transliterator> transliterator;
};

namespace {

// Tests single UTF-16 units, so characters beyond U+FFFF, stored as surrogate pairs, do not count
// as Chinese.
bool isChinese(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

} // namespace

const QList<PinyinConverter::Override>& PinyinConverter::overrides() {
    // Checked against every name of the country list: ICU reads these with a wrong syllable.
    static const QList<Override> table{
        {QStringLiteral("柬埔寨"), QStringLiteral("jian pu zhai")},
        {QStringLiteral("尼泊尔"), QStringLiteral("ni bo er")},
        {QStringLiteral("克罗地亚"), QStringLiteral("ke luo di ya")},
        {QStringLiteral("奥地利"), QStringLiteral("ao di li")},
        {QStringLiteral("危地马拉"), QStringLiteral("wei di ma la")},
        {QStringLiteral("海地"), QStringLiteral("hai di")},
        {QStringLiteral("佛得角"), QStringLiteral("fo de jiao")},
        {QStringLiteral("洪都拉斯"), QStringLiteral("hong du la si")},
        {QStringLiteral("巴勒斯坦"), QStringLiteral("ba le si tan")},
        // Polyphonic first characters of place names that ICU reads the other way.
        {QStringLiteral("长"), QStringLiteral("chang"), true},
        {QStringLiteral("厦门"), QStringLiteral("xia men")},
        {QStringLiteral("西藏"), QStringLiteral("xi zang")},
    };
    return table;
}

PinyinConverter* PinyinConverter::shared() {
    static PinyinConverter converter;
    return &converter;
}

PinyinConverter::PinyinConverter() : m_icu(std::make_unique<Icu>()) {
    UErrorCode status = U_ZERO_ERROR;
    // Two steps in one: Han-Latin writes syllables with tone marks, Latin-ASCII strips them, as in
    // zhōng to zhong.
    m_icu->transliterator.reset(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        // A null transliterator marks the failure; transliterate then returns its input unchanged.
        m_icu->transliterator.reset();
    }
}

// Defined here, where Icu is a complete type, so that its owner can delete it.
PinyinConverter::~PinyinConverter() = default;

bool PinyinConverter::containsChinese(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), isChinese);
}

QString PinyinConverter::transliterate(const QString& text) const {
    if (text.isEmpty()) {
        return QString();
    }
    QMutexLocker lock(&m_mutex);
    if (!m_icu->transliterator) {
        return text;
    }
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    m_icu->transliterator->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// Scans from left to right, collecting characters in run until an override matches. "长沙" starts
// with an override, which gives "chang"; the remaining "沙" goes through ICU as "sha", and the
// result is "chang sha". In "校长" the character is not at the start, so the whole word goes to ICU.
QString PinyinConverter::latin(const QString& text) const {
    QString result;
    auto append = [&result](const QString& piece) {
        if (piece.isEmpty()) {
            return;
        }
        // Puts a space where two pieces meet, without doubling one already there; syllables relies
        // on these spaces to split.
        if (!result.isEmpty() && !result.back().isSpace() && !piece.front().isSpace()) {
            result += QLatin1Char(' ');
        }
        result += piece;
    };
    QString run; // text between corrected words, transliterated as a whole so ICU sees the context
    int i = 0;
    while (i < text.size()) {
        const Override* hit = nullptr;
        for (const Override& o : overrides()) {
            if ((!o.atStartOnly || i == 0) && text.mid(i, o.word.size()) == o.word &&
                (!hit || o.word.size() > hit->word.size())) {
                hit = &o;
            }
        }
        if (hit) {
            // The pending run comes before this word in the text, so it must be added first.
            append(transliterate(run));
            run.clear();
            append(hit->reading);
            i += int(hit->word.size());
        } else {
            run += text.at(i);
            ++i;
        }
    }
    append(transliterate(run));
    return result;
}

QStringList PinyinConverter::syllables(const QString& text) const {
    QStringList result = latin(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& s : result) {
        s = s.toLower();
    }
    return result;
}

QString PinyinConverter::spelled(const QString& text) const {
    return syllables(text).join(QLatin1Char(' '));
}

QString PinyinConverter::full(const QString& text) const {
    return syllables(text).join(QString());
}

QString PinyinConverter::initials(const QString& text) const {
    QString letters;
    for (const QString& s : syllables(text)) {
        // Takes the first letter of each syllable, skipping leading marks or digits; a syllable
        // without letters adds nothing. "长沙" gives "cs".
        for (QChar c : s) {
            if (c.isLetter()) {
                letters += c;
                break;
            }
        }
    }
    return letters;
}

// "长沙" is found by "changs", "sha" or "cs". The joined forms hold no spaces, so "chang sha" typed
// with its space does not match. Text without Chinese is searched as written, and empty letters
// match everything.
bool PinyinConverter::matches(const QString& text, const QString& letters) const {
    if (letters.isEmpty()) {
        return true;
    }
    if (!containsChinese(text)) {
        return text.contains(letters, Qt::CaseInsensitive);
    }
    return full(text).contains(letters, Qt::CaseInsensitive) ||
           initials(text).contains(letters, Qt::CaseInsensitive);
}
