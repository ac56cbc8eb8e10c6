// Entering the room and the engine's events, over the fake engine: the settings and local capture at
// entry, the stored devices, a failed and a refused entry, the sign-in to the lesson, members, the
// teacher's absence countdown, the own lost connection, microphones and voice levels, screen shares,
// the delay figure and stalled pictures.
#include "StageFixture.h"
#include "core/EMRToast.h"
#include "core/Singleton.h"
#include "platform/NotificationCenter.h"
#include "stage/JK_StageRoomEntry.h"
#include "stage/JK_StageRoomEvents.h"
#include "stage/JK_StudentCameraView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {

const QString T = StageFixture::kTeacher;
const QString S = StageFixture::kStudent;
// Numbered from 1. In the tests where the teacher is the main speaker, the teacher has tile 0, the
// own student tile 1, and c(1) is expected in tile 2.
QString c(int i) {
    return StageFixture::classmate(i);
}

// Searches the whole widget tree below the window, so a toast counts as long as it exists.
// Comparing the full list therefore also proves that no other toast was put up.
QStringList toastTexts(QWidget* window) {
    QStringList texts;
    for (EMRToast* toast : window->findChildren<EMRToast*>()) {
        texts.append(toast->contentLabel()->text());
    }
    return texts;
}

} // namespace

// Each test builds its own fixture, then plays the engine: either through f.listener(), the
// pointer the stage registered, or by calling the stage's own handlers directly. The fake engine
// records calls as text, the name followed by the arguments, and most checks read that record.
class TestStageRoom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entryConfiguresTheEngineInOrder();
    void codecChoice_data();
    void codecChoice();
    void auditorEntersWithoutCameraOrMicrophone();
    void storedDevicesAreApplied();
    void failedEntryIsTriedAgain();
    void refusedEntryIsNotTriedAgain_data();
    void refusedEntryIsNotTriedAgain();
    void successfulEntrySignsIn();
    void classDecidesTypeAndMainSpeaker_data();
    void classDecidesTypeAndMainSpeaker();
    void membersAreAdmittedOnce();
    void observersAreNoMembers();
    void teacherAbsenceCountdown();
    void teacherLeavingTwiceRunsOneCountdown();
    void teacherPresenceIsReported();
    void ownLostConnectionIsNoTeacherLeaving_data();
    void ownLostConnectionIsNoTeacherLeaving();
    void classLostToTheNetworkEndsWithANotice();
    void microphoneAndVoiceLevels();
    void ownLevelIsZeroWhileTheTeacherClosedTheMicrophone();
    void screenSharesOfTheTeacherAndTheAnnouncedClassmate();
    void aClassmatesShareAndItsAnnouncementInEitherOrder_data();
    void aClassmatesShareAndItsAnnouncementInEitherOrder();
    void delayFigure_data();
    void delayFigure();
    void stalledPicturesAreAttachedAgain();
    void cameraOffShowsTheNotice();
    void fastModeMutesANewCamera();
    void leavingTheRoomLeavesTheClass();
    void keyPressesAreReportedOnce();
};

void TestStageRoom::entryConfiguresTheEngineInOrder() {
    StageFixture f;
    f.build();
    f.stage->setModel(f.classModel(1));
    // The whole record is compared, so an added, missing or moved call fails. The listener is
    // registered after joinRoom, and the microphone is started twice, with 2 before the camera and
    // with 3 at the end.
    QCOMPARE(f.engine()->calls, (QStringList{
                                    "setCameraEncoding 106 250 15 0 200",
                                    "setNetworkPreference 1",
                                    "setOutgoingVideoMirrored 0",
                                    "joinRoom 1400 100231 8802 0",
                                    "setVoiceLevelReportInterval 200",
                                    "setEventListener 1",
                                    "setFaceEnhancement 1",
                                    "startMicrophoneCapture 2",
                                    "startCameraCapture",
                                    "setOwnVideoMirrorType 2",
                                    "startMicrophoneCapture 3",
                                }));
    QCOMPARE(f.engine()->roomParams.userSig, QStringLiteral("sig"));
    QCOMPARE(f.engine()->faceEnhancement.beauty, 9.0);
    QVERIFY(f.engine()->faceEnhancement.sharpness);
    // The cast gives the address of the listener part of the stage, which can differ from the
    // address of the widget itself, and QCOMPARE needs both sides to have the same type.
    QCOMPARE(f.listener(), static_cast<RtcEventListener*>(f.stage));
    // Until the room is entered the own picture runs into a hidden preview widget, so nothing of
    // it is seen outside a seat.
    QCOMPARE(f.engine()->ownView(), f.stage->preview());
    QVERIFY(!f.stage->preview()->isVisible());

    // The own camera goes to its seat once the room is entered, mirrored as stored.
    Singleton::defaultSingleton()->setIsMirror(true);
    // Emptied so that the next comparison holds just what the entry itself causes. The mirror
    // setting was changed after setModel, so the type going from 2 to 1 shows that it is read
    // again at this point.
    f.engine()->calls.clear();
    // In these tests a positive number reports a successful entry; failures are given by the
    // rtc::Enter constants.
    f.listener()->roomEntered(35);
    QCOMPARE(f.engine()->calls, (QStringList{"setOwnVideoMirrorType 1", "moveOwnVideoTo"}));
    QCOMPARE(f.engine()->ownView(), f.tile(1));
    QCOMPARE(f.tile(1)->model().studentName(), QStringLiteral("我"));
    QCOMPARE(f.tile(1)->model().cupCount(), 4);
    // Called without an argument this reads the value, in spite of its name.
    QVERIFY(f.tile(1)->setMaskPosition());
    QVERIFY(!f.tile(1)->isCloseMic());
    QCOMPARE(f.stage->enterModelArray().size(), 1);
}

void TestStageRoom::codecChoice_data() {
    QTest::addColumn<QString>("videoCode");
    QTest::addColumn<QStringList>("calls");
    // Zero, an empty text and text that is no number all leave the engine's codec choice alone, so
    // no call is expected at all.
    QTest::newRow("0") << "0" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("not a number") << "h264" << QStringList();
    QTest::newRow("1") << "1" << QStringList{"setPreferredCodec 1"};
    // The stored number is translated and not handed through: "2" asks the engine for 0, while "1"
    // happens to stay 1.
    QTest::newRow("2") << "2" << QStringList{"setPreferredCodec 0"};
}

void TestStageRoom::codecChoice() {
    QFETCH(QString, videoCode);
    QFETCH(QStringList, calls);
    StageFixture f;
    f.build();
    auto model = f.classModel(2);
    model->setVideoCode(videoCode);
    f.stage->setModel(model);
    QStringList codec;
    // Picks out the codec calls only, so the row stays independent of the rest of the entry
    // sequence, which has its own test.
    for (const QString& call : f.engine()->calls) {
        if (call.startsWith("setPreferredCodec")) {
            codec.append(call);
        }
    }
    QCOMPARE(codec, calls);
    QVERIFY(f.engine()->calls.indexOf("setCameraEncoding 106 250 15 0 200") <
            f.engine()->calls.indexOf("setNetworkPreference 1"));
}

void TestStageRoom::auditorEntersWithoutCameraOrMicrophone() {
    StageFixture f;
    f.build();
    // The last argument makes the student an auditor. The engine is then told to stop both devices
    // instead of merely not starting them, and the user id in the room gets the prefix "pt".
    f.stage->setModel(f.classModel(1, T, 2));
    QCOMPARE(f.engine()->callCount("startMicrophoneCapture"), 0);
    QCOMPARE(f.engine()->callCount("startCameraCapture"), 0);
    QVERIFY(f.engine()->calls.contains("stopMicrophoneCapture"));
    QVERIFY(f.engine()->calls.contains("stopCameraCapture"));
    QCOMPARE(f.engine()->roomParams.userId, QStringLiteral("pt100231"));
    f.listener()->roomEntered(50);
    // A sign-in would travel through the local server and arrive a little later. Without this wait
    // the check for zero requests would pass before one could have come in.
    QTest::qWait(300);
    QCOMPARE(f.api.requests().size(), 0);
    QVERIFY(f.stage->enterModelArray().isEmpty());
    QCOMPARE(f.seatOf(S), -1);
    QCOMPARE(f.engine()->callCount("moveOwnVideoTo"), 0);
}

void TestStageRoom::storedDevicesAreApplied() {
    StageFixture f;
    f.build();
    Singleton* store = Singleton::defaultSingleton();
    // The devices have to be stored before setModel, because that is when they are applied. No
    // microphone id is set, so none is selected, and the speaker level "loud" is no number, so it
    // is dropped while "62" goes through.
    store->setSelectCameraId(QStringLiteral("cam-2"));
    store->setSelectLoudSpeakerId(QStringLiteral("spk-1"));
    store->setMicVoiceValue(QStringLiteral("62"));
    store->setLoudSpeakerVoiceValue(QStringLiteral("loud"));
    f.stage->setModel(f.classModel(1));
    QCOMPARE(f.engine()->deviceManager.calls,
             (QStringList{"makeDeviceCurrent 2 cam-2", "makeDeviceCurrent 1 spk-1",
                          "setCurrentDeviceLevel 0 62"}));
}

void TestStageRoom::failedEntryIsTriedAgain() {
    StageFixture f;
    f.build();
    f.stage->setModel(f.classModel(5));
    // The second joinRoom comes from within this call, with no event loop turn in between; the
    // first one was made by setModel.
    f.listener()->roomEntered(rtc::EnterUnreachable);
    // Entered again (the engine spaces the attempts out), no own tile, the passes still run.
    QCOMPARE(f.engine()->callCount("joinRoom"), 2);
    QCOMPARE(f.seatOf(S), -1);
    // A free tile is reset by a later pass, so this waits. It shows that the seating goes on
    // working although the room was not entered.
    QTRY_VERIFY(f.tile(3)->isReduction());
    f.listener()->roomEntered(rtc::EnterTimedOut);
    QCOMPARE(f.engine()->callCount("joinRoom"), 3);
    f.listener()->roomEntered(80);
    // A success ends the series: still three joins, and only now does the own student get a seat.
    QCOMPARE(f.engine()->callCount("joinRoom"), 3);
    QCOMPARE(f.seatOf(S), 1);
}

void TestStageRoom::refusedEntryIsNotTriedAgain_data() {
    QTest::addColumn<int>("result");
    // The column is an int, and QFETCH insists on exactly the type the column was declared with,
    // so the enum values are converted here.
    QTest::newRow("refused user or signature") << int(rtc::EnterRefused);
    QTest::newRow("no user id or signature") << int(rtc::EnterBadParams);
}

// The counterpart of the failed entry: trying again with the same user and signature would bring
// the same refusal, so the stage tells the user and stays idle.
void TestStageRoom::refusedEntryIsNotTriedAgain() {
    QFETCH(int, result);
    StageFixture f;
    f.build();
    f.stage->setModel(f.classModel(5));
    int backs = 0;
    f.stage->setBackBlock([&backs] { ++backs; });
    f.listener()->roomEntered(result);
    // Told once that the class cannot be entered; no new entry, the class stays until it is left.
    QCOMPARE(toastTexts(f.host.get()), QStringList{JK_StageRoomEntry::kRefusedNotice});
    QCOMPARE(f.engine()->callCount("joinRoom"), 1);
    QTRY_VERIFY(f.tile(3)->isReduction());
    // A repeated refusal must bring neither another attempt nor a second notice, and it must not
    // leave the class by itself: backs stays 0.
    f.listener()->roomEntered(result);
    QCOMPARE(f.engine()->callCount("joinRoom"), 1);
    QCOMPARE(toastTexts(f.host.get()).count(JK_StageRoomEntry::kRefusedNotice), 1);
    QCOMPARE(backs, 0);
    QCOMPARE(f.seatOf(S), -1);
    QCOMPARE(f.api.requests().size(), 0);
}

void TestStageRoom::successfulEntrySignsIn() {
    StageFixture f;
    f.build();
    f.enter(1);
    // The request runs over a real local connection and arrives only once the event loop has
    // turned, so the count has to be waited for.
    QTRY_COMPARE(f.api.requests().size(), 1);
    const auto request = f.api.requests().constFirst();
    QCOMPARE(request.path, QByteArray("/api/student/signIn"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The two ids differ in JSON type: the timetable id goes out as a string, the class id as a
    // number. QJsonValue compares the type as well, so sending 300201 as a number would fail here.
    QCOMPARE(body.value("classTimetableId"), QJsonValue("300201"));
    QVERIFY(body.value("classInfoId").isDouble());
    QCOMPARE(body.value("classInfoId").toInt(), 8802);
    // Entered again later (the engine reports a second entry): signed in again, still one own tile.
    f.listener()->roomEntered(20);
    // Signing in is repeated with each entry, but seating is not: the own student must not appear
    // twice in the tiles or in the member list.
    QTRY_COMPARE(f.api.requests().size(), 2);
    QCOMPARE(f.seats().count(S), 1);
    QCOMPARE(f.stage->enterModelArray().size(), 1);
}

void TestStageRoom::classDecidesTypeAndMainSpeaker_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("mainSpeaker");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("ownSeat");
    QTest::addColumn<bool>("speakerAway");
    // The named classmate is not in the room. Tile 0 is kept for that speaker and the own student
    // moves to seat 2, one further than when the teacher speaks.
    QTest::newRow("5 with a classmate speaking") << 5 << c(2) << c(2) << 2 << true;
    // This layout ignores the named speaker and puts the teacher in, so no classmate can count as
    // an absent speaker either.
    QTest::newRow("3 is always the teacher's") << 3 << c(2) << T << 1 << false;
    QTest::newRow("1 student speaks") << 1 << S << S << 0 << false;
    // The teacher has not arrived here, yet speakerAway is false: the flag is about a classmate
    // who speaks, not about the teacher.
    QTest::newRow("1 teacher speaks") << 1 << T << T << 1 << false;
}

void TestStageRoom::classDecidesTypeAndMainSpeaker() {
    QFETCH(int, layout);
    QFETCH(QString, mainSpeaker);
    QFETCH(QString, expected);
    QFETCH(int, ownSeat);
    QFETCH(bool, speakerAway);
    StageFixture f;
    f.build();
    // Starts from a layout that no row uses, so the type compared below can only have come from
    // the class model.
    f.stage->setType(2);
    f.enter(layout, mainSpeaker);
    QCOMPARE(f.stage->type(), layout);
    QCOMPARE(f.stage->mainSpeakerUserID(), expected);
    QCOMPARE(f.seatOf(S), ownSeat);
    QCOMPARE(f.stage->mainSpeakerStudentLeave(), speakerAway);
}

void TestStageRoom::membersAreAdmittedOnce() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.stage->onRemoteUserEnterRoom(c(1));
    // The engine can report the same person again, so the second call must change nothing: own
    // student plus one classmate makes 2.
    f.stage->onRemoteUserEnterRoom(c(1));
    QCOMPARE(f.stage->enterModelArray().size(), 2);
    const auto member = f.stage->enterModelArray().at(1);
    QCOMPARE(member.studentID(), c(1));
    QCOMPARE(member.studentName(), QStringLiteral("陈可欣"));
    QCOMPARE(member.cupCount(), 1);
    QCOMPARE(member.type(), 2); // until the camera is reported
    f.stage->onUserVideoAvailable(c(1), true);
    // The camera report changes the entry in the member list and not just the tile: type 2 turns
    // into 3.
    QCOMPARE(f.stage->enterModelArray().at(1).type(), 3);
    f.leaves(c(1));
    QCOMPARE(f.stage->enterModelArray().size(), 1);
    QCOMPARE(f.seatOf(c(1)), -1);
}

void TestStageRoom::observersAreNoMembers() {
    StageFixture f;
    f.build();
    f.enter(5);
    // Taken after the own entry, so that any engine call caused by the three ids would show as a
    // difference.
    const int before = f.engine()->calls.size();
    for (const QString& id :
         {QStringLiteral("patrol_7"), QStringLiteral("audit_3"), QStringLiteral("share_") + T}) {
        f.stage->onRemoteUserEnterRoom(id);
    }
    QCOMPARE(f.stage->enterModelArray().size(), 1);
    QCOMPARE(f.engine()->calls.size(), before); // nobody placed
    // An id that merely contains the teacher's, as the share account does, must not pass for the
    // teacher being present.
    QVERIFY(!f.stage->teacherInRoom());
}

void TestStageRoom::teacherAbsenceCountdown() {
    StageFixture f;
    f.build();
    f.enter(1);
    int backs = 0;
    f.stage->setBackBlock([&backs] { ++backs; });
    f.arrives(T);
    QVERIFY(f.stage->teacherInRoom());
    // The second argument is the reason for leaving and picks the text: 0 announces that the
    // lesson is over, 1 asks the student to wait for the teacher. The countdown starts either way.
    f.leaves(T, 0);
    QVERIFY(!f.stage->teacherInRoom());
    QCOMPARE(toastTexts(f.host.get()), QStringList{QStringLiteral("本次课堂已结束!")});
    QVERIFY(f.stage->timer());
    QVERIFY(f.stage->timer()->isActive());
    QCOMPARE(f.stage->timer()->interval(), 1000);
    QCOMPARE(f.stage->time(), 180);
    QCOMPARE(f.seatOf(T), -1);
    QVERIFY(f.tile(0)->teacherMaskView()->isVisible());

    // 180 ticks count down; the 181st leaves the class and ends the countdown.
    for (int tick = 0; tick < 180; ++tick) {
        // The tick handler is called directly, so three minutes pass without waiting for the
        // timer.
        f.stage->timeji();
    }
    // Reaching 0 does not leave the class yet; it takes one more tick. The same tick also drops
    // the timer and puts the figure back to 180.
    QCOMPARE(f.stage->time(), 0);
    QCOMPARE(backs, 0);
    f.stage->timeji();
    QCOMPARE(backs, 1);
    QVERIFY(!f.stage->timer());
    QCOMPARE(f.stage->time(), 180);

    // The teacher coming back stops a countdown; leaving again starts it from 180.
    f.arrives(T);
    f.leaves(T, 1);
    QTRY_VERIFY(toastTexts(f.host.get()).contains(QStringLiteral("老师已退出课堂，请耐性等待老师重新进入")));
    // Leaves 80 on the clock, so the 180 checked after the next departure proves a fresh start and
    // not a continued count.
    for (int tick = 0; tick < 100; ++tick) {
        f.stage->timeji();
    }
    f.arrives(T);
    QVERIFY(!f.stage->timer());
    f.leaves(T, 1);
    QCOMPARE(f.stage->time(), 180);
    // The owner's teardown drops the countdown through the timer reference.
    QPointer<QTimer> running = f.stage->timer();
    f.stage->setTimer(nullptr);
    // The QPointer turns null when the timer is really destroyed, which may be put off to the
    // event loop, hence the wait. Dropping the timer this way must not count as leaving, so backs
    // remains 1.
    QTRY_VERIFY(!running);
    QCOMPARE(backs, 1);
}

void TestStageRoom::teacherLeavingTwiceRunsOneCountdown() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(T);
    f.leaves(T);
    QPointer<QTimer> first = f.stage->timer();
    f.leaves(T);
    // The first timer has to be destroyed, not just replaced, or both would count down and the
    // three minutes would pass in half the time.
    QTRY_VERIFY(!first);
    int running = 0;
    for (QTimer* timer : f.stage->findChildren<QTimer*>()) {
        // The stage may own other timers, so only running ones with the countdown's interval of
        // 1000 ms are counted.
        running += timer->isActive() && timer->interval() == 1000 ? 1 : 0;
    }
    QCOMPARE(running, 1);
}

void TestStageRoom::teacherPresenceIsReported() {
    StageFixture f;
    f.build();
    f.enter(1);
    QList<bool> reports;
    f.stage->setTeacherLeaveBlock([&reports](bool left) { reports.append(left); });
    f.stage->onRemoteUserEnterRoom(T);
    f.stage->onUserVideoAvailable(T, true);
    f.stage->onUserVideoAvailable(T, false);
    f.leaves(T);
    f.stage->onRemoteUserEnterRoom(c(1));
    // One report each for the arrival, the camera going on and the camera going off, all saying
    // "not left", then true for the departure. The classmate who comes in last adds nothing.
    QCOMPARE(reports, (QList<bool>{false, false, false, true}));
}

void TestStageRoom::ownLostConnectionIsNoTeacherLeaving_data() {
    QTest::addColumn<bool>("teacherBack");
    QTest::newRow("the teacher is there again") << true;
    QTest::newRow("the teacher left meanwhile") << false;
}

void TestStageRoom::ownLostConnectionIsNoTeacherLeaving() {
    QFETCH(bool, teacherBack);
    const QString teacherLeft = QStringLiteral("老师已退出课堂，请耐性等待老师重新进入");
    StageFixture f;
    f.build();
    f.enter(1);
    QList<bool> teacherReports;
    f.stage->setTeacherLeaveBlock([&teacherReports](bool left) { teacherReports.append(left); });
    f.arrives(T);
    f.arrives(c(1));
    // Drops the reports from the teacher's arrival, so the list holds only what the outage causes.
    teacherReports.clear();

    // The engine lost its own connection: it says so, then reports everyone out of reach.
    f.listener()->engineWarning(rtc::WarningRoomReconnecting, QStringLiteral("lost"), {});
    // After the reconnecting warning, a departure says nothing about the other person. Seats are
    // emptied and the teacher counts as absent, but the notice, the countdown and the report are
    // held back until the connection is restored.
    f.listener()->remoteUserLeft(T, rtc::LeftDropped);
    f.listener()->remoteUserLeft(c(1), rtc::LeftDropped);
    QCOMPARE(toastTexts(f.host.get()), QStringList{JK_StageRoomEvents::kReconnectingNotice});
    QVERIFY(!f.stage->timer());
    QVERIFY(!f.stage->teacherInRoom());
    QVERIFY(teacherReports.isEmpty());
    QCOMPARE(f.seatOf(T), -1);
    QCOMPARE(f.seatOf(c(1)), -1);

    // Back in the room.
    if (teacherBack) {
        f.listener()->remoteUserEntered(T);
    }
    f.listener()->remoteUserEntered(c(1));
    // The engine first names the people it finds and then reports the re-entry. Only at this
    // second step is the teacher's absence judged, so a teacher who is back by then sets off
    // nothing.
    f.listener()->roomReentered();
    QCOMPARE(f.stage->teacherInRoom(), teacherBack);
    QCOMPARE(bool(f.stage->timer()), !teacherBack);
    QCOMPARE(toastTexts(f.host.get()).contains(teacherLeft), !teacherBack);
    QCOMPARE(teacherReports.contains(true), !teacherBack);
    if (!teacherBack) {
        QCOMPARE(f.stage->time(), 180);
    }
    // Later a real leave of the teacher is announced as before.
    f.arrives(T);
    // The holding back must end with the re-entry, or a later real departure would go unnoticed.
    f.leaves(T, 1);
    QVERIFY(f.stage->timer());
    QTRY_VERIFY(toastTexts(f.host.get()).contains(teacherLeft));
}

void TestStageRoom::classLostToTheNetworkEndsWithANotice() {
    StageFixture f;
    f.build();
    f.enter(1);
    // The owner's teardown closes the class's window and shows another one (home).
    QWidget home;
    // The closing notice needs a window that outlives the class, so this one plays the part of the
    // page the user returns to.
    home.resize(800, 600);
    int backs = 0;
    f.stage->setBackBlock([&] {
        ++backs;
        // Destroys the class window while the stage is still handling the engine's report. The
        // notice therefore cannot rely on that window and is looked for on home afterwards.
        f.host.reset();
        home.show();
    });
    f.listener()->engineWarning(rtc::WarningRoomReconnecting, QStringLiteral("lost"), {});
    f.listener()->engineError(rtc::ErrorRoomLost, QStringLiteral("gave up"), {});
    // Error and departure both follow from one lost connection, yet the class may be left only
    // once.
    f.listener()->roomLeft(rtc::LeftConnectionLost);
    QCOMPARE(backs, 1);
    QTRY_COMPARE(toastTexts(&home), QStringList{JK_StageRoomEvents::kClassLostNotice});
}

void TestStageRoom::microphoneAndVoiceLevels() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(T);
    f.arrives(c(1));
    f.stage->onUserAudioAvailable(c(1), false);
    QVERIFY(f.tile(2)->isCloseMic());
    // The classmate is entry 1 of the member list even though the teacher came in earlier, so tile
    // numbers and list positions must not be mixed up.
    QVERIFY(f.stage->enterModelArray().at(1).isCloseMic());
    f.stage->onUserAudioAvailable(c(1), true);
    QVERIFY(!f.tile(2)->isCloseMic());

    // An empty user id stands for the own microphone. The separate total of 80 shows up in none of
    // the three tiles.
    f.stage->onUserVoiceVolume({{T, 70}, {c(1), 30}, {QString(), 55}}, 80);
    QCOMPARE(f.tile(0)->volum(), 70u);
    QCOMPARE(f.tile(2)->volum(), 30u);
    QCOMPARE(f.tile(1)->volum(), 55u); // the own level
    f.stage->onUserVoiceVolume({{c(1), 140}}, 80);
    // Levels are capped at 100: a reported 140 arrives as 100.
    QCOMPARE(f.tile(2)->volum(), 100u);

    // The student as main speaker: the own level goes to tile 0, a moment later.
    JK_ImControlModel speaker;
    speaker.setType(QStringLiteral("mainSpeakerId"));
    speaker.setState(S);
    f.stage->setImModel(speaker);
    // The own level has to follow the student to the new seat; sent to the old tile 1, the
    // speaker's bar would stay still. Reseating happens in the event loop, so the result is
    // awaited.
    f.stage->onUserVoiceVolume({{QString(), 42}}, 42);
    QTRY_COMPARE(f.tile(0)->volum(), 42u);
    QCOMPARE(f.tile(0)->model().studentID(), S);
}

void TestStageRoom::ownLevelIsZeroWhileTheTeacherClosedTheMicrophone() {
    StageFixture f;
    f.build();
    f.enter(1);
    JK_ImControlModel mic;
    mic.setType(QStringLiteral("mic"));
    mic.setState(QStringLiteral("0"));
    f.stage->setImModel(mic);
    // The engine still reports 60 here. The stage itself shows 0 while the teacher's order is in
    // force, and the same report counts again after the order "1".
    f.stage->onUserVoiceVolume({{QString(), 60}}, 60);
    QCOMPARE(f.tile(1)->volum(), 0u);
    mic.setState(QStringLiteral("1"));
    f.stage->setImModel(mic);
    f.stage->onUserVoiceVolume({{QString(), 60}}, 60);
    QCOMPARE(f.tile(1)->volum(), 60u);
    QVERIFY(f.tile(1)->microPhoneVolum()->isVisible());
}

void TestStageRoom::screenSharesOfTheTeacherAndTheAnnouncedClassmate() {
    StageFixture f;
    f.build();
    f.enter(1);
    QStringList reports;
    f.stage->setScreenShareBolck([&reports](bool on, const QString& id) {
        reports.append(QStringLiteral("%1 %2").arg(on ? "on" : "off", id));
    });
    f.stage->onUserSubStreamAvailable(T, true);
    f.stage->onUserSubStreamAvailable(c(2), true); // not announced: not shown
    f.stage->setNStudentId(c(3));
    f.stage->onUserSubStreamAvailable(c(3), true);
    f.stage->setNStudentId(QString());              // the owner forgets it when the share view closes...
    f.stage->onUserSubStreamAvailable(c(3), false); // ...its end is reported all the same
    // The end of a share is passed on only if its start was: c(2) was never reported as on, so
    // nothing follows here.
    f.stage->onUserSubStreamAvailable(c(2), false);
    // The first screen picture of the teacher reports the share once more, while a camera picture
    // and the screen picture of a classmate who was not announced report nothing.
    f.stage->onFirstVideoFrame(T, rtc::ScreenStream, 1280, 720);
    f.stage->onFirstVideoFrame(T, rtc::CameraStream, 480, 270);
    f.stage->onFirstVideoFrame(c(1), rtc::ScreenStream, 1280, 720);
    const QString shareUser = QStringLiteral("share_") + T;
    // Entering alone is silent. The share account's video counts as the share starting and its
    // leaving as the share ending, and it never takes a seat.
    f.stage->onRemoteUserEnterRoom(shareUser);
    f.stage->onUserVideoAvailable(shareUser, true);
    f.leaves(shareUser);
    f.stage->onUserSubStreamAvailable(T, false);
    // Seven reports in the order of the calls above. The teacher shows up twice as "on", once for
    // the stream and once for its first picture, but only once as "off".
    QCOMPARE(reports, (QStringList{"on " + T, "on " + c(3), "off " + c(3), "on " + T, "on " + shareUser,
                                   "off " + shareUser, "off " + T}));
    QCOMPARE(f.seatOf(shareUser), -1);
}

void TestStageRoom::aClassmatesShareAndItsAnnouncementInEitherOrder_data() {
    // Steps: "on N" / "off N" the sub stream of classmate N, "name N" the teacher names classmate N
    // ("name -" names nobody), "leave N" classmate N leaves the room.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("reports");
    QTest::newRow("named first") << QStringList{"name 3", "on 3", "off 3"} << QStringList{"on 3", "off 3"};
    QTest::newRow("stream first") << QStringList{"on 3", "name 3", "off 3"} << QStringList{"on 3", "off 3"};
    QTest::newRow("named twice") << QStringList{"on 3", "name 3", "name 3"} << QStringList{"on 3"};
    QTest::newRow("another classmate named") << QStringList{"on 2", "name 3"} << QStringList{};
    // A stream that began before the naming is remembered, so it has to be forgotten when it ends
    // or its sender leaves. Otherwise the later naming would open a share that no longer exists.
    QTest::newRow("the stream went before the naming")
        << QStringList{"on 3", "off 3", "name 3"} << QStringList{};
    QTest::newRow("the classmate left before the naming")
        << QStringList{"on 3", "leave 3", "name 3"} << QStringList{};
    // Both waiting streams stay remembered while somebody else is named, so naming 2 reports its
    // share although it began long before. Naming nobody sends no "off".
    QTest::newRow("named again after nobody")
        << QStringList{"on 3", "on 2", "name 3", "name -", "name 2"} << QStringList{"on 3", "on 2"};
}

void TestStageRoom::aClassmatesShareAndItsAnnouncementInEitherOrder() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, reports);
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(T);
    for (int i = 1; i <= 3; ++i) {
        f.arrives(c(i));
    }
    QStringList seen;
    f.stage->setScreenShareBolck([&seen](bool on, const QString& id) {
        seen.append(QStringLiteral("%1 %2").arg(on ? "on" : "off", id));
    });
    for (const QString& step : steps) {
        const QStringList parts = step.split(' ');
        // A dash becomes an empty id, the way the owner clears the name.
        const QString who = parts.at(1) == "-" ? QString() : c(parts.at(1).toInt());
        if (parts.at(0) == "name") {
            f.stage->setNStudentId(who);
        } else if (parts.at(0) == "leave") {
            f.leaves(who);
        } else {
            f.stage->onUserSubStreamAvailable(who, parts.at(0) == "on");
        }
    }
    // The rows use the short numbers from the steps; here they are turned into the full ids that
    // the stage reports.
    QStringList expected;
    for (const QString& report : reports) {
        const QStringList parts = report.split(' ');
        expected.append(parts.at(0) + ' ' + c(parts.at(1).toInt()));
    }
    QCOMPARE(seen, expected);
}

void TestStageRoom::delayFigure_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("rtt");
    // A list, so that an empty one can say that the callback must not run at all, which is
    // different from an empty figure.
    QTest::addColumn<QStringList>("figures");
    QTest::newRow("good") << "" << 1 << 42 << QStringList{"42"};
    QTest::newRow("poor") << "" << 3 << 180 << QStringList{"180"};
    QTest::newRow("very bad") << "" << 5 << 1500 << QStringList{"1500"};
    // A level made by loss on a short round trip: the figure is of the level's band.
    QTest::newRow("lossy but near: bad") << "" << 4 << 12 << QStringList{"301"};
    // Levels 4 and 5 begin at 301 and level 3 at 100, so a shorter round trip is lifted to that
    // start: 3 becomes 301 and 8 becomes 100. Otherwise a small number would contradict a bad
    // connection.
    QTest::newRow("lossy but near: very bad") << "" << 5 << 3 << QStringList{"301"};
    QTest::newRow("lossy but near: poor") << "" << 3 << 8 << QStringList{"100"};
    // The same idea from above: a good level ends at 99, so 140 is lowered to it.
    QTest::newRow("longer than its band: good") << "" << 2 << 140 << QStringList{"99"};
    QTest::newRow("far: as measured") << "" << 5 << 5000 << QStringList{"5000"};
    // Level 6 gives a text and does not look at the round trip. For level 2 the same -1 gives no
    // figure, since nothing has been measured.
    QTest::newRow("down") << "" << 6 << -1 << QStringList{"不可用"};
    QTest::newRow("unknown") << "" << 0 << 30 << QStringList();
    QTest::newRow("no round trip yet") << "" << 2 << -1 << QStringList();
    QTest::newRow("someone else's") << "100301" << 1 << 42 << QStringList();
}

void TestStageRoom::delayFigure() {
    QFETCH(QString, userId);
    QFETCH(int, quality);
    QFETCH(int, rtt);
    QFETCH(QStringList, figures);
    StageFixture f;
    f.build();
    f.enter(1);
    QStringList got;
    f.stage->setNetWorkCheckBlock([&got](const QString& figure) { got.append(figure); });
    f.listener()->networkQuality(rtc::QualityInfo{userId, quality, rtt}, {});
    QCOMPARE(got, figures);
}

void TestStageRoom::stalledPicturesAreAttachedAgain() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(c(1));
    f.arrives(c(2));
    f.engine()->calls.clear();
    rtc::Statistics stats;
    // The first classmate's last value is 0 although size and 15 are still filled in, and that is
    // what counts as stalled. The second camera has 250 there and is left alone, and a screen
    // stream is not considered even with zeros throughout.
    stats.remote = {{c(1), rtc::CameraStream, 480, 270, 15, 0},
                    {c(2), rtc::CameraStream, 480, 270, 15, 250},
                    {c(2), rtc::ScreenStream, 0, 0, 0, 0}};
    f.listener()->statistics(stats);
    QCOMPARE(f.engine()->calls, QStringList{"updateRemoteVideo " + c(1) + " 1"});
    // The picture is attached to the tile the classmate already has; nobody is moved.
    QCOMPARE(f.engine()->viewOf(c(1), 1), f.tile(2));
}

void TestStageRoom::cameraOffShowsTheNotice() {
    StageFixture f;
    f.build();
    f.enter(1);
    f.arrives(c(1));
    // Closing the camera has to reach three places: the tile with its notice, the engine, which
    // detaches the picture, and the member list. Opening it again must clear the opaque cover, or
    // the picture would stay hidden.
    f.stage->onUserVideoAvailable(c(1), false);
    QCOMPARE(f.tile(2)->model().type(), 2);
    QCOMPARE(f.tile(2)->noticeLable()->text(), QStringLiteral("摄像头已关闭"));
    QVERIFY(f.tile(2)->overlayOpaque());
    QVERIFY(f.engine()->calls.contains("detachRemoteVideo " + c(1) + " 1"));
    QCOMPARE(f.stage->enterModelArray().at(1).type(), 2);
    f.stage->onUserVideoAvailable(c(1), true);
    QCOMPARE(f.tile(2)->model().type(), 3);
    QVERIFY(!f.tile(2)->overlayOpaque());
}

void TestStageRoom::fastModeMutesANewCamera() {
    StageFixture f;
    f.build();
    f.enter(5);
    f.arrives(T);
    f.stage->setOpenRapidMode(true);
    QVERIFY(f.stage->model()->openRapidMode());
    f.arrives(c(1));
    QCOMPARE(f.tile(2)->model().type(), 3);
    // The new camera is first shown as open and blocked a moment later, so the type goes from 3 to
    // 2 only once the event loop runs.
    QTRY_COMPARE(f.tile(2)->model().type(), 2);
    QVERIFY(f.engine()->calls.contains("setRemoteVideoBlocked " + c(1) + " 1 1"));
    QCOMPARE(f.engine()->callCount("setRemoteVideoBlocked " + T + " 1 1"), 0);
    QCOMPARE(f.engine()->callCount("setRemoteVideoBlocked " + S), 0);
    // The two spaces are what a recorded call with an empty user id would look like.
    QCOMPARE(f.engine()->callCount("setRemoteVideoBlocked  "), 0); // no call for a free tile
    QCOMPARE(f.tile(0)->model().type(), 3);
    QVERIFY(f.tile(4)->isReduction());
}

void TestStageRoom::leavingTheRoomLeavesTheClass() {
    StageFixture f;
    f.build();
    f.enter(1);
    int backs = 0;
    f.stage->setBackBlock([&backs] { ++backs; });
    f.listener()->roomLeft(0);
    QCOMPARE(backs, 1);
    // The owner may drop the stage from inside the callback.
    f.stage->setBackBlock([&f] { delete f.stage; });
    // The callback deletes the stage while this call is still running inside it, so the stage must
    // not touch its own members after running the callback. The listener has to be cleared as
    // well, or the engine would keep a dangling pointer.
    f.listener()->roomLeft(2);
    QVERIFY(!f.listener());
}

void TestStageRoom::keyPressesAreReportedOnce() {
    StageFixture f;
    f.build();
    QObject observer;
    int posts = 0;
    NotificationCenter::defaultCenter()->addObserver(&observer, QStringLiteral("ResetShareView"),
                                                     [&posts](const Notification&) { ++posts; });
    f.host->activateWindow();
    // Sent to the native window and not to a widget, so the key takes the way through the
    // application that the stage watches. Press and release together must give one notification,
    // hence 2 after two keys.
    QTest::keyClick(f.host->windowHandle(), Qt::Key_A);
    QTest::keyClick(f.host->windowHandle(), Qt::Key_Escape); // not in full view: only reported
    QCOMPARE(posts, 2);
    QVERIFY(!f.stage->isScreen());
    // The key monitor goes with the stage.
    delete f.stage;
    // A monitor left behind would post again here, or run on a stage that is gone.
    QTest::keyClick(f.host->windowHandle(), Qt::Key_B);
    QCOMPARE(posts, 2);
}

// Creates the application object that the widgets, timers and waiting macros above depend on.
QTEST_MAIN(TestStageRoom)
#include "tst_stage_room.moc"
