// The five layouts with a teacher and classmates whose cameras show test pictures: every seated
// person's picture is drawn in the tile of their seat, free seats show their placeholders.
// With DOLMESK_SCREENSHOT_DIR set, each layout is also written there as a PNG.
#include "StageFixture.h"
#include "cloud/rtc/RtcVideoView.h"
#include "stage/JK_CupAnimationView.h"
#include "stage/JK_StudentCameraView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QtTest>

namespace {

// The pixel probes recognise a person by this fill. An empty id and the teacher have fixed
// colours; the rest take a hue from the last digit of the id, so 3 gives 141 and 8 gives 376 % 360
// = 16. Ids ending in the same digit share a colour, and a last character that is no digit counts
// as 0.
QColor colourOf(const QString& userId) {
    if (userId.isEmpty()) {
        return QColor(0x3A, 0x7B, 0xD5); // the own camera
    }
    if (userId == StageFixture::kTeacher) {
        return QColor(0xD9, 0x6A, 0x2B);
    }
    return QColor::fromHsv((userId.right(1).toInt() * 47) % 360, 140, 200);
}

// The label stays between y 20 and y 110 of the 270 rows, above the middle at 135. The tests probe
// at or below the middle, where only the plain fill is found; a lower or taller label could put
// white text under a probe.
QImage testPicture(const QString& userId) {
    QImage picture(480, 270, QImage::Format_RGB32);
    picture.fill(colourOf(userId));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(60);
    painter.setFont(font);
    painter.drawText(QRect(0, 20, 480, 90), Qt::AlignCenter,
                     userId.isEmpty() ? QStringLiteral("me") : userId);
    return picture;
}

// The class window (a light background) with the stage at the rectangle; cameras show test pictures.
void showClass(StageFixture& f, const QRect& stageRect) {
    f.build(QSize(1280, 720));
    f.host->setObjectName(QStringLiteral("classWindow"));
    // The selector names the window itself, so the background does not cascade into the stage and
    // its tiles.
    f.host->setStyleSheet(QStringLiteral("QWidget#classWindow { background: #F4F5F7; }"));
    f.stage->setGeometry(stageRect);
    // Set here so that the hook is in place before a test enters the class and people arrive.
    f.engine()->testPictures = testPicture;
}

// Each channel may differ by at most 11, which leaves room for small changes from scaling and
// drawing: 0x2B matches 0x36 but not 0x37.
bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

} // namespace

// Qt Test runs the private slots as tests, and the slot ending in _data supplies the rows for its
// namesake. Each test builds its own StageFixture, so no seats or people carry over from one to
// the next.
class TestStageScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutsShowEveryoneInTheirSeat_data();
    void layoutsShowEveryoneInTheirSeat();
    void emptySeatsAndClosedCameras();
    void cupFlight();
};

// Each row streams its values in the order of the columns and with exactly their types, hence
// qint64(0) rather than 0. The expected list has seven seats: main speaker, then the teacher if
// someone else is speaking, the student, and the remaining classmates in order, padded with empty
// strings. With classmate 3 as speaker that gives 3, teacher, student, 1, 2, 4, empty.
void TestStageScreens::layoutsShowEveryoneInTheirSeat_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<qint64>("pricePlan");
    QTest::addColumn<QRect>("stageRect");
    QTest::addColumn<int>("classmates");
    QTest::addColumn<QString>("mainSpeaker");
    QTest::addColumn<QStringList>("expected");
    const QString t = StageFixture::kTeacher;
    const QString s = StageFixture::kStudent;
    const auto c = [](int i) { return StageFixture::classmate(i); };
    QTest::newRow("1 teacher main") << 1 << qint64(0) << QRect(0, 25, 1280, 695) << 4 << t
                                    << QStringList{t, s, c(1), c(2), c(3), c(4), ""};
    QTest::newRow("1 classmate main") << 1 << qint64(0) << QRect(0, 25, 1280, 695) << 4 << c(3)
                                      << QStringList{c(3), t, s, c(1), c(2), c(4), ""};
    QTest::newRow("1 two tiles") << 1 << qint64(1) << QRect(0, 25, 1280, 695) << 2 << t
                                 << QStringList{t, s, c(1), c(2), "", "", ""};
    QTest::newRow("2 side strip") << 2 << qint64(0) << QRect(980, 25, 300, 695) << 4 << t
                                  << QStringList{t, s, c(1), c(2), c(3), c(4), ""};
    QTest::newRow("2 two tiles") << 2 << qint64(1) << QRect(980, 25, 300, 695) << 1 << t
                                 << QStringList{t, s, c(1), "", "", "", ""};
    QTest::newRow("3 row") << 3 << qint64(0) << QRect(0, 25, 1280, 140) << 5 << t
                           << QStringList{t, s, c(1), c(2), c(3), c(4), c(5)};
    QTest::newRow("4 teacher right") << 4 << qint64(0) << QRect(0, 25, 1280, 200) << 3 << t
                                     << QStringList{t, s, c(1), c(2), c(3), "", ""};
    QTest::newRow("5 frame") << 5 << qint64(0) << QRect(0, 25, 1280, 695) << 3 << s
                             << QStringList{s, t, c(1), c(2), c(3), "", ""};
}

void TestStageScreens::layoutsShowEveryoneInTheirSeat() {
    QFETCH(int, layout);
    QFETCH(qint64, pricePlan);
    QFETCH(QRect, stageRect);
    QFETCH(int, classmates);
    QFETCH(QString, mainSpeaker);
    QFETCH(QStringList, expected);

    StageFixture f;
    showClass(f, stageRect);
    f.enter(layout, mainSpeaker, 1, pricePlan);
    f.arrives(StageFixture::kTeacher);
    for (int i = 1; i <= classmates; ++i) {
        f.arrives(StageFixture::classmate(i));
    }
    f.stage->changeUI();
    // The wait runs the event loop, so timers started by the stage can fire before seats and
    // pixels are read.
    QTest::qWait(600); // the delayed passes
    // Seats are compared first because the pixel loop below takes each person from the expected
    // list.
    QCOMPARE(f.seats(), expected);

    // The grab has the host's own coordinates, so points mapped to the host index the image
    // directly as long as the device pixel ratio is 1.
    const QImage shot = f.host->grab().toImage();
    const QString folder = qEnvironmentVariable("DOLMESK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // The row "1 teacher main" becomes stage-1-teacher-main.png.
        const QString name =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        shot.save(folder + QStringLiteral("/stage-%1.png").arg(name));
    }

    // Every visible seat in use shows its person's picture at its centre.
    for (int seat = 0; seat < expected.size(); ++seat) {
        JK_StudentCameraView* tile = f.tile(seat);
        // A tile of zero width has no pixels to probe, and a free seat has no picture.
        if (tile->width() == 0 || expected.at(seat).isEmpty()) {
            continue;
        }
        // The student's own camera is drawn under the empty id, so the seat's id is translated
        // before its colour is looked up.
        const QString id = expected.at(seat) == StageFixture::kStudent ? QString() : expected.at(seat);
        // A fifth of the height below the centre keeps clear of the label: in a tile 100 high the
        // probe is 20 pixels down.
        const QPoint centre =
            tile->mapTo(f.host.get(), tile->rect().center() + QPoint(0, tile->height() / 5));
        QVERIFY2(near(shot.pixelColor(centre), colourOf(id)),
                 qPrintable(QStringLiteral("seat %1 (%2) shows %3")
                                .arg(seat)
                                .arg(expected.at(seat), shot.pixelColor(centre).name())));
    }
}

// The teacher not yet in (the grey teacher's seat with its notice), a classmate whose camera is
// closed, and the free seats of layout 5.
void TestStageScreens::emptySeatsAndClosedCameras() {
    StageFixture f;
    showClass(f, QRect(0, 25, 1280, 695));
    // The teacher is main speaker but never arrives, so seat 0 stays empty while the student and
    // classmates keep seats 1 to 3.
    f.enter(5, StageFixture::kTeacher);
    f.arrives(StageFixture::classmate(1));
    f.arrives(StageFixture::classmate(2));
    // Closing the camera must not cost classmate 2 the seat; the seat list below still expects
    // them in seat 3.
    f.stage->onUserVideoAvailable(StageFixture::classmate(2), false);
    f.stage->onUserAudioAvailable(StageFixture::classmate(1), false);
    f.stage->onUserVoiceVolume({{QString(), 60}}, 60);
    QTest::qWait(2200); // the delayed passes
    const QImage shot = f.host->grab().toImage();
    const QString folder = qEnvironmentVariable("DOLMESK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(folder + QStringLiteral("/stage-5-teacher-away.png"));
    }
    // Reads the grab at an offset from the tile's centre, with positive y pointing down.
    const auto at = [&](int seat, QPoint offset) {
        JK_StudentCameraView* tile = f.tile(seat);
        return shot.pixelColor(tile->mapTo(f.host.get(), tile->rect().center() + offset));
    };
    QCOMPARE(f.seats(), (QStringList{"", StageFixture::kStudent, StageFixture::classmate(1),
                                     StageFixture::classmate(2), "", "", ""}));
    QVERIFY(near(at(0, QPoint(120, 0)), QColor(0xD8, 0xD8, 0xD8))); // the teacher's seat, waiting
    QVERIFY(near(at(3, QPoint(60, 40)), QColor(0x2B, 0x2C, 0x2E))); // camera closed
    // A free seat and a closed camera have the same dark background, so only the notice texts
    // checked below tell them apart.
    QVERIFY(near(at(5, QPoint(60, 40)), QColor(0x2B, 0x2C, 0x2E))); // a free seat
    // Classmate 1 has only the sound off, so the picture must still be there.
    QVERIFY(near(at(2, QPoint(0, 20)), colourOf(StageFixture::classmate(1))));
    QCOMPARE(f.tile(3)->noticeLable()->text(), QStringLiteral("摄像头已关闭"));
    QCOMPARE(f.tile(5)->noticeLable()->text(), QStringLiteral("暂无学生"));
    QCOMPARE(f.tile(0)->centerLabel()->text(), QStringLiteral("暂无主讲人"));
}

// The reward cup is drawn where its animation says, over the class window, and lands on the tile.
void TestStageScreens::cupFlight() {
    StageFixture f;
    showClass(f, QRect(0, 25, 1280, 140));
    f.enter(3);
    f.arrives(StageFixture::kTeacher);
    f.arrives(StageFixture::classmate(1));
    f.arrives(StageFixture::classmate(2));
    f.stage->changeUI();
    JK_ImControlModel cup;
    cup.setType(QStringLiteral("cup"));
    cup.setUserId(StageFixture::classmate(2));
    f.stage->setImModel(cup);
    // The view is looked up straight after setImModel, so the cup must be created within that
    // call. QPointer turns null once the view is deleted, which can happen during any of the waits
    // below.
    QPointer<JK_CupAnimationView> view = f.host->findChild<JK_CupAnimationView*>();
    QVERIFY(view);
    const QString folder = qEnvironmentVariable("DOLMESK_SCREENSHOT_DIR");
    QElapsedTimer clock;
    clock.start();
    int seen = 0;
    for (int moment : {300, 1300, 2200}) {
        // Moments count from the start of the clock, so time spent grabbing and saving is
        // deducted: if the first shot ends at 420 ms, the next wait is 880 ms. A moment already
        // past gives 0 instead of a negative wait.
        QTest::qWait(qMax(0, moment - int(clock.elapsed())));
        if (!view) {
            break; // a busy machine: the flight is over already
        }
        // The pose is relative to the view; adding the view's position gives the coordinates of
        // the grab.
        const QRectF cupRect = view->pose().rect.translated(view->geometry().topLeft());
        const QImage shot = f.host->grab().toImage();
        if (!folder.isEmpty()) {
            shot.save(folder + QStringLiteral("/stage-cup-%1.png").arg(moment));
        }
        const QColor gold = shot.pixelColor(cupRect.center().toPoint());
        // A range rather than one colour, since the cup is shaded: (230, 180, 60) passes, while
        // the window background fails with its blue of 247.
        QVERIFY2(gold.red() > 190 && gold.green() > 120 && gold.blue() < 140, qPrintable(gold.name()));
        ++seen;
    }
    // Without this, a flight that ended before the first shot would pass with no cup checked.
    QVERIFY(seen >= 1);
    // Polls while events run until the view has been deleted, so a cup left over the window fails
    // the test after five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!view, 5000);
}

QTEST_MAIN(TestStageScreens)
#include "tst_stage_screens.moc"
