// The stage's geometry as pure functions: the five layouts and their two-tile variants at the sizes
// the class uses, the reward cup's path, and the region of the own screen share.
#include "stage/JK_CupAnimationView.h"
#include "stage/JK_StageLayout.h"
#include "stage/JK_StageScreenShare.h"

#include <QtTest>

using Frames = JK_StageLayout::Frames;
// Makes Input storable in a QVariant, which the test table needs for addColumn and QFETCH. It has
// to stand at global scope and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(JK_StageLayout::Input)

namespace {

// "x y w h" per tile, "-" for a parked tile.
QStringList describe(const Frames& frames) {
    // Rounding to two decimals lets a table row be compared as plain text. The list keeps one
    // entry per tile in tile order, so a row also fixes how many tiles there are and which of them
    // are parked.
    QStringList out;
    for (const auto& frame : frames) {
        out.append(frame ? QStringLiteral("%1 %2 %3 %4")
                               .arg(frame->x(), 0, 'f', 2)
                               .arg(frame->y(), 0, 'f', 2)
                               .arg(frame->width(), 0, 'f', 2)
                               .arg(frame->height(), 0, 'f', 2)
                         : QStringLiteral("-"));
    }
    return out;
}

// Leaves the main speaker fields at the defaults of Input; rows that need another speaker set them
// afterwards. The teacher counts as present unless a row says otherwise.
JK_StageLayout::Input input(QSizeF size, qint64 type, int members, qint64 plan = 0) {
    JK_StageLayout::Input in;
    in.size = size;
    in.type = type;
    in.members = members;
    in.pricePlanType = plan;
    in.teacherInRoom = true;
    return in;
}

} // namespace

class TestStageLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layouts_data();
    void layouts();
    void everyTileStaysOnTheStage_data();
    void everyTileStaysOnTheStage();
    void cupPath_data();
    void cupPath();
    void shareRegion_data();
    void shareRegion();
};

void TestStageLayout::layouts_data() {
    QTest::addColumn<JK_StageLayout::Input>("in");
    QTest::addColumn<QStringList>("expected");
    const QString p = QStringLiteral("-");

    // The same object is changed step by step for the following rows. Each row stores a copy at
    // the moment it is streamed in, so a later change does not reach back, but whatever was set
    // earlier still holds until the object is assigned anew.
    auto in = input({1280, 720}, 1, 3, 1);
    // Both tiles are centred vertically: (720 - 539.98) / 2 = 90.01 for the large one and (720 -
    // 250.02) / 2 = 234.99 for the small one.
    QTest::newRow("1 two tiles")
        << in << QStringList{"19.97 90.01 899.97 539.98", "940.03 234.99 320.00 250.02", p, p, p, p, p};
    in.mainSpeakerIsStudent = true;
    in.mainSpeakerIsTeacher = false;
    in.teacherInRoom = false;
    QTest::newRow("1 two tiles, student speaks, teacher away")
        << in << QStringList{"19.97 90.01 899.97 539.98", p, p, p, p, p, p};

    in = input({1280, 720}, 1, 3);
    // Each column tile takes its height plus a gap of 5, that is 115.97. Three of them make
    // 347.91, so the column starts at (720 - 347.91) / 2 = 186.05; the gap below the last tile
    // counts too.
    QTest::newRow("1 column of three") << in
                                       << QStringList{"19.97 51.92 1030.02 640.05",
                                                      "1070.08 186.05 189.95 110.97",
                                                      "1070.08 302.02 189.95 110.97",
                                                      "1070.08 417.98 189.95 110.97",
                                                      p,
                                                      p,
                                                      p};
    // With a classmate as the absent main speaker, the column grows to four tiles for the same
    // three members. It now starts at (720 - 4 * 115.97) / 2, about 128.07, and the large tile
    // keeps its place.
    in.mainSpeakerIsTeacher = false;
    in.mainSpeakerStudentLeave = true;
    QTest::newRow("1 classmate speaker away keeps a place") << in
                                                            << QStringList{"19.97 51.92 1030.02 640.05",
                                                                           "1070.08 128.07 189.95 110.97",
                                                                           "1070.08 244.03 189.95 110.97",
                                                                           "1070.08 360.00 189.95 110.97",
                                                                           "1070.08 475.97 189.95 110.97",
                                                                           p,
                                                                           p};
    // The speaker is still away here, carried over from the row above. Tile 1 is parked and the
    // other three close up, back to the column start of 186.05, so no hole is left where the
    // teacher would sit.
    in.teacherInRoom = false;
    QTest::newRow("1 classmate speaker, teacher away: no teacher seat")
        << in
        << QStringList{"19.97 51.92 1030.02 640.05",
                       p,
                       "1070.08 186.05 189.95 110.97",
                       "1070.08 302.02 189.95 110.97",
                       "1070.08 417.98 189.95 110.97",
                       p,
                       p};

    // The pair is stacked with a gap of 20 and centred as one block: 2 * 190.40 + 20 = 400.80, and
    // (720 - 400.80) / 2 = 159.60.
    QTest::newRow("2 two tiles")
        << input({300, 720}, 2, 4, 1)
        << QStringList{"0.00 159.60 280.00 190.40", "0.00 370.00 280.00 190.40", p, p, p, p, p};
    // The small tiles fill two columns of 145 with 5 between them, which adds up to the 295 of the
    // large tile. Rows are 112.36 apart: the tile height of 102.36 plus 10.
    QTest::newRow("2 grid of four") << input({300, 720}, 2, 4)
                                    << QStringList{"0.00 10.00 295.00 171.01",
                                                   "0.00 191.01 145.00 102.36",
                                                   "150.00 191.01 145.00 102.36",
                                                   "0.00 303.37 145.00 102.36",
                                                   "150.00 303.37 145.00 102.36",
                                                   p,
                                                   p};

    // Tiles touch each other and the whole row is centred: (1280 - 3 * 179.71) / 2 = 370.43.
    QTest::newRow("3 teacher present") << input({1280, 120}, 3, 2) << QStringList{"370.43 0.00 179.71 119.87",
                                                                                  "550.14 0.00 179.71 119.87",
                                                                                  "729.86 0.00 179.71 119.87",
                                                                                  p,
                                                                                  p,
                                                                                  p,
                                                                                  p};
    in = input({1280, 120}, 3, 2);
    // The teacher's tile 0 is parked instead of leaving a gap, and the two remaining tiles are
    // centred anew: (1280 - 2 * 179.71) / 2 = 460.29.
    in.teacherInRoom = false;
    QTest::newRow("3 teacher away")
        << in << QStringList{p, "460.29 0.00 179.71 119.87", "640.00 0.00 179.71 119.87", p, p, p, p};

    // Tile 0 sits flush with the right edge, 960 + 320 = 1280. The students start at 1.5 * 158.90
    // = 238.35, which is where three tiles sit when centred in a strip six tiles long.
    QTest::newRow("4 three students") << input({1280, 200}, 4, 3)
                                      << QStringList{"960.00 0.00 320.00 196.32",
                                                     "238.35 0.00 158.90 119.97",
                                                     "397.25 0.00 158.90 119.97",
                                                     "556.15 0.00 158.90 119.97",
                                                     p,
                                                     p,
                                                     p};

    // One member still gives seven frames. The six small tiles run down the right edge first and
    // then leftwards along the bottom, so tile 3 is the corner and tile 6 ends at x = 0.
    QTest::newRow("5 whatever the count")
        << input({1280, 720}, 5, 1)
        << QStringList{"55.04 0.00 850.05 480.00",    "960.00 0.00 320.00 240.00",
                       "960.00 240.00 320.00 240.00", "960.00 480.00 320.00 240.00",
                       "640.00 480.00 320.00 240.00", "320.00 480.00 320.00 240.00",
                       "0.00 480.00 320.00 240.00"};
}

void TestStageLayout::layouts() {
    QFETCH(JK_StageLayout::Input, in);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(JK_StageLayout::frames(in)), expected);
}

void TestStageLayout::everyTileStaysOnTheStage_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QSizeF>("size");
    for (qint64 type = 1; type <= 5; ++type) {
        // Layouts 2, 3 and 4 get a narrow column or a low strip, the others a full stage area, so
        // each layout is tried in a shape it is meant to fill.
        const QSizeF size = type == 2   ? QSizeF(300, 695)
                            : type == 3 ? QSizeF(1280, 140)
                            : type == 4 ? QSizeF(1280, 200)
                                        : QSizeF(1280, 695);
        QTest::newRow(qPrintable(QStringLiteral("layout %1").arg(type))) << type << size;
    }
}

// Seven or more members (a crowded class, a main speaker away) never push a tile off the stage.
void TestStageLayout::everyTileStaysOnTheStage() {
    QFETCH(qint64, type);
    QFETCH(QSizeF, size);
    // Goes through 0 to 9 members, each with the speaker present and away, so counts beyond the
    // seven tiles are covered as well.
    for (int members = 0; members <= 9; ++members) {
        for (bool away : {false, true}) {
            auto in = input(size, type, members);
            in.mainSpeakerStudentLeave = away;
            // An absent main speaker is a classmate, so the two flags are switched together.
            in.mainSpeakerIsTeacher = !away;
            const Frames frames = JK_StageLayout::frames(in);
            int shown = 0;
            for (const auto& frame : frames) {
                if (!frame) {
                    continue;
                }
                ++shown;
                // The stage is widened by 0.01 on each side, because a tile that ends exactly on
                // the edge can land a tiny fraction outside it after floating-point arithmetic.
                QVERIFY2(QRectF(QPointF(0, 0), size).adjusted(-0.01, -0.01, 0.01, 0.01).contains(*frame),
                         qPrintable(QStringLiteral("%1 members: %2,%3 %4x%5")
                                        .arg(members)
                                        .arg(frame->x())
                                        .arg(frame->y())
                                        .arg(frame->width())
                                        .arg(frame->height())));
            }
            // Parked tiles are skipped above, so a layout that parked everything would pass the
            // bounds check; the count rules that out. Layout 5 shows all seven whatever the input.
            QCOMPARE(shown, type == 5 ? 7 : JK_StageLayout::seatsInUse(in));
        }
    }
}

void TestStageLayout::cupPath_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QRectF>("rect");
    const QRectF start(423.012, 184, 481, 352);
    // Full size until 0.75 s; the flight starts at 0.8 s from the start's bottom-left corner.
    QTest::newRow("start") << 0.0 << 1 << start;
    // The expected frames fit 14 pictures spread over 1.5 s, about 0.107 s each and counted from
    // 1: 0.11 s is already in the second, 0.75 s opens the eighth.
    QTest::newRow("second frame") << 0.11 << 2 << start;
    QTest::newRow("before shrinking") << 0.75 << 8 << start;
    // Shrinking takes 0.75 s and removes 80 percent, so 0.05 s in, the scale is 1 - 0.8 * 0.05 /
    // 0.75 = 0.947. The bottom edge stays at 184 + 352 = 536 and the left edge does not move,
    // which puts the top near 202.77.
    QTest::newRow("half shrunk, not flying yet")
        << 0.8 << 8
        << QRectF(423.012, 536 - 352 * (1 - 0.8 * 0.05 / 0.75), 481 * (1 - 0.8 * 0.05 / 0.75),
                  352 * (1 - 0.8 * 0.05 / 0.75));
    // An empty rectangle means that only the picture number is checked in this row.
    QTest::newRow("last frame of the first turn") << 1.49 << 14 << QRectF();
    QTest::newRow("second turn") << 1.5 << 1 << QRectF();
    // At a fifth of its size the cup measures 96.2 by 70.4. Its bottom-left corner lies on the
    // target (100, 50), hence a top of 50 - 70.4. From here on only the picture number changes.
    QTest::newRow("arrived") << 1.8 << 3 << QRectF(100, 50 - 70.4, 96.2, 70.4);
    QTest::newRow("end") << 2.5 << 10 << QRectF(100, 50 - 70.4, 96.2, 70.4);
}

void TestStageLayout::cupPath() {
    QFETCH(double, seconds);
    QFETCH(int, frame);
    QFETCH(QRectF, rect);
    // The start rectangle must equal the one in the data function, since the expected values are
    // worked out from it; the target point likewise.
    const auto pose = JK_CupAnimationView::poseAt(seconds, QRectF(423.012, 184, 481, 352), QPointF(100, 50));
    QCOMPARE(pose.frame, frame);
    if (!rect.isNull()) {
        QVERIFY2(qAbs(pose.rect.x() - rect.x()) < 0.01 && qAbs(pose.rect.y() - rect.y()) < 0.01 &&
                     qAbs(pose.rect.width() - rect.width()) < 0.01 &&
                     qAbs(pose.rect.height() - rect.height()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(pose.rect.x())
                                .arg(pose.rect.y())
                                .arg(pose.rect.width())
                                .arg(pose.rect.height())));
    }
}

void TestStageLayout::shareRegion_data() {
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QRectF>("region");
    // 25 is taken off the height at the top, leaving 1055. A 16:9 region of that height is 1875.56
    // wide and is centred: (1920 - 1875.56) / 2 = 22.22.
    QTest::newRow("wide screen") << QSizeF(1920, 1080)
                                 << QRectF((1920 - 1055 * 16.0 / 9) / 2, 25, 1055 * 16.0 / 9, 1055);
    // Here the width is the limit: 1440 * 9 / 16 = 810, and y is half of what the reduced height
    // leaves over, (875 - 810) / 2 = 32.5.
    QTest::newRow("narrower screen") << QSizeF(1440, 900) << QRectF(0, 32.5, 1440, 810);
}

void TestStageLayout::shareRegion() {
    QFETCH(QSizeF, screen);
    QFETCH(QRectF, region);
    const QRectF got = JK_StageScreenShare::captureRegion(screen);
    QVERIFY(qAbs(got.x() - region.x()) < 0.01 && qAbs(got.y() - region.y()) < 0.01);
    QVERIFY(qAbs(got.width() - region.width()) < 0.01 && qAbs(got.height() - region.height()) < 0.01);
}

// No application object is created, which is enough for pure functions. A test that shows a widget
// or needs an event loop would have to use QTEST_MAIN instead.
QTEST_APPLESS_MAIN(TestStageLayout)
#include "tst_stage_layout.moc"
