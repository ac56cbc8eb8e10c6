#pragma once

#include <QFont>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <memory>

class QTextDocument;
class JK_EmojiList;

// Message text as the chat shows it: bold 12-pixel text wrapped at a given width, in which emoji
// tokens ("[" + letters, digits, "/" or CJK ideographs + "]") that name a picture of the emoji list
// are drawn as 17 × 17 pictures standing 5 pixels above the baseline. A token that names no picture
// stays text.
class JK_EmojiText {
public:
    struct Token {
        int start = 0;
        int length = 0;
        QString text;
    };

    static constexpr int kEmojiSide = 17;
    static constexpr int kEmojiRaise = 5;
    // The most tokens of one message drawn as pictures; those after them stay as typed, so that
    // what a message costs to lay out stays bounded (a message may hold some 1,500 tokens).
    static constexpr int kMaxPictures = 100;

    static const QRegularExpression& tokenPattern();
    // Every token of the text, in order.
    static QList<Token> tokens(const QString& text);
    // Whether a text goes through the emoji pass: it holds both a "[" and a "]", anywhere.
    static bool takesEmojiPath(const QString& text);
    static QFont messageFont();

    // The text laid out for the wrap width (no wrapping when it is not positive); with `emoji`, the
    // tokens of `list` that have a picture are pictures, up to kMaxPictures of them.
    static std::unique_ptr<QTextDocument> document(const QString& text, qreal wrapWidth, bool emoji,
                                                   const JK_EmojiList& list);
    // The width of its widest line and its height.
    static QSizeF measure(const QString& text, qreal wrapWidth, bool emoji, const JK_EmojiList& list);
    static QSizeF measure(const QTextDocument& document);
};
