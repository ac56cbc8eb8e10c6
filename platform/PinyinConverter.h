#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

// Chinese text to pinyin: ICU's Mandarin-to-Latin transform with the tone marks and other accents
// stripped, corrected by a small reviewed table of words that ICU reads with the wrong syllables
// (polyphonic characters in names). Text without Chinese characters passes through with its accents
// stripped. Safe to call from any thread.
class PinyinConverter {
public:
    // A word and its correct reading. `atStartOnly`: the reading holds only when the text begins
    // with the word (a polyphonic first character).
    struct Override {
        QString word;
        QString reading; // lower-case syllables separated by blanks
        bool atStartOnly = false;
    };

    static PinyinConverter* shared();

    // The whole text in Latin letters without tone marks, blanks between syllables; characters
    // that are not Chinese pass through with their accents stripped ("中国" → "zhong guo").
    QString latin(const QString& text) const;
    // The lower-case syllables: one per Chinese character; other text as ICU leaves it, split at
    // blanks ("中国" → {"zhong", "guo"}).
    QStringList syllables(const QString& text) const;
    // The syllables joined by blanks: "zhong guo".
    QString spelled(const QString& text) const;
    // The syllables joined: "zhongguo".
    QString full(const QString& text) const;
    // The first letter of each syllable: "zg".
    QString initials(const QString& text) const;
    // Whether `letters` occur, regardless of case, in the text's full pinyin or its initials; a
    // text without Chinese characters is compared as it is.
    bool matches(const QString& text, const QString& letters) const;

    static bool containsChinese(const QString& text);
    // The reviewed corrections.
    static const QList<Override>& overrides();

private:
    PinyinConverter();
    ~PinyinConverter();
    QString transliterate(const QString& text) const;

    struct Icu;
    mutable QMutex m_mutex;
    std::unique_ptr<Icu> m_icu;
};
