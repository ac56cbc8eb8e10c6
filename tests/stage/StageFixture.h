#pragma once

#include "fakes/FakeRtcEngine.h"
#include "stage/JK_TRTCView.h"
#include "support/LocalHttpServer.h"

#include <QTemporaryDir>
#include <QWidget>
#include <memory>

class JK_StudentCameraView;

// A stage in a host window of 1280 x 720 over the fake engine, with a class of a teacher and seven
// classmates in the roster. The student is "100231" (a participating student unless the test says
// otherwise), the teacher "t_9001", the classmates "100301" ... "100307".
class StageFixture {
public:
    static inline const QString kStudent = QStringLiteral("100231");
    static inline const QString kTeacher = QStringLiteral("t_9001");
    static QString classmate(int i) { return QStringLiteral("10030%1").arg(i); }

    // Settings in a temporary file, the fake engine installed.
    StageFixture();
    ~StageFixture();

    // Makes the host and the stage (layout type of the stage at creation: 1).
    void build(const QSize& size = QSize(1280, 720));
    // A class model of the layout, main speaker and student type.
    JK_LiveModelPtr classModel(qint64 layout, const QString& mainSpeaker = kTeacher, qint64 studentType = 1,
                               qint64 pricePlan = 0) const;
    // setModel and a successful room entry.
    void enter(qint64 layout, const QString& mainSpeaker = kTeacher, qint64 studentType = 1,
               qint64 pricePlan = 0);
    // A remote user comes in with the camera on (and, for a classmate, the microphone on).
    void arrives(const QString& userId);
    void leaves(const QString& userId, int reason = 1);

    FakeRtcEngine* engine() const { return FakeRtcEngine::created(); }
    RtcEventListener* listener() const;
    JK_StudentCameraView* tile(int seat) const;
    // The ids of the seven seats in order ("" for a free seat).
    QStringList seats() const;
    // The seat of the user's tile, or -1.
    int seatOf(const QString& userId) const;

    // The service: every request answered with success (the stage's sign-in lands here).
    LocalHttpServer api;
    std::unique_ptr<QWidget> host;
    JK_TRTCView* stage = nullptr;
    JKHomeCourseStudentList roster;
    QTemporaryDir dir;
};
