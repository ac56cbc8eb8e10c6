/*
 * Checks the arithmetic that places a live class's stage, board, bar, share strip and dialogs
 * against frames written out by hand. Sizes go in as plain numbers and frames come back, so no
 * window is opened and the tests share no state. Table tests come in pairs: the _data slot adds
 * the rows, Qt Test runs its partner once per row, and QFETCH reads a column by name and type.
 * Frames are compared through COMPARE_FRAME, which tolerates rounded expectations.
 */
#include "classroom/LiveLayoutGeometry.h"

#include <QtTest>

using Geometry = LiveLayoutGeometry;

namespace {

// Frames compared to a tenth of a point.
bool near(const QRectF& a, const QRectF& b) {
    // The tables hold rounded frames: a layout 2 board is 695 * 1.3381 = 929.98 wide but written
    // as 930, so an exact comparison would fail. A NaN in either frame makes the result false.
    return qAbs(a.x() - b.x()) < 0.1 && qAbs(a.y() - b.y()) < 0.1 && qAbs(a.width() - b.width()) < 0.1 &&
           qAbs(a.height() - b.height()) < 0.1;
}

QByteArray text(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toUtf8();
}

} // namespace

// A macro and not a function, because QVERIFY2 returns from the function it stands in; wrapped in
// a helper it would leave only the helper and the test would run on. Both arguments are written
// out twice, so they must have no side effects.
#define COMPARE_FRAME(actual, expected)                                                                      \
    QVERIFY2(near((actual), (expected)), text(actual) + " != " + text(expected))

class TestLiveGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowTypes_data();
    void windowTypes();
    void layoutsAtTheBaseSize_data();
    void layoutsAtTheBaseSize();
    void layoutsFollowTheBackground();
    void refit_data();
    void refit();
    void shareStripAndOverlay_data();
    void shareStripAndOverlay();
    void settingsAndDialogPlaces();
};

// 1 and 5 share type 1, 2 and 3 keep their own, and the other values tried, 0 and a negative one
// included, fall to 4.
void TestLiveGeometry::windowTypes_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("type");
    QTest::newRow("1") << qint64(1) << 1;
    QTest::newRow("5 looks like 1") << qint64(5) << 1;
    QTest::newRow("2") << qint64(2) << 2;
    QTest::newRow("3") << qint64(3) << 3;
    QTest::newRow("4") << qint64(4) << 4;
    QTest::newRow("0") << qint64(0) << 4;
    QTest::newRow("6") << qint64(6) << 4;
    QTest::newRow("-1") << qint64(-1) << 4;
}

void TestLiveGeometry::windowTypes() {
    QFETCH(qint64, value);
    QFETCH(int, type);
    QCOMPARE(Geometry::windowType(value), type);
}

void TestLiveGeometry::layoutsAtTheBaseSize_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("pricePlan");
    QTest::addColumn<QRectF>("stage");
    QTest::addColumn<QRectF>("board"); // null: the board stays where it was
    QTest::newRow("1") << qint64(1) << qint64(0) << QRectF(0, 0, 1280, 695) << QRectF();
    QTest::newRow("5") << qint64(5) << qint64(0) << QRectF(0, 0, 1280, 695) << QRectF();
    QTest::newRow("2") << qint64(2) << qint64(0) << QRectF(930, 0, 350, 695) << QRectF(0, 0, 930, 695);
    // A price plan of 1 widens the board from 930 to 1025, and the stage takes what is left: 1280
    // - 1025 = 255.
    QTest::newRow("2, two tiles") << qint64(2) << qint64(1) << QRectF(1025, 0, 255, 695)
                                  << QRectF(0, 0, 1025, 695);
    QTest::newRow("3") << qint64(3) << qint64(1) << QRectF(0, 0, 1280, 119) << QRectF(0, 119, 1280, 576);
    // Layout 4: the board's top lies 76 above the stage's bottom.
    QTest::newRow("4") << qint64(4) << qint64(0) << QRectF(0, 0, 1280, 196) << QRectF(0, 120, 960, 575);
    QTest::newRow("0 is 4") << qint64(0) << qint64(1) << QRectF(0, 0, 1280, 196) << QRectF(0, 120, 960, 575);
    QTest::newRow("6 is 4") << qint64(6) << qint64(0) << QRectF(0, 0, 1280, 196) << QRectF(0, 120, 960, 575);
}

void TestLiveGeometry::layoutsAtTheBaseSize() {
    QFETCH(qint64, value);
    QFETCH(qint64, pricePlan);
    QFETCH(QRectF, stage);
    QFETCH(QRectF, board);
    const Geometry::Areas a = Geometry::areas(value, QSizeF(1280, 695), pricePlan);
    COMPARE_FRAME(a.stage, stage);
    // A null expected board means that areas() must return no frame for it and must also say that
    // it is not shown.
    QCOMPARE(a.board.has_value(), !board.isNull());
    QCOMPARE(a.boardShown, !board.isNull());
    if (a.board) {
        COMPARE_FRAME(*a.board, board);
    }
}

void TestLiveGeometry::layoutsFollowTheBackground() {
    // A maximised 1920 x 1080 window: the background is 1920 x 1042.5 (the 1280 : 695 block).
    const QSizeF bg(1920, 1042.5);
    const Geometry::Areas two = Geometry::areas(2, bg, 0);
    COMPARE_FRAME(*two.board, QRectF(0, 0, 1042.5 * 1.3381, 1042.5));
    // QRectF's right() is x plus width, without the minus one of QRect, so touching the edge means
    // 1920. The board takes 1394.97 and leaves the stage about 525.
    QCOMPARE(two.stage.right(), 1920.0);
    const Geometry::Areas four = Geometry::areas(4, bg, 0);
    QVERIFY(qAbs(four.stage.height() - 1042.5 * 0.282) < 0.01);
    QCOMPARE(four.board->bottom(), 1042.5);
}

// In a wide window the height decides: 1000 - 25 = 975, 975 * 1280 / 695 = 1795.7, and the rest
// gives two side margins of 62.2. In a narrow one the width decides: 1440 * 695 / 1280 = 781.9,
// and the spare 93.1 is split above and below.
void TestLiveGeometry::refit_data() {
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<bool>("shareSelf");
    QTest::addColumn<QRectF>("background");
    QTest::addColumn<bool>("widthMax");
    QTest::addColumn<double>("navLeft");
    QTest::addColumn<double>("navTop");
    // 1280 x 720 (ratio 1.7778) counts as wide.
    QTest::newRow("base") << QSizeF(1280, 720) << false << QRectF(0, 25, 1280, 695) << false << 0.0 << 0.0;
    QTest::newRow("wide") << QSizeF(1920, 1000) << false << QRectF(62.17, 25, 1795.66, 975) << false << 62.17
                          << 0.0;
    // Exactly 1.77 counts as narrow.
    QTest::newRow("ratio 1.77") << QSizeF(1770, 1000) << false << QRectF(0, 31.97, 1770, 961.06) << true
                                << 0.0 << 6.97;
    // 1440 x 900: 71.6 above the background, 46.6 below it; the bar sits right above it.
    QTest::newRow("narrow") << QSizeF(1440, 900) << false << QRectF(0, 71.6, 1440, 781.9) << true << 0.0
                            << 46.6;
    // An own share keeps the bar at the top and gives the background a width of 1260 and all the
    // height below the bar: 145 - 25 = 120.
    QTest::newRow("own share, wide") << QSizeF(1260, 145) << true << QRectF(0, 25, 1260, 120) << false << 0.0
                                     << 0.0;
    QTest::newRow("own share, narrow")
        << QSizeF(1440, 900) << true << QRectF(90, 25, 1260, 875) << true << 90.0 << 0.0;
}

void TestLiveGeometry::refit() {
    QFETCH(QSizeF, content);
    QFETCH(bool, shareSelf);
    QFETCH(QRectF, background);
    QFETCH(bool, widthMax);
    QFETCH(double, navLeft);
    QFETCH(double, navTop);
    const Geometry::Fit f = Geometry::fit(content, shareSelf);
    COMPARE_FRAME(f.background, background);
    QCOMPARE(f.isWidthMax, widthMax);
    // An absolute difference, because the expected margin is often 0, and QCOMPARE's relative
    // comparison would then accept nothing but an exact 0.
    QVERIFY(qAbs(f.navLeft - navLeft) < 0.1);
    QCOMPARE(f.navRight, f.navLeft);
    QVERIFY2(qAbs(f.navTop - navTop) < 0.1, QByteArray::number(f.navTop));
    // Bar and background are one block.
    if (!shareSelf) {
        QVERIFY(qAbs(f.navTop + 25 - f.background.y()) < 0.1);
    }
}

// The bottom-up frame measures y from the screen's lower edge and the other one from the top: 900
// - 56.5 - 809 = 34.5.
void TestLiveGeometry::shareStripAndOverlay_data() {
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QRectF>("overlayBottomUp");
    QTest::addColumn<QRectF>("overlay");
    QTest::newRow("1920 x 1080") << QSizeF(1920, 1080) << QRectF(22.2, 25, 1875.6, 1055)
                                 << QRectF(22.2, 0, 1875.6, 1055);
    QTest::newRow("1440 x 900") << QSizeF(1440, 900) << QRectF(0, 56.5, 1440, 809)
                                << QRectF(0, 34.5, 1440, 809);
}

void TestLiveGeometry::shareStripAndOverlay() {
    QFETCH(QSizeF, screen);
    QFETCH(QRectF, overlayBottomUp);
    QFETCH(QRectF, overlay);
    COMPARE_FRAME(Geometry::overlayFrameBottomUp(screen), overlayBottomUp);
    COMPARE_FRAME(Geometry::overlayFrame(QRectF(QPointF(0, 0), screen)), overlay);
    COMPARE_FRAME(Geometry::overlayFrame(QRectF(QPointF(100, 50), screen)), overlay.translated(100, 50));
    COMPARE_FRAME(Geometry::shareStripFrame(QRectF(QPointF(0, 0), screen)),
                  QRectF((screen.width() - 1260) / 2, 0, 1260, 145));
}

void TestLiveGeometry::settingsAndDialogPlaces() {
    // Settings: a 390 x 480 window lies 390 left of the background's right edge, its top 50 below the
    // live window's top; a 440 x 440 one keeps its right edge there too, its top 90 below.
    const QRectF live(100, 200, 1280, 720);
    QCOMPARE(Geometry::settingsWindowOrigin(live, 1280, true, 0, QSizeF(390, 480)), QPointF(990, 250));
    // With the flag false the margin of 40 is taken off as well: 100 + 1280 - 40 - 390 = 950.
    QCOMPARE(Geometry::settingsWindowOrigin(live, 1280, false, 40, QSizeF(390, 480)), QPointF(950, 250));
    QCOMPARE(Geometry::settingsWindowOrigin(live, 1280, false, 40, QSizeF(440, 440)), QPointF(900, 290));
    // This centres a 300 x 150 dialog: 100 + (1280 - 300) / 2 = 590 and 200 + (720 - 150) / 2 =
    // 485.
    QCOMPARE(Geometry::dialogOrigin(live, 1280, 720), QPointF(590, 485));
}

// No GUI application is needed, since the tests handle only value types such as QRectF.
QTEST_GUILESS_MAIN(TestLiveGeometry)
#include "tst_livegeometry.moc"
