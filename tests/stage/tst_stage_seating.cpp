// Who sits where: the seat table for every layout, main speaker and kind of student, the seats kept
// for people who are away, placing someone twice, and the main-speaker and layout exchanges.
#include "StageFixture.h"
#include "stage/JK_StudentCameraView.h"

#include <QLabel>
#include <QtTest>

namespace {

// T is the teacher and S is the student using this stage; c(i) names classmates. S is not passed
// to arrives() in these tests: the own seat comes with entering the room.
const QString T = StageFixture::kTeacher;
const QString S = StageFixture::kStudent;
QString c(int i) {
    return StageFixture::classmate(i);
}

// Builds the message that setImModel() takes: the type selects what changes ("mainSpeakerId" or
// "layoutMode") and the state carries the new value as text, so layout 3 is sent as "3".
JK_ImControlModel command(const QString& type, const QString& state) {
    JK_ImControlModel m;
    m.setType(type);
    m.setState(state);
    return m;
}

} // namespace

// Each test builds its own StageFixture, so no seating carries over from one test to the next. The
// order inside a test is build(), enter(), then arrivals and commands, and f.seats() is compared
// with the people expected in tiles 0 to 6.
class TestStageSeating : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this slot with seatTable() by the _data suffix and runs that test once for
    // each row. Renaming one slot without the other breaks the pair.
    void seatTable_data();
    void seatTable();
    void seatedTwiceKeepsOneTile();
    void strangerGetsNoTile();
    void teacherIsDrawnFilled();
    void leavingClassmatesCloseUp();
    void mainSpeakerExchange_data();
    void mainSpeakerExchange();
    void mainSpeakerAwayKeepsTileZero();
    void layoutChangeGivesTheTeacherTileZero_data();
    void layoutChangeGivesTheTeacherTileZero();
    void classmatesDoNotRelabelTheTeacherSeat();
    void seatsAndMainSpeakerNeverDisagree();
};

// Each seats list has seven entries, one per tile, and an empty entry is a tile with nobody in it.
// In layouts 1 and 5 the main speaker takes tile 0, then come the teacher, the own seat and the
// classmates. Student type 1 has an own seat; the auditor rows use type 2, which has none.
void TestStageSeating::seatTable_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("mainSpeaker");
    QTest::addColumn<qint64>("studentType");
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QString>("named"); // a main speaker the teacher names after the arrivals
    QTest::addColumn<QStringList>("seats");
    // Arrival order counts among classmates only: c(1) comes before the teacher, yet the teacher
    // gets tile 0, the own seat tile 1, and c(1) starts at tile 2.
    QTest::newRow("1 teacher speaks") << 1 << T << qint64(1) << QStringList{c(1), T, c(2)} << QString()
                                      << QStringList{T, S, c(1), c(2), "", "", ""};
    // With no own seat everybody behind the teacher sits one tile earlier, so c(1) is in tile 1
    // instead of tile 2.
    QTest::newRow("1 teacher speaks, auditor") << 1 << T << qint64(2) << QStringList{c(1), T, c(2)}
                                               << QString() << QStringList{T, c(1), c(2), "", "", "", ""};
    QTest::newRow("1 student speaks") << 1 << S << qint64(1) << QStringList{c(1), T, c(2)} << QString()
                                      << QStringList{S, T, c(1), c(2), "", "", ""};
    // The main speaker arrives last and still gets tile 0, while c(1) and c(2) end up in tiles 3
    // and 4 behind the teacher and the own seat.
    QTest::newRow("1 classmate speaks, placed last")
        << 1 << c(3) << qint64(1) << QStringList{c(1), c(2), T, c(3)} << QString()
        << QStringList{c(3), T, S, c(1), c(2), "", ""};
    QTest::newRow("1 classmate speaks, auditor") << 1 << c(3) << qint64(2) << QStringList{c(1), c(3), T}
                                                 << QString() << QStringList{c(3), T, c(1), "", "", "", ""};
    // Eight arrivals and the own seat make nine people for seven tiles. c(7), the teacher and the
    // student take three, which leaves four for c(1) to c(4). c(5) and c(6) get none although they
    // came before c(7).
    QTest::newRow("5 classmate speaks, crowded")
        << 5 << c(7) << qint64(1) << QStringList{c(1), c(2), c(3), c(4), c(5), c(6), c(7), T} << QString()
        << QStringList{c(7), T, S, c(1), c(2), c(3), c(4)};
    // Every seat taken, and the teacher names a classmate who has no tile: the last classmate
    // seated gives up the tile for the main seat.
    QTest::newRow("1 full seats, a classmate without a tile named")
        << 1 << T << qint64(1) << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6), c(7)} << c(7)
        << QStringList{c(7), T, S, c(1), c(2), c(3), c(4)};
    // Before the naming the tiles hold S, T and c(1) to c(5). c(6) then takes tile 0, S moves to
    // tile 2, the teacher stays in tile 1, and c(5) loses the seat.
    QTest::newRow("5 full seats, a classmate without a tile named")
        << 5 << S << qint64(1) << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6), c(7)} << c(6)
        << QStringList{c(6), T, S, c(1), c(2), c(3), c(4)};
    // An auditor's stage has room for six classmates beside the teacher, so c(1) to c(6) sit
    // before the naming and c(6) is the one who gives way; c(5) keeps a tile.
    QTest::newRow("1 full seats, a classmate without a tile named, auditor")
        << 1 << T << qint64(2) << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6), c(7)} << c(7)
        << QStringList{c(7), T, c(1), c(2), c(3), c(4), c(5)};
    // A seat kept for somebody absent costs as much as a taken one: tile 0 stays empty, and c(5),
    // seated until then, goes without a tile.
    QTest::newRow("1 full seats, an absent classmate named")
        << 1 << T << qint64(1) << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6)} << c(7)
        << QStringList{"", T, S, c(1), c(2), c(3), c(4)};
    // Layout 2 has no main seat: c(1) is given as main speaker, but the teacher holds tile 0 and
    // c(1) sits in the ordinary place, tile 2. Teacher and own seat leave five tiles, so c(6) gets
    // none.
    QTest::newRow("2 five classmates at most")
        << 2 << c(1) << qint64(1) << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6)} << QString()
        << QStringList{T, S, c(1), c(2), c(3), c(4), c(5)};
    QTest::newRow("3 auditor sees six")
        << 3 << T << qint64(2) << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6), c(7)} << QString()
        << QStringList{T, c(1), c(2), c(3), c(4), c(5), c(6)};
    // Classmates are not sorted by number: c(2) arrived first and stays ahead of c(1).
    QTest::newRow("4 teacher last") << 4 << T << qint64(1) << QStringList{c(2), c(1), T} << QString()
                                    << QStringList{T, S, c(2), c(1), "", "", ""};
}

// Plays one row: enter the room, let people arrive in the given order, optionally name another
// main speaker, then check the seats, the pictures behind them and the list of people present.
void TestStageSeating::seatTable() {
    QFETCH(int, layout);
    QFETCH(QString, mainSpeaker);
    QFETCH(qint64, studentType);
    QFETCH(QStringList, arrivals);
    QFETCH(QString, named);
    QFETCH(QStringList, seats);
    StageFixture f;
    f.build();
    f.enter(layout, mainSpeaker, studentType);
    for (const QString& id : arrivals) {
        f.arrives(id);
    }
    if (!named.isEmpty()) {
        // The naming must follow the arrivals, because its rows are about taking a seat away from
        // somebody already placed.
        f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), named));
        QCOMPARE(f.stage->mainSpeakerUserID(), named);
        // Being away is judged by presence in the room, not by having a tile: c(7) in the
        // full-seats row had no tile before the naming but does not count as away.
        QCOMPARE(f.stage->mainSpeakerStudentLeave(), !arrivals.contains(named));
        // The main-speaker badge is on the main seat alone.
        for (int i = 0; i < seats.size(); ++i) {
            QCOMPARE(f.tile(i)->isMainSpeaker(), i == 0);
        }
    }
    QCOMPARE(f.seats(), seats);
    // Every seated person's picture goes into their own tile, and nobody has two.
    for (int i = 0; i < seats.size(); ++i) {
        const QString id = seats.at(i);
        if (id.isEmpty()) {
            QVERIFY(!f.tile(i)->isPlayStudentCamera());
            continue;
        }
        QVERIFY(f.tile(i)->isPlayStudentCamera());
        QCOMPARE(seats.count(id), 1);
        // The student's own picture is held apart from the remote ones, so it is looked up with
        // ownView() and not by id.
        QCOMPARE(id == S ? f.engine()->ownView() : f.engine()->viewOf(id, 1), f.tile(i));
    }
    // Whoever has no tile has no picture shown anywhere.
    for (const QString& id : arrivals) {
        if (!seats.contains(id)) {
            QVERIFY2(!f.engine()->viewOf(id, 1), qPrintable(id));
        }
    }
    const bool auditor = studentType != 1;
    // The list counts people without a tile too, but not the teacher, who is among the arrivals of
    // every row, hence the - 1. In the crowded row that is 8 - 1 + 1 = 8 entries for seven tiles.
    QCOMPARE(f.stage->enterModelArray().size(), arrivals.size() - 1 + (auditor ? 0 : 1));
}

// Placing a seated person again must find the tile they already have. The test repeats the
// placement in two ways and compares seats, attach count and view with what they were before.
void TestStageSeating::seatedTwiceKeepsOneTile() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(T);
    for (int i = 1; i <= 3; ++i) {
        f.arrives(c(i));
    }
    // With c(1) gone, c(3) has moved from tile 4 to tile 3, so the repeated placement meets a seat
    // that no longer matches the order of arrival.
    f.leaves(c(1));
    // The extra parentheses are needed: QCOMPARE is a macro, and the commas inside the braces
    // would otherwise split the list into several arguments.
    QCOMPARE(f.seats(), (QStringList{T, S, c(2), c(3), "", "", ""}));
    const int attaches = f.engine()->callCount("attachRemoteVideo " + c(3));
    // Placed again (fast mode ends, the camera comes back): the same tile, no second one.
    f.stage->playStudenCamerWithUserID(c(3), 3);
    f.stage->onUserVideoAvailable(c(3), true);
    QCOMPARE(f.seats(), (QStringList{T, S, c(2), c(3), "", "", ""}));
    QCOMPARE(f.engine()->callCount("attachRemoteVideo " + c(3)), attaches);
    QCOMPARE(f.engine()->viewOf(c(3), 1), f.tile(3));
}

// For an id that gets no seat the stage still makes a blocking call for the video, but attaches no
// view. The single entry left in the list of people is the student's own.
void TestStageSeating::strangerGetsNoTile() {
    StageFixture f;
    f.build();
    f.enter(3);
    f.arrives(QStringLiteral("999999"));
    QCOMPARE(f.seatOf(QStringLiteral("999999")), -1);
    QVERIFY(f.engine()->calls.contains("setRemoteVideoBlocked 999999 1 0"));
    QCOMPARE(f.engine()->callCount("attachRemoteVideo 999999"), 0);
    QCOMPARE(f.stage->enterModelArray().size(), 1);
}

void TestStageSeating::teacherIsDrawnFilled() {
    StageFixture f;
    f.build();
    f.enter(2);
    f.arrives(T);
    const qsizetype attach = f.engine()->calls.indexOf("attachRemoteVideo " + T + " 1");
    // indexOf() gives -1 when the call was not recorded, and attach + 1 would then be 0 and
    // compare an unrelated first call.
    QVERIFY(attach >= 0);
    // The fit mode has to be the very next call after the attach, so another engine call put
    // between the two fails here.
    QCOMPARE(f.engine()->calls.at(attach + 1), "setRemoteVideoFitMode " + T + " 1 0");
    QCOMPARE(f.tile(0)->model().studentName(), QStringLiteral("李老师"));
}

void TestStageSeating::leavingClassmatesCloseUp() {
    StageFixture f;
    f.build();
    f.enter(5, T);
    f.arrives(T);
    for (int i = 1; i <= 3; ++i) {
        f.arrives(c(i));
    }
    // The tile is remembered as an object, before c(1) goes, since tile(2) will name c(2)'s tile
    // afterwards.
    JK_StudentCameraView* leaving = f.tile(2);
    // Opens c(1)'s microphone first, so a state left behind in the tile would show in the
    // isCloseMic() check below.
    f.stage->onUserAudioAvailable(c(1), true);
    f.leaves(c(1));
    QCOMPARE(f.seats(), (QStringList{T, S, c(2), c(3), "", "", ""}));
    // The freed tile is neither deleted nor left as a gap: it moves behind the others to the last
    // place, and c(2) and c(3) keep their own tiles while moving up one.
    QCOMPARE(f.tile(6), leaving);
    QVERIFY(leaving->isReduction());
    QVERIFY(!leaving->isPlayStudentCamera());
    // The next person in that tile starts with an unknown (closed) microphone, not c1's.
    QVERIFY(leaving->isCloseMic());
    // Three entries: S, c(2) and c(3). The teacher has a tile but is not in this list.
    QCOMPARE(f.stage->enterModelArray().size(), 3);
}

// Every row starts with the teacher, the student and c(1) to c(3) present. An exchange does not
// sort classmates back into arrival order: when the teacher or the student takes over from c(2),
// c(2) lands in tile 2, ahead of c(1).
void TestStageSeating::mainSpeakerExchange_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("seats");
    QTest::newRow("teacher to student") << 1 << T << S << QStringList{S, T, c(1), c(2), c(3), "", ""};
    QTest::newRow("student to teacher") << 1 << S << T << QStringList{T, S, c(1), c(2), c(3), "", ""};
    QTest::newRow("teacher to classmate") << 5 << T << c(3) << QStringList{c(3), T, S, c(1), c(2), "", ""};
    QTest::newRow("student to classmate") << 1 << S << c(2) << QStringList{c(2), T, S, c(1), c(3), "", ""};
    QTest::newRow("classmate to teacher") << 1 << c(2) << T << QStringList{T, S, c(2), c(1), c(3), "", ""};
    QTest::newRow("classmate to student") << 5 << c(2) << S << QStringList{S, T, c(2), c(1), c(3), "", ""};
    // The two classmates swap: c(3) moves from tile 4 to tile 0 and c(1) goes to the tile 4 that
    // c(3) left, so c(2) stays where it was.
    QTest::newRow("classmate to classmate")
        << 1 << c(1) << c(3) << QStringList{c(3), T, S, c(2), c(1), "", ""};
    // Naming the present main speaker again must leave all seats alone.
    QTest::newRow("the same again") << 1 << c(1) << c(1) << QStringList{c(1), T, S, c(2), c(3), "", ""};
}

void TestStageSeating::mainSpeakerExchange() {
    QFETCH(int, layout);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, seats);
    StageFixture f;
    f.build();
    f.enter(layout, before);
    f.arrives(T);
    for (int i = 1; i <= 3; ++i) {
        f.arrives(c(i));
    }
    QList<JK_StudentCameraView*> tilesOf;
    for (const QString& id : seats) {
        // Notes who owns which tile before the exchange, in the order of the seats wanted after
        // it. Empty seats get a null entry so that index i means the same tile in both lists.
        tilesOf.append(id.isEmpty() ? nullptr : f.stage->state().tileOf(id));
    }
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), after));
    QCOMPARE(f.seats(), seats);
    QCOMPARE(f.stage->mainSpeakerUserID(), after);
    QVERIFY(!f.stage->mainSpeakerStudentLeave());
    // The people moved with their tiles (and pictures).
    for (int i = 0; i < seats.size(); ++i) {
        if (tilesOf.at(i)) {
            QCOMPARE(f.tile(i), tilesOf.at(i));
        }
    }
    QVERIFY(f.tile(0)->isMainSpeaker());
    // Rows use layouts 1 and 5 only, where the main tile is drawn larger than the rest; a row with
    // layout 3 could not expect this.
    QVERIFY(f.tile(0)->width() > f.tile(1)->width());
}

// The main speaker is remembered by id, apart from who is present. The test takes one through not
// yet here, arrived and gone, then hands over to the teacher and to somebody absent, checking the
// away flag and tile 0 together.
void TestStageSeating::mainSpeakerAwayKeepsTileZero() {
    StageFixture f;
    f.build();
    f.enter(1, c(2));
    QVERIFY(f.stage->mainSpeakerStudentLeave()); // not here yet
    f.arrives(T);
    f.arrives(c(1));
    QCOMPARE(f.seats(), (QStringList{"", T, S, c(1), "", "", ""}));
    QTRY_VERIFY(f.tile(3)->width() > 0); // the column counts the kept seat (laid out 0.5 s later)
    f.arrives(c(2));
    QCOMPARE(f.seats(), (QStringList{c(2), T, S, c(1), "", "", ""}));
    QVERIFY(!f.stage->mainSpeakerStudentLeave());
    // A main speaker who leaves is handled unlike another classmate: the others do not close up,
    // and the teacher, S and c(1) stay in tiles 1 to 3.
    f.leaves(c(2));
    QVERIFY(f.stage->mainSpeakerStudentLeave());
    QCOMPARE(f.seats(), (QStringList{"", T, S, c(1), "", "", ""}));
    QVERIFY(f.tile(0)->teacherMaskView()->isVisible());
    // Back to the teacher: the empty speaker's tile goes to the end, the others close up.
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), T));
    QCOMPARE(f.seats(), (QStringList{T, S, c(1), "", "", "", ""}));
    QVERIFY(!f.stage->mainSpeakerStudentLeave());

    // A main speaker named who is not in the room: tile 0 is kept free for them.
    f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), c(5)));
    QCOMPARE(f.seats(), (QStringList{"", T, S, c(1), "", "", ""}));
    QVERIFY(f.stage->mainSpeakerStudentLeave());
    // The late arrival fills the kept tile 0, so nobody else has to move.
    f.arrives(c(5));
    QCOMPARE(f.seats(), (QStringList{c(5), T, S, c(1), "", "", ""}));
}

void TestStageSeating::layoutChangeGivesTheTeacherTileZero_data() {
    QTest::addColumn<QString>("mainSpeaker");
    QTest::addColumn<qint64>("studentType");
    QTest::addColumn<QStringList>("seats");
    QTest::newRow("student spoke") << S << qint64(1) << QStringList{T, S, c(1), c(2), "", "", ""};
    // Seats before the change are c(2), T, S, c(1). The teacher takes tile 0, S follows, and c(2)
    // stays ahead of c(1) although c(1) arrived first.
    QTest::newRow("classmate spoke") << c(2) << qint64(1) << QStringList{T, S, c(2), c(1), "", "", ""};
    QTest::newRow("classmate spoke, auditor")
        << c(2) << qint64(2) << QStringList{T, c(2), c(1), "", "", "", ""};
}

void TestStageSeating::layoutChangeGivesTheTeacherTileZero() {
    QFETCH(QString, mainSpeaker);
    QFETCH(qint64, studentType);
    QFETCH(QStringList, seats);
    StageFixture f;
    f.build();
    f.enter(1, mainSpeaker, studentType);
    f.arrives(T);
    f.arrives(c(1));
    f.arrives(c(2));
    f.stage->setImModel(command(QStringLiteral("layoutMode"), QStringLiteral("3")));
    QCOMPARE(f.stage->type(), 3);
    // The layout command also hands the main-speaker role to the teacher, without a separate
    // "mainSpeakerId" message.
    QCOMPARE(f.stage->mainSpeakerUserID(), T);
    QCOMPARE(f.seats(), seats);
    // The teacher is main speaker now, but layout 3 shows no badge: the look depends on the layout
    // as well as on the person.
    QVERIFY(!f.tile(0)->isMainSpeaker());
    QCOMPARE(f.tile(0)->y(), 0); // drawn as a row
    QCOMPARE(f.tile(1)->y(), 0);
}

// Tile 0 belongs to the teacher in layout 3 even while they are away, so placing or refreshing a
// classmate must not write to its record. Checked first with the teacher absent, then with their
// camera off.
void TestStageSeating::classmatesDoNotRelabelTheTeacherSeat() {
    StageFixture f;
    f.build();
    f.enter(3);
    f.arrives(c(1));
    QCOMPARE(f.tile(0)->model().studentID(), QString());
    QVERIFY(!f.tile(0)->isPlayStudentCamera());
    QCOMPARE(f.tile(0)->width(), 0); // the teacher is away: not in the row
    f.arrives(T);
    QCOMPARE(f.tile(0)->model().studentID(), T);
    QVERIFY(f.tile(0)->isPlayStudentCamera());
    QVERIFY(!f.tile(0)->teacherMaskView()->isVisible());
    // The teacher's camera goes off; a classmate coming in leaves the teacher's tile as it is.
    f.stage->onUserVideoAvailable(T, false);
    f.arrives(c(2));
    // Type 2 is the closed-camera record; it must survive c(2)'s arrival together with its notice
    // text.
    QCOMPARE(f.tile(0)->model().type(), 2);
    QCOMPARE(f.tile(0)->noticeLable()->text(), QStringLiteral("摄像头已关闭"));
}

// Whatever the order of commands and arrivals, tile 0 holds the main speaker (or is kept free for
// them), the teacher's and the own seat follow the seat table, and nobody has two tiles.
void TestStageSeating::seatsAndMainSpeakerNeverDisagree() {
    StageFixture f;
    f.build();
    // Starts with a main speaker, c(4), who does not arrive in any step, so the first checks run
    // with tile 0 kept free.
    f.enter(5, c(4));
    const QList<std::function<void()>> steps{
        [&] { f.arrives(c(1)); },
        [&] { f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), c(1))); },
        [&] { f.arrives(c(2)); },
        [&] { f.stage->setImModel(command(QStringLiteral("layoutMode"), QStringLiteral("1"))); },
        [&] { f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), c(3))); },
        [&] { f.arrives(T); },
        [&] { f.arrives(c(3)); },
        [&] { f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), S)); },
        [&] { f.leaves(T); },
        [&] { f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), c(2))); },
        [&] { f.leaves(c(2)); },
        [&] { f.stage->setImModel(command(QStringLiteral("layoutMode"), QStringLiteral("5"))); },
        [&] { f.arrives(T); },
        [&] { f.stage->setImModel(command(QStringLiteral("mainSpeakerId"), c(1))); },
    };
    // The steps build on one another and the rules are checked after each, so a failure names the
    // first step that broke them, counted from 0.
    for (int step = 0; step < steps.size(); ++step) {
        steps.at(step)();
        const QStringList seats = f.seats();
        const QString speaker = f.stage->mainSpeakerUserID();
        // S counts as present without a lookup, because the own seat is filled throughout; the
        // check on ownSeat below proves it for each step.
        const bool present = speaker == S || seats.contains(speaker);
        QVERIFY2(seats.at(0) == (present ? speaker : QString()),
                 qPrintable(
                     QStringLiteral("step %1: %2 speaks, seats %3").arg(step).arg(speaker, seats.join(','))));
        // The teacher's place stays reserved while they are away. After step 0 tiles 0 and 1 are
        // both empty, S is in tile 2, and c(1) can only be behind it.
        const int teacherSeat = speaker == T ? 0 : 1;
        QVERIFY2(seats.at(teacherSeat) == (seats.contains(T) ? T : QString()),
                 qPrintable(QStringLiteral("step %1: seats %2").arg(step).arg(seats.join(','))));
        // S sits behind the teacher's place, and also behind the main seat when a classmate
        // speaks: 0 when S speaks, 1 for the teacher, otherwise 2.
        const int ownSeat = speaker == S ? 0 : speaker == T ? 1 : 2;
        QCOMPARE(seats.at(ownSeat), S);
        for (const QString& id : seats) {
            QVERIFY(id.isEmpty() || seats.count(id) == 1);
        }
        // The flag concerns classmates only: it must be false while the teacher or S is main
        // speaker, even if the teacher has left.
        QCOMPARE(f.stage->mainSpeakerStudentLeave(),
                 speaker != T && speaker != S && !seats.contains(speaker));
    }
}

// Supplies main() for this test program. The .moc file has to be included after it because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStageSeating)
#include "tst_stage_seating.moc"
