/*
 * Indexes the emoji entries by token and supplies their pictures, drawn on first use and then kept
 * in Qt's global pixmap cache. Lookups go through the index, so an unknown token ends as an empty
 * map, false or a null pixmap.
 */
#include "chat/JK_EmojiList.h"

#include "chat/JK_EmojiPainter.h"
#include "chat/JK_PlistReader.h"

#include <QPixmapCache>

JK_EmojiList::JK_EmojiList(const QVariantList& entries) : m_entries(entries) {
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString token = m_entries[i].toMap().value(QStringLiteral("face_name")).toString();
        // The first of several entries with the same token wins. Entries without a token stay in
        // the list but cannot be looked up, so the positions in the index still match m_entries.
        if (!token.isEmpty() && !m_index.contains(token)) {
            m_index.insert(token, i);
        }
    }
}

const JK_EmojiList& JK_EmojiList::shared() {
    static const JK_EmojiList list(JK_PlistReader::readArray(resourcePath()));
    return list;
}

QString JK_EmojiList::resourcePath() {
    return QStringLiteral(":/emoji.plist");
}

QVariantMap JK_EmojiList::entry(const QString& token) const {
    const int i = indexOf(token);
    return i < 0 ? QVariantMap() : m_entries[i].toMap();
}

bool JK_EmojiList::hasPicture(const QString& token) const {
    const int i = indexOf(token);
    return i >= 0 && JK_EmojiPainter::canDraw(m_entries[i].toMap());
}

QPixmap JK_EmojiList::imageNamed(const QString& token, int side, int raise, qreal devicePixelRatio) const {
    const int i = indexOf(token);
    if (i < 0) {
        return QPixmap();
    }
    const QVariantMap e = m_entries[i].toMap();
    if (!JK_EmojiPainter::canDraw(e)) {
        return QPixmap();
    }
    // Drawn once per size; the key holds the whole drawing description, so two lists with the same
    // token but different pictures never share an entry.
    QStringList parts{QString::number(side), QString::number(raise), QString::number(devicePixelRatio)};
    // The map runs in key order, so equal entries give equal keys. Side 24, raise 0 and ratio 2
    // begin the key with "chat-emoji:24|0|2".
    for (auto it = e.cbegin(); it != e.cend(); ++it) {
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    }
    const QString key = QStringLiteral("chat-emoji:") + parts.join(QLatin1Char('|'));
    QPixmap pixmap;
    // The cache may drop pictures to stay within its limit; a miss just draws again.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = JK_EmojiPainter::picture(e, side, raise, devicePixelRatio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}
