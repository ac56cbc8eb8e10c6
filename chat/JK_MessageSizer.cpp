#include "chat/JK_MessageSizer.h"

#include "chat/JK_EmojiList.h"
#include "chat/JK_EmojiText.h"

#include <cmath>

JK_MessageSizer::JK_MessageSizer() {
    m_measured.setMaxCost(kMaxMeasurements);
}

void JK_MessageSizer::size(JK_MessageModel& model, double width) {
    model.cellWidth = width;
    if (model.elementType == JK_MessageModel::kText) {
        const QSizeF size = measure(model.text, width - 120);
        model.bubbleHeight = size.height();
        model.bubbleWidth = size.width() + 15;
        return;
    }
    const QSizeF bubble = pictureBubble(model.picWidth, model.picHeight);
    model.bubbleWidth = bubble.width();
    model.bubbleHeight = bubble.height();
}

QSizeF JK_MessageSizer::pictureBubble(qint32 picWidth, qint32 picHeight) {
    const float ratio = picHeight > 0 ? float(picWidth) / float(picHeight) : 0.0f;
    // A picture without a usable size gets a square bubble instead of a division by zero.
    if (!std::isfinite(ratio) || ratio <= 0) {
        return QSizeF(kPictureWidth, kPictureWidth);
    }
    // A stated size of 150 x 20000 would otherwise make a bubble (and a row) 20000 high.
    return QSizeF(kPictureWidth, std::clamp(kPictureWidth / ratio, kMinPictureHeight, kMaxPictureHeight));
}

QSizeF JK_MessageSizer::measure(const QString& text, qreal wrapWidth) {
    const Key key{wrapWidth, text};
    if (const QSizeF* known = m_measured.object(key)) {
        return *known;
    }
    ++m_layouts;
    const bool emoji = JK_EmojiText::takesEmojiPath(text);
    const QSizeF size = JK_EmojiText::measure(text, wrapWidth, emoji, JK_EmojiList::shared());
    m_measured.insert(key, new QSizeF(size));
    return size;
}
