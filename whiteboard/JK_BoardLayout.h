#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>

// Where the class board's parts stand inside the board view, for the board layouts 2, 3 and 4 with
// and without the teacher's drawing permission, and the zoom steps of the page and zoom bar.
// Pure functions of the sizes.
class JK_BoardLayout {
public:
    static constexpr int kToolBarWidth = 40;
    static constexpr int kToolBarHeight = 540;
    static constexpr int kPageBarWidth = 350;
    static constexpr int kPageBarHeight = 30;
    static constexpr int kZoomStep = 50;
    static constexpr int kMinZoom = 100; // what the board accepts
    static constexpr int kMaxZoom = 600;

    // The render view's frame; none for a layout type other than 2, 3 and 4.
    static std::optional<QRectF> renderView(qint64 type, bool drawEnable, QSizeF board);
    // Open: left 5, centred vertically, 40 x 540; folded: only its 40 x 40 button, at the same top.
    static QRectF toolBar(bool open, QSizeF board);
    // Centred horizontally, 2 above the bottom, 350 x 30.
    static QRectF pageBar(QSizeF board);
    // The scale a zoom click asks for, from the board's present one, within what the board accepts.
    static int zoomedIn(int scale);
    static int zoomedOut(int scale);
};
