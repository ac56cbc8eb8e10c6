#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QVariantList>

// The chat's emoji: the list "emoji.plist" compiled in with the program (an array of dictionaries
// whose "face_name" is the emoji's token, such as "[微笑]") and the pictures named by those tokens.
// A token names a picture only through this list: text from messages never becomes a path.
class JK_EmojiList {
public:
    explicit JK_EmojiList(const QVariantList& entries);

    // The program's list, read once from its resource.
    static const JK_EmojiList& shared();
    // Where the list is found: the resource "emoji" of type "plist".
    static QString resourcePath();

    const QVariantList& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    // The position of the entry whose "face_name" is exactly `token`; -1 when there is none.
    int indexOf(const QString& token) const { return m_index.value(token, -1); }
    QVariantMap entry(const QString& token) const;
    // Whether the token names an entry with a picture.
    bool hasPicture(const QString& token) const;
    // The picture named by the token, `side` logical pixels square with `raise` transparent pixels
    // below it, for the device pixel ratio; a null pixmap when the token names no picture.
    QPixmap imageNamed(const QString& token, int side, int raise = 0, qreal devicePixelRatio = 2) const;

private:
    QVariantList m_entries;
    QHash<QString, int> m_index;
};
