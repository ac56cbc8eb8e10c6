/*
 * Turns plist XML into nested QVariants by recursive descent over one QXmlStreamReader. parse
 * checks the outer element and hands its first child to readValue, which reads simple values
 * itself and passes containers to readDict and readArrayValue, which call it again for their
 * entries. A successful read leaves the stream on the value's own end element; nextChild relies on
 * this to tell a further sibling from the end of the parent. A failure at any depth makes parse
 * return an invalid QVariant, not a partial tree.
 */
#include "chat/JK_PlistReader.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 32;

// Declared ahead because the container readers and readValue call each other.
bool readValue(QXmlStreamReader& xml, QVariant& out, int depth);

// Moves to the next start element inside the current one; false at its end.
bool nextChild(QXmlStreamReader& xml) {
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            return true;
        }
        if (token == QXmlStreamReader::EndElement) {
            return false;
        }
        if (token == QXmlStreamReader::Characters && !xml.isWhitespace()) {
            xml.raiseError(QStringLiteral("text outside a value"));
            return false;
        }
    }
    // Reached when the XML is broken or cut off. The result looks like a normal end, so callers
    // must also check hasError.
    return false;
}

bool readDict(QXmlStreamReader& xml, QVariant& out, int depth) {
    QVariantMap map;
    while (nextChild(xml)) {
        if (xml.name() != QLatin1String("key")) {
            xml.raiseError(QStringLiteral("a dictionary entry without a key"));
            return false;
        }
        const QString key = xml.readElementText();
        if (!nextChild(xml)) {
            xml.raiseError(QStringLiteral("a key without a value"));
            return false;
        }
        QVariant value;
        if (!readValue(xml, value, depth + 1)) {
            return false;
        }
        // A repeated key keeps its last value.
        map.insert(key, value);
    }
    out = map;
    return !xml.hasError();
}

bool readArrayValue(QXmlStreamReader& xml, QVariant& out, int depth) {
    QVariantList list;
    while (nextChild(xml)) {
        QVariant value;
        if (!readValue(xml, value, depth + 1)) {
            return false;
        }
        list.append(value);
    }
    out = list;
    return !xml.hasError();
}

// Reads the value whose start element the reader is on, up to and including its end element.
bool readValue(QXmlStreamReader& xml, QVariant& out, int depth) {
    // Bounds the recursion and so the stack use. The root value has depth 0, so depth 32 is still
    // read and 33 fails.
    if (depth > kMaxDepth) {
        xml.raiseError(QStringLiteral("nested too deeply"));
        return false;
    }
    const QStringView name = xml.name();
    if (name == QLatin1String("dict")) {
        return readDict(xml, out, depth);
    }
    if (name == QLatin1String("array")) {
        return readArrayValue(xml, out, depth);
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        // Moves to the end element, as the caller's next nextChild needs; the text itself is
        // ignored.
        xml.readElementText();
        out = value;
        return !xml.hasError();
    }
    if (name == QLatin1String("string")) {
        out = xml.readElementText();
        return !xml.hasError();
    }
    if (name == QLatin1String("integer")) {
        bool ok = false;
        out = xml.readElementText().trimmed().toLongLong(&ok);
        // Empty text, "12a" or a number beyond 64 bits clears ok and fails the whole parse.
        return ok && !xml.hasError();
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        out = xml.readElementText().trimmed().toDouble(&ok);
        return ok && !xml.hasError();
    }
    // Plist date and data elements end here too, and reject the whole document.
    xml.raiseError(QStringLiteral("unsupported element"));
    return false;
}

} // namespace

QVariant JK_PlistReader::parse(const QByteArray& text) {
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !nextChild(xml)) {
        return QVariant();
    }
    QVariant root;
    if (!readValue(xml, root, 0)) {
        return QVariant();
    }
    // Nothing but the end of the plist may follow the root value.
    if (nextChild(xml) || xml.hasError()) {
        return QVariant();
    }
    return root;
}

QVariantList JK_PlistReader::readArray(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QVariantList();
    }
    const QVariant root = parse(file.readAll());
    // A failed parse has no list type, so callers get the same empty list as for an empty array.
    return root.typeId() == QMetaType::QVariantList ? root.toList() : QVariantList();
}
