#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <optional>

// Where the live window puts its areas: pure functions of the sizes involved. The window is laid
// out for a base of 1280 x 720: a 25-point top bar over a background of 1280 x 695 whose proportion
// stays the same at every window size. Frames are in the coordinates of the view named with each
// function; screen frames are top-down (y grows downwards) unless a name says otherwise.
class LiveLayoutGeometry {
public:
    static constexpr double kBaseWidth = 1280;
    static constexpr double kBaseHeight = 720;
    static constexpr double kTopBarHeight = 25;
    // A content wider than this ratio is fitted to its height, else to its width.
    static constexpr double kWideRatio = 1.77;
    static constexpr double kShareSelfWidth = 1260;
    static constexpr double kShareStripHeight = 145;

    // The smallest window at which the class still fits: the board's open tool bar in the board of
    // every layout (layouts 3 and 4 give the board the least height for a width), and with it the
    // floating chat under the top bar and the top bar's captions and buttons side by side.
    static QSize minimumWindow();

    // The window's layout type for a layout value: 1 and 5 are 1, 2 and 3 themselves, every other
    // value 4.
    static int windowType(qint64 layoutValue);

    // The areas of one layout, in the background's coordinates. In layouts 1 and 5 the board keeps
    // where it was (hidden), so `board` is empty there.
    struct Areas {
        int type = 4;
        QRectF stage;
        std::optional<QRectF> board;
        bool boardShown = false;
    };
    static Areas areas(qint64 layoutValue, const QSizeF& background, qint64 pricePlanType);

    // The re-fit of the background into the window's content after a resize, with the top bar's
    // insets (left, right, top) that keep bar and background one block.
    struct Fit {
        QRectF background;
        bool isWidthMax = false;
        double navLeft = 0;
        double navRight = 0;
        double navTop = 0;
    };
    static Fit fit(const QSizeF& content, bool isShareSelf);

    // The window frame during the own screen share: a 1260 x 145 strip at the top of the screen.
    static QRectF shareStripFrame(const QRectF& screen);
    // The drawing overlay over the shared region of a W x H screen, with the origin at the bottom
    // left (as the capture region is computed), and the same frame top-down.
    static QRectF overlayFrameBottomUp(const QSizeF& screen);
    static QRectF overlayFrame(const QRectF& screen);

    // The top-left corner of the settings window (its size given): its right edge on the
    // background's right edge, its bottom edge 530 below the live window's top edge.
    static QPointF settingsWindowOrigin(const QRectF& liveFrame, double windowWidth, bool isWidthMax,
                                        double backgroundX, const QSizeF& settingsSize);
    // A 300 x 150 dialog centred over the live window.
    static QPointF dialogOrigin(const QRectF& liveFrame, double windowWidth, double windowHeight);
};
