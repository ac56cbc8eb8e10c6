#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <memory>

class QTextDocument;

// The text of a message bubble: plain text, or text with emoji pictures in it (JK_EmojiText), in
// the message font and the text colour, wrapped at the wrap width.
class JK_EmojiLabel : public QWidget {
    Q_OBJECT
public:
    explicit JK_EmojiLabel(QWidget* parent = nullptr);
    ~JK_EmojiLabel() override;

    void setPlainText(const QString& text, qreal wrapWidth);
    // The text with the tokens that name a picture drawn as pictures.
    void setEmojiText(const QString& text, qreal wrapWidth);
    void setTextColor(const QColor& color);

    QString text() const { return m_text; }
    // What is drawn as text (pictures left out), and the tokens drawn as pictures, in order.
    QString shownText() const;
    QStringList pictureTokens() const { return m_pictureTokens; }
    // The width of the widest line and the height of the laid-out text.
    QSizeF contentSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setDocument(std::unique_ptr<QTextDocument> doc, const QString& text);

    std::unique_ptr<QTextDocument> m_doc;
    QString m_text;
    QStringList m_pictureTokens;
    QColor m_color = QColor(0x33, 0x33, 0x33);
};
