#pragma once

#include "chat/JK_MessageModel.h"

#include <QCache>
#include <QSizeF>
#include <QString>

// Sizes messages for the chat's width. A picture bubble is 150 wide and as high as the picture's
// stated proportions make it, kept between 40 and 300 whatever a message states. Text bubbles are
// measured once per text and width: the list sizes every message again on each history load and
// each width change, and a long text with many emoji costs much more to lay out than to look up.
class JK_MessageSizer {
public:
    static constexpr double kPictureWidth = 150;
    static constexpr double kMinPictureHeight = 40;
    static constexpr double kMaxPictureHeight = 300;
    // Measurements kept: every message the list holds, at two widths.
    static constexpr int kMaxMeasurements = 1000;

    JK_MessageSizer();

    // Sets the model's cell width, bubble width and bubble height for the chat width.
    void size(JK_MessageModel& model, double width);
    // The bubble of a picture of the stated size; a square one when the size is unusable.
    static QSizeF pictureBubble(qint32 picWidth, qint32 picHeight);
    // How many texts were laid out to be measured (the others came from the cache).
    int layoutCount() const { return m_layouts; }

private:
    struct Key {
        qreal wrapWidth = 0;
        QString text;
        bool operator==(const Key& other) const { return wrapWidth == other.wrapWidth && text == other.text; }
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.wrapWidth, key.text); }

    QSizeF measure(const QString& text, qreal wrapWidth);

    QCache<Key, QSizeF> m_measured;
    int m_layouts = 0;
};
