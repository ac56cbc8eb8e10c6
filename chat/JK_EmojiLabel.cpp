/*
 * Draws a message from a laid-out text document that is replaced as a whole whenever the text is
 * set. Both public setters have JK_EmojiText build the document and differ only in whether tokens
 * become pictures; setDocument then takes it over and collects the picture tokens.
 */
#include "chat/JK_EmojiLabel.h"

#include "chat/JK_EmojiList.h"
#include "chat/JK_EmojiText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

JK_EmojiLabel::JK_EmojiLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Gives the label an empty document from the start, because painting and measuring use m_doc
    // without a null check.
    setPlainText(QString(), -1);
}

JK_EmojiLabel::~JK_EmojiLabel() = default;

void JK_EmojiLabel::setPlainText(const QString& text, qreal wrapWidth) {
    setDocument(JK_EmojiText::document(text, wrapWidth, false, JK_EmojiList::shared()), text);
}

void JK_EmojiLabel::setEmojiText(const QString& text, qreal wrapWidth) {
    setDocument(JK_EmojiText::document(text, wrapWidth, true, JK_EmojiList::shared()), text);
}

void JK_EmojiLabel::setDocument(std::unique_ptr<QTextDocument> doc, const QString& text) {
    m_doc = std::move(doc);
    m_text = text;
    m_pictureTokens.clear();
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                // One fragment may hold several pictures side by side.
                for (int i = 0; i < fragment.length(); ++i) {
                    // Neighbouring pictures of equal format share a fragment with one character
                    // for each, so a length of 3 adds the token three times. The token is read
                    // from the image's tooltip.
                    m_pictureTokens.append(fragment.charFormat().toImageFormat().toolTip());
                }
            }
        }
    }
    setAccessibleName(text);
    update();
}

void JK_EmojiLabel::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

QString JK_EmojiLabel::shownText() const {
    QString shown = m_doc->toPlainText();
    // Each picture stands in the plain text as one object replacement character.
    shown.remove(QChar::ObjectReplacementCharacter);
    return shown;
}

QSizeF JK_EmojiLabel::contentSize() const {
    return JK_EmojiText::measure(*m_doc);
}

void JK_EmojiLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QAbstractTextDocumentLayout::PaintContext context;
    // The colour is given at drawing time and is not part of the document, so setTextColor needs a
    // repaint but no new layout.
    context.palette.setColor(QPalette::Text, m_color);
    context.clip = QRectF(rect());
    m_doc->documentLayout()->draw(&p, context);
}
