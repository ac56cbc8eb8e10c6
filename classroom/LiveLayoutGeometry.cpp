#include "classroom/LiveLayoutGeometry.h"

#include "whiteboard/JK_BoardLayout.h"

#include <QtMath>

namespace {

constexpr double kBoardRatioLayout2 = 1.3381;
constexpr double kBoardRatioLayout2TwoTiles = 1.4748;
constexpr double kBoardRatioLayout3 = 0.45;
constexpr double kStageShareLayout4 = 0.282;
constexpr double kBoardRatioLayout4 = 0.599;
constexpr double kWidthPerHeight = 1.8417;
constexpr double kHeightPerWidth = 0.54297;
constexpr double kNarrowCentreOffset = 12.5;

} // namespace

int LiveLayoutGeometry::windowType(qint64 layoutValue) {
    switch (layoutValue) {
    case 1:
    case 5:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 4;
    }
}

LiveLayoutGeometry::Areas LiveLayoutGeometry::areas(qint64 layoutValue, const QSizeF& background,
                                                    qint64 pricePlanType) {
    const double w = background.width();
    const double h = background.height();
    Areas a;
    a.type = windowType(layoutValue);
    switch (a.type) {
    case 1:
        a.stage = QRectF(0, 0, w, h);
        a.boardShown = false;
        break;
    case 2: {
        const double ratio = pricePlanType == 1 ? kBoardRatioLayout2TwoTiles : kBoardRatioLayout2;
        const QRectF board(0, 0, h * ratio, h);
        a.board = board;
        a.boardShown = true;
        a.stage = QRectF(board.right(), 0, w - board.right(), h);
        break;
    }
    case 3: {
        const double boardHeight = w * kBoardRatioLayout3;
        const QRectF board(0, h - boardHeight, w, boardHeight);
        a.board = board;
        a.boardShown = true;
        a.stage = QRectF(0, 0, w, board.top());
        break;
    }
    default: {
        a.stage = QRectF(0, 0, w, h * kStageShareLayout4);
        // The board's right edge lies a quarter of the stage's width left of the background's.
        const double boardWidth = w - a.stage.width() / 4;
        const double boardHeight = boardWidth * kBoardRatioLayout4;
        a.board = QRectF(0, h - boardHeight, boardWidth, boardHeight);
        a.boardShown = true;
        break;
    }
    }
    return a;
}

QSize LiveLayoutGeometry::minimumWindow() {
    // The board's height per background width in the layouts that give it the least: 3 (the board
    // across the bottom) and 4 (the board three quarters of the stage's width, which is the
    // background's).
    const double boardHeightPerWidth = qMin(kBoardRatioLayout3, (1 - 1.0 / 4) * kBoardRatioLayout4);
    const double width = JK_BoardLayout::kToolBarHeight / boardHeightPerWidth;
    // The background at that width, with the top bar above it.
    const double height = width * kHeightPerWidth + kTopBarHeight;
    return QSize(qCeil(width), qCeil(height));
}

LiveLayoutGeometry::Fit LiveLayoutGeometry::fit(const QSizeF& content, bool isShareSelf) {
    const double w = content.width();
    const double h = content.height();
    Fit f;
    const bool wide = h > 0 && w / h > kWideRatio;
    if (wide || isShareSelf) {
        const double height = h - kTopBarHeight;
        const double width = isShareSelf ? kShareSelfWidth : height * kWidthPerHeight;
        f.background = QRectF((w - width) / 2, kTopBarHeight, width, height);
        f.navLeft = f.background.x();
        f.navRight = f.background.x();
        f.navTop = 0;
        // A narrow window keeps its "fitted to the width" state while the own share fills it.
        f.isWidthMax = !wide;
        return f;
    }
    const double height = w * kHeightPerWidth;
    const double top = h / 2 + kNarrowCentreOffset - height / 2;
    f.background = QRectF(0, top, w, height);
    f.navLeft = 0;
    f.navRight = 0;
    // The bar sits right above the background: its inset is the margin below the background.
    f.navTop = h - f.background.bottom();
    f.isWidthMax = true;
    return f;
}

QRectF LiveLayoutGeometry::shareStripFrame(const QRectF& screen) {
    return QRectF(screen.x() + (screen.width() - kShareSelfWidth) / 2, screen.y(), kShareSelfWidth,
                  kShareStripHeight);
}

QRectF LiveLayoutGeometry::overlayFrameBottomUp(const QSizeF& screen) {
    const double w = screen.width();
    const double h = screen.height();
    const double below = h - kTopBarHeight;
    if (below > 0 && w / below > kWideRatio) {
        const double width = below * 16 / 9;
        return QRectF((w - width) / 2, kTopBarHeight, width, below);
    }
    const double height = 9 * w / 16;
    return QRectF(0, (below - height) / 2 + 24, w, height - 1);
}

QRectF LiveLayoutGeometry::overlayFrame(const QRectF& screen) {
    const QRectF b = overlayFrameBottomUp(screen.size());
    return QRectF(screen.x() + b.x(), screen.y() + screen.height() - b.y() - b.height(), b.width(),
                  b.height());
}

QPointF LiveLayoutGeometry::settingsWindowOrigin(const QRectF& liveFrame, double windowWidth, bool isWidthMax,
                                                 double backgroundX, const QSizeF& settingsSize) {
    double x = liveFrame.x() + windowWidth - settingsSize.width();
    if (!isWidthMax) {
        x -= backgroundX;
    }
    // The settings window's bottom edge lies 530 below the live window's top edge.
    return QPointF(x, liveFrame.y() + 530 - settingsSize.height());
}

QPointF LiveLayoutGeometry::dialogOrigin(const QRectF& liveFrame, double windowWidth, double windowHeight) {
    return QPointF(liveFrame.x() + (windowWidth - 300) / 2, liveFrame.y() + (windowHeight - 150) / 2);
}
