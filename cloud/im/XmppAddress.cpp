/*
 * Converts ids to JID nodes and back and cuts addresses into parts, keeping no state. Encoding is
 * the reference for decoding: idForNode accepts a node if nodeForId would write exactly the same
 * text again. userId ties both halves together, comparing the domain of an address first and then
 * decoding its node.
 */
#include "cloud/im/XmppAddress.h"

namespace {

bool isPlainNodeByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// Upper-case hex digits give -1, because nodeForId writes lower case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

bool XmppAddress::isValidId(const QString& id) {
    if (id.isEmpty() || id.size() > kMaxIdLength) {
        return false;
    }
    for (const QChar c : id) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.isSurrogate()) {
            return false;
        }
    }
    return true;
}

QString XmppAddress::nodeForId(const QString& id) {
    QString node;
    const QByteArray utf8 = id.toUtf8();
    for (const char c : utf8) {
        if (isPlainNodeByte(c)) {
            node.append(QLatin1Char(c));
        } else {
            // '=' is not a plain byte, so it is escaped as well and cannot be mistaken for the
            // start of an escape. 'A' (0x41) becomes "=41".
            node.append(QStringLiteral("=%1").arg(static_cast<uchar>(c), 2, 16, QLatin1Char('0')));
        }
    }
    return node;
}

std::optional<QString> XmppAddress::idForNode(const QString& node) {
    const QByteArray text = node.toUtf8();
    QByteArray utf8;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (isPlainNodeByte(c)) {
            utf8.append(c);
            continue;
        }
        // An escape needs two more bytes: for "=4" the size is 2, and 0 + 2 >= 2 rejects it.
        if (c != '=' || i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        utf8.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    const QString id = QString::fromUtf8(utf8);
    // "=61" decodes to "a", but "a" encodes as plain "a", so that node is refused.
    if (!isValidId(id) || nodeForId(id) != node) {
        return std::nullopt; // not the form nodeForId writes (bad UTF-8, needless escapes)
    }
    return id;
}

std::optional<QString> XmppAddress::userId(const QString& jid, const QString& domain) {
    if (XmppAddress::domain(jid).compare(domain, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return idForNode(node(jid));
}

QString XmppAddress::bare(const QString& jid) {
    // The first slash ends the bare part. A resource may itself hold '/' or '@', so node and
    // domain cut it off before looking for '@'.
    const qsizetype slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? jid : jid.left(slash);
}

QString XmppAddress::node(const QString& jid) {
    const QString b = bare(jid);
    const qsizetype at = b.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : b.left(at);
}

QString XmppAddress::domain(const QString& jid) {
    const QString b = bare(jid);
    const qsizetype at = b.indexOf(QLatin1Char('@'));
    return at < 0 ? b : b.mid(at + 1);
}

QString XmppAddress::resource(const QString& jid) {
    const qsizetype slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : jid.mid(slash + 1);
}
