#pragma once

#include <QPixmap>
#include <QRectF>
#include <QVariantMap>

class QPainter;

// Draws the chat's emoji pictures from the drawing keys of their entries in the emoji list:
// "shape" ("face", "heart", "brokenHeart", "star", "sun", "moon", "flower", "gift", "cake",
// "trophy", "label", "bolt", "balloon", "note"), "color", and for faces "eyes", "mouth" and
// "extra", for labels "label".
class JK_EmojiPainter {
public:
    // Whether the entry describes a picture this painter can draw.
    static bool canDraw(const QVariantMap& entry);
    // Draws the picture into the square `rect`; nothing for an entry it cannot draw.
    static void paint(QPainter& painter, const QRectF& rect, const QVariantMap& entry);
    // The picture at `side` × `side` logical pixels, with `raise` transparent pixels below it, for
    // the device pixel ratio; a null pixmap for an entry it cannot draw.
    static QPixmap picture(const QVariantMap& entry, int side, int raise, qreal devicePixelRatio);
};
