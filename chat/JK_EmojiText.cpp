#include "chat/JK_EmojiText.h"

#include "chat/JK_EmojiList.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QGuiApplication>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextOption>
#include <QUrl>
#include <cmath>

const QRegularExpression& JK_EmojiText::tokenPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\[[a-zA-Z0-9\\/\\x{4e00}-\\x{9fa5}]+\\]"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QList<JK_EmojiText::Token> JK_EmojiText::tokens(const QString& text) {
    QList<Token> found;
    if (!tokenPattern().isValid()) {
        qWarning() << "emoji token pattern:" << tokenPattern().errorString(); // the text keeps its tokens
        return found;
    }
    QRegularExpressionMatchIterator it = tokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        found.append({int(match.capturedStart()), int(match.capturedLength()), match.captured()});
    }
    return found;
}

bool JK_EmojiText::takesEmojiPath(const QString& text) {
    return text.contains(QLatin1Char('[')) && text.contains(QLatin1Char(']'));
}

QFont JK_EmojiText::messageFont() {
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

std::unique_ptr<QTextDocument> JK_EmojiText::document(const QString& text, qreal wrapWidth, bool emoji,
                                                      const JK_EmojiList& list) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(messageFont());
    doc->setUndoRedoEnabled(false);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setTextWidth(wrapWidth > 0 ? wrapWidth : -1);

    QTextCursor cursor(doc.get());
    int done = 0;
    if (emoji) {
        const qreal ratio = qMax<qreal>(2, qGuiApp ? qGuiApp->devicePixelRatio() : 1);
        // Each picture goes into the document once, however often the text uses it.
        QHash<int, bool> registered; // entry -> whether it has a picture
        int pictures = 0;
        for (const Token& token : tokens(text)) {
            if (pictures == kMaxPictures) {
                break; // the remaining tokens stay as typed
            }
            const int index = list.indexOf(token.text);
            if (index < 0) {
                continue; // no entry of that name: the token stays as typed
            }
            const QString name = QStringLiteral("emoji:%1").arg(index);
            auto known = registered.constFind(index);
            if (known == registered.cend()) {
                const QPixmap picture = list.imageNamed(token.text, kEmojiSide, kEmojiRaise, ratio);
                if (!picture.isNull()) {
                    doc->addResource(QTextDocument::ImageResource, QUrl(name), picture);
                }
                known = registered.insert(index, !picture.isNull());
            }
            if (!known.value()) {
                continue; // an entry without a picture: the token stays as typed
            }
            cursor.insertText(text.mid(done, token.start - done));
            QTextImageFormat image;
            image.setName(name);
            image.setWidth(kEmojiSide);
            image.setHeight(kEmojiSide + kEmojiRaise);
            image.setToolTip(token.text);
            cursor.insertImage(image);
            done = token.start + token.length;
            ++pictures;
        }
    }
    cursor.insertText(text.mid(done));
    return doc;
}

QSizeF JK_EmojiText::measure(const QTextDocument& doc) {
    // idealWidth is the widest line; the height is what the lines take.
    return QSizeF(std::ceil(doc.idealWidth()), std::ceil(doc.size().height()));
}

QSizeF JK_EmojiText::measure(const QString& text, qreal wrapWidth, bool emoji, const JK_EmojiList& list) {
    return measure(*document(text, wrapWidth, emoji, list));
}
