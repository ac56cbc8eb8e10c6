// One video tile: its three looks (empty seat, camera closed, video), the teacher's tile, the
// microphone mark and voice bar, the name, the cups and the main-speaker look.
#include "platform/UserDefaults.h"
#include "stage/JK_StudentCameraView.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Makes a member record. In these tests type 0 is nobody, 2 a closed camera and 3 running video;
// cups is the count shown beside the cup picture.
JK_EnterLiveRoomStudentModel member(const QString& id, const QString& name, qint64 type, qint64 cups = 0) {
    JK_EnterLiveRoomStudentModel m;
    m.setStudentID(id);
    m.setStudentName(name);
    m.setType(type);
    m.setCupCount(cups);
    return m;
}

} // namespace

// Each test gets a new host window and a new tile from init(), so looks set by one test cannot
// reach the next. Stored settings do outlive a test, which is why init() writes the teacher's
// account each time.
class TestStageTile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void freshTileShowsAnEmptySeat();
    void looksByMemberType_data();
    void looksByMemberType();
    void emptyTypeKeepsTheCameraClosedPlaceholderUntilReset();
    void teacherTileIsTheExactAccount_data();
    void teacherTileIsTheExactAccount();
    void teacherMaskFollowsVideoAndReset();
    void voiceBarFollowsLevelAndMicrophone();
    void nameWidthFollowsEachName();
    void cupsCountAndPulse();
    void mainSpeakerLook();

private:
    QTemporaryDir m_dir;
    // Owns the tile as its parent widget.
    std::unique_ptr<QWidget> m_host;
    // Not owned: it is deleted with m_host and dangles from cleanup() until the next init().
    JK_StudentCameraView* m_tile = nullptr;
};

void TestStageTile::initTestCase() {
    // Has to happen here, since Qt Test runs initTestCase() once before the first init(), and
    // init() already writes a setting.
    qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
}

void TestStageTile::init() {
    // Restores the teacher's account before each test, because teacherTileIsTheExactAccount()
    // overwrites it.
    UserDefaults::setValue(QStringLiteral("ownerAccount"), QStringLiteral("9001"));
    m_host = std::make_unique<QWidget>();
    m_host->resize(500, 400);
    m_tile = new JK_StudentCameraView(m_host.get());
    // The sizes expected below rest on this 400 by 300 tile, for example a voice bar of 200 at
    // level 50.
    m_tile->setGeometry(50, 50, 400, 300);
    // isVisible() is true only if all parents are shown as well, so without this every visibility
    // check on the tile's parts would fail.
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestStageTile::cleanup() {
    m_host.reset();
}

void TestStageTile::freshTileShowsAnEmptySeat() {
    QVERIFY(m_tile->cameraImageView()->isVisible());
    QCOMPARE(m_tile->placeholderPicture(), QStringLiteral("暂无学生"));
    QCOMPARE(m_tile->noticeLable()->text(), QStringLiteral("暂无学生"));
    QCOMPARE(m_tile->cupCountLabel()->text(), QStringLiteral("×0"));
    QVERIFY(m_tile->cupCountLabel()->isVisible());
    QVERIFY(!m_tile->nameView()->isVisible());
    QVERIFY(!m_tile->teacherMaskView()->isVisible());
    QVERIFY(!m_tile->speakerView()->isVisible());
    // The placeholder sits centred, 20 above the middle, a seventh of the tile each way.
    const QRect picture = m_tile->cameraImageView()->geometry();
    // Half of 400 is 200 across, and 300 / 2 - 20 = 130 down. The size is 400 / 7 = 57.1 by 300 /
    // 7 = 42.9. One pixel of slack covers rounding.
    QVERIFY(qAbs(picture.center().x() - 200) <= 1);
    QVERIFY(qAbs(picture.center().y() - 130) <= 1);
    QVERIFY(qAbs(picture.width() - 57) <= 1 && qAbs(picture.height() - 43) <= 1);
}

// The placeholder shows for types 0 and 2, the opaque cover for type 2 alone. The name strip goes
// with a present member, the cups with a present classmate but not the teacher, and the mask with
// the teacher's tile when nobody is there.
void TestStageTile::looksByMemberType_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<bool>("nameStrip");
    QTest::addColumn<bool>("cups");
    QTest::addColumn<bool>("mask");
    QTest::newRow("teacher, camera closed") << "9001" << qint64(2) << true << true << true << false << false;
    QTest::newRow("classmate, camera closed")
        << "100301" << qint64(2) << true << true << true << true << false;
    QTest::newRow("classmate, video") << "100301" << qint64(3) << false << false << true << true << false;
    QTest::newRow("teacher, video") << "9001" << qint64(3) << false << false << true << false << false;
    QTest::newRow("teacher, nobody") << "9001" << qint64(0) << true << false << false << false << true;
    QTest::newRow("classmate, nobody") << "100301" << qint64(0) << true << false << false << false << false;
}

void TestStageTile::looksByMemberType() {
    QFETCH(QString, id);
    QFETCH(qint64, type);
    QFETCH(bool, placeholder);
    QFETCH(bool, opaque);
    QFETCH(bool, nameStrip);
    QFETCH(bool, cups);
    QFETCH(bool, mask);
    // Starts from a playing tile: setIsPlayStudentCamera(false) brings up the mask on any tile by
    // itself, and the mask column is about what setModel() decides.
    m_tile->setIsPlayStudentCamera(true);
    m_tile->setModel(member(id, QStringLiteral("陈可欣"), type, 3));
    QCOMPARE(m_tile->cameraImageView()->isVisible(), placeholder);
    QCOMPARE(m_tile->overlayOpaque(), opaque);
    QCOMPARE(m_tile->nameView()->isVisible(), nameStrip);
    QCOMPARE(m_tile->microPhoneImageView()->isVisible(), nameStrip);
    QCOMPARE(m_tile->cupImageView()->isVisible(), cups);
    QCOMPARE(m_tile->cupCountLabel()->isVisible(), cups);
    QCOMPARE(m_tile->teacherMaskView()->isVisible(), mask);
    // The count is written even when the label is hidden, as on the teacher's tile.
    QCOMPARE(m_tile->cupCountLabel()->text(), QStringLiteral("×3"));
    QVERIFY(!m_tile->isCupPulsing()); // a record's count is shown without a pulse
    if (type == 2) {
        QCOMPARE(m_tile->placeholderPicture(), QStringLiteral("视频未授权"));
        QCOMPARE(m_tile->noticeLable()->text(), QStringLiteral("摄像头已关闭"));
    }
}

// An empty record does not bring back the empty-seat picture; only setIsReduction(true) does. The
// closed-camera record goes in first because a fresh tile already shows the empty-seat picture and
// would hide the difference.
void TestStageTile::emptyTypeKeepsTheCameraClosedPlaceholderUntilReset() {
    m_tile->setModel(member("100301", "张乐", 2));
    m_tile->setModel(JK_EnterLiveRoomStudentModel());
    QCOMPARE(m_tile->placeholderPicture(), QStringLiteral("视频未授权"));
    QCOMPARE(m_tile->noticeLable()->text(), QStringLiteral("摄像头已关闭"));
    m_tile->setIsReduction(true);
    QCOMPARE(m_tile->placeholderPicture(), QStringLiteral("暂无学生"));
    QCOMPARE(m_tile->noticeLable()->text(), QStringLiteral("暂无学生"));
    QVERIFY(!m_tile->nameView()->isVisible());
    QVERIFY(!m_tile->cupImageView()->isVisible());
}

// The account is compared as whole text. "09001" equals 9001 as a number and "9001abc" starts with
// the same digits, yet neither is the teacher. "teacher" and "student" would both convert to 0 and
// match if compared as numbers.
void TestStageTile::teacherTileIsTheExactAccount_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("teacher");
    QTest::newRow("same text") << "9001"
                               << "9001" << true;
    QTest::newRow("same number, other text") << "9001"
                                             << "09001" << false;
    QTest::newRow("same leading digits") << "9001"
                                         << "9001abc" << false;
    QTest::newRow("letters") << "t_9001"
                             << "t_9001" << true;
    QTest::newRow("no digits on either side") << "teacher"
                                              << "student" << false;
    QTest::newRow("no teacher stored") << ""
                                       << "" << false;
}

void TestStageTile::teacherTileIsTheExactAccount() {
    QFETCH(QString, owner);
    QFETCH(QString, id);
    QFETCH(bool, teacher);
    // Stored before setModel() and after the tile was built with "9001", so the tile must go by
    // the current setting and not one read at construction.
    UserDefaults::setValue(QStringLiteral("ownerAccount"), owner);
    m_tile->setModel(member(id, "x", 3));
    QCOMPARE(m_tile->isTeacherTile(), teacher);
    QCOMPARE(m_tile->cupImageView()->isVisible(), !teacher);
}

// Stopping the picture shows the mask whoever owns the tile, and setIsReduction(false) takes it
// away. What setIsReduction(true) does depends on the owner.
void TestStageTile::teacherMaskFollowsVideoAndReset() {
    m_tile->setModel(member("100301", "张乐", 3));
    m_tile->setIsPlayStudentCamera(false);
    QVERIFY(m_tile->teacherMaskView()->isVisible()); // on any tile
    m_tile->setIsReduction(false);
    QVERIFY(!m_tile->teacherMaskView()->isVisible());
    m_tile->setIsPlayStudentCamera(false);
    m_tile->setIsReduction(true);
    QVERIFY(!m_tile->teacherMaskView()->isVisible());
    m_tile->setModel(member("9001", "李老师", 3));
    // Resetting hides the mask on a classmate's tile but shows it on the teacher's, where an empty
    // tile means the teacher is away.
    m_tile->setIsReduction(true);
    QVERIFY(m_tile->teacherMaskView()->isVisible());
}

void TestStageTile::voiceBarFollowsLevelAndMicrophone() {
    m_tile->setModel(member("100301", "张乐", 3));
    m_tile->setIsCloseMic(false);
    m_tile->setVolum(50);
    // The width is the level's share of the tile: 50 of 100 on 400 pixels gives 200.
    QCOMPARE(m_tile->microPhoneVolum()->geometry(), QRect(0, 22, 200, 4));
    QVERIFY(m_tile->microPhoneVolum()->isVisible());

    m_tile->setIsCloseMic(true);
    // With the microphone closed the level is stored but the bar is not redrawn: volum() says 80
    // while the width stays 200 instead of 320.
    m_tile->setVolum(80);
    QVERIFY(!m_tile->microPhoneVolum()->isVisible());
    QCOMPARE(m_tile->volum(), 80u);
    QCOMPARE(m_tile->microPhoneVolum()->width(), 200); // the last drawn width

    m_tile->setIsCloseMic(false);
    // Opening the microphone shows the bar at its old width; the stored 80 is not drawn, and only
    // the next setVolum() changes it.
    QVERIFY(m_tile->microPhoneVolum()->isVisible());
    QCOMPARE(m_tile->microPhoneVolum()->width(), 200);
    m_tile->setVolum(100);
    QCOMPARE(m_tile->microPhoneVolum()->width(), 400);
    m_tile->setVolum(0);
    QCOMPARE(m_tile->microPhoneVolum()->width(), 0);
}

void TestStageTile::nameWidthFollowsEachName() {
    // The long name comes first so that the short one after it proves the label shrinks again. The
    // label stops at 80 pixels, while nameText() still returns the full name.
    m_tile->setModel(member("100305", "李卢卡斯同学", 3));
    QCOMPARE(m_tile->nameLable()->size(), QSize(80, 13));
    QCOMPARE(m_tile->nameText(), QStringLiteral("李卢卡斯同学"));
    m_tile->setModel(member("100302", "张乐", 3));
    QCOMPARE(m_tile->nameLable()->text(), QStringLiteral("张乐"));
    QVERIFY(m_tile->nameLable()->width() < 80);
    QCOMPARE(m_tile->nameLable()->width(), m_tile->nameLable()->fontMetrics().horizontalAdvance("张乐"));
    // The microphone mark follows the name.
    QCOMPARE(m_tile->microPhoneImageView()->x(), 3 + m_tile->nameLable()->width() + 5);
}

void TestStageTile::cupsCountAndPulse() {
    m_tile->setModel(member("100301", "张乐", 3, 2));
    const QSize resting = m_tile->cupImageView()->size();
    QCOMPARE(resting, QSize(14, 12));
    // Unlike a count arriving with setModel(), setCupCount() starts the pulse; it also updates the
    // stored record.
    m_tile->setCupCount(3);
    QCOMPARE(m_tile->cupCountLabel()->text(), QStringLiteral("×3"));
    QCOMPARE(m_tile->model().cupCount(), 3);
    QVERIFY(m_tile->isCupPulsing());
    // Must be read straight after setCupCount(), before the event loop can advance the animation.
    // QTRY_VERIFY below then runs the loop until the pulse is over.
    QVERIFY(m_tile->cupImageView()->width() > resting.width()); // enlarged first
    QTRY_VERIFY(!m_tile->isCupPulsing());
    QCOMPARE(m_tile->cupImageView()->size(), resting);
}

// The same centre notice serves two cases, a teacher who is away and a missing main speaker. The
// role changes its text, picture and size, and switching it off must restore the smaller notice
// font and hide the badge.
void TestStageTile::mainSpeakerLook() {
    m_tile->setIsPlayStudentCamera(false);
    QCOMPARE(qobject_cast<QLabel*>(m_tile->centerLabel())->text(), QStringLiteral("老师未进课堂"));
    QCOMPARE(m_tile->centerImageView()->size(), QSize(20, 19));
    QCOMPARE(m_tile->centerView()->size(), QSize(100, 60));
    m_tile->setIsMainSpeaker(true);
    QCOMPARE(m_tile->centerLabel()->text(), QStringLiteral("暂无主讲人"));
    QCOMPARE(m_tile->centerImageView()->size(), QSize(50, 62));
    QCOMPARE(m_tile->centerView()->size(), QSize(100, 100));
    QVERIFY(m_tile->speakerView()->isVisible());
    QCOMPARE(m_tile->speakerLabel()->text(), QStringLiteral("主讲席"));
    QCOMPARE(m_tile->speakerView()->geometry(), QRect(30, 30, 80, 30));
    QCOMPARE(m_tile->noticeLable()->font().pixelSize(), 20);
    m_tile->setIsMainSpeaker(false);
    QVERIFY(!m_tile->speakerView()->isVisible());
    QCOMPARE(m_tile->noticeLable()->font().pixelSize(), 12);
}

// Each test source has its own main() from this macro, so the two cannot be linked into one
// program.
QTEST_MAIN(TestStageTile)
#include "tst_stage_tile.moc"
