/*
 * Puts a stage on top of a fake engine and a local HTTP server, so that tests can play the
 * engine's part by calling the stage directly. The constructor prepares process-wide state and the
 * roster; build() must come next, because the other actions and the seat lookups use the stage it
 * creates. enter() then supplies a class model and a successful entry, after which arrives() and
 * leaves() move remote users in and out. Teardown runs in the opposite direction, once pending
 * requests are answered.
 */
#include "StageFixture.h"

#include "core/GetManager.h"
#include "core/Singleton.h"
#include "platform/UserDefaults.h"
#include "stage/JK_StudentCameraView.h"

#include <QColor>
#include <QPainter>
#include <QTest>

StageFixture::StageFixture() {
    // Set before the first use of the singleton and the user defaults below, so their values go
    // with the temporary file.
    qputenv("DOLMESK_SETTINGS_FILE", dir.filePath(QStringLiteral("settings.ini")).toUtf8());
    api.setHandler([](const LocalHttpServer::Request&) {
        return LocalHttpServer::json(R"({"code":200,"data":null,"msg":"成功"})");
    });
    QVERIFY(api.listen());
    qputenv("DOLMESK_API_BASE", (api.baseUrl() + QStringLiteral("/api")).toUtf8());
    Singleton::defaultSingleton()->setStudentID(kStudent);
    UserDefaults::setValue(QStringLiteral("ownerAccount"), kTeacher);
    // The fake is installed before the shared engine is requested, so the request yields the fake
    // that engine() hands to the tests.
    FakeRtcEngine::install();
    RtcEngine::sharedInstance();
    const QStringList names{QStringLiteral("陈可欣"), QStringLiteral("张乐"),     QStringLiteral("刘子涵"),
                            QStringLiteral("赵一诺"), QStringLiteral("李卢卡斯"), QStringLiteral("孙悦"),
                            QStringLiteral("周子墨")};
    auto self = std::make_shared<JKHomeCourseStudentListModel>();
    self->setStudentID(kStudent);
    self->setName(QStringLiteral("王小明"));
    roster.append(self);
    // The student is entry 0, so classmate i is at index i and starts with i cups: roster.at(2) is
    // "100302" with 2.
    for (int i = 1; i <= 7; ++i) {
        auto entry = std::make_shared<JKHomeCourseStudentListModel>();
        entry->setStudentID(classmate(i));
        entry->setName(names.at(i - 1));
        entry->setCupCount(i);
        roster.append(entry);
    }
}

StageFixture::~StageFixture() {
    // What the stage asked of the service is answered while the fixture's server is still up; a
    // request left on its way would fail later and show its error over the next test's window.
    QTest::qWaitFor([] { return GetManager::pendingRequestCount() == 0; }, 5000);
    // The host is the stage's parent and deletes it too. This happens while the fake engine is
    // still installed.
    host.reset();
    FakeRtcEngine::uninstall();
}

void StageFixture::build(const QSize& size) {
    host = std::make_unique<QWidget>();
    host->setWindowTitle(QStringLiteral("课堂"));
    host->resize(size);
    stage = new JK_TRTCView(QRect(QPoint(0, 0), size), 1, host.get());
    stage->setStudentListArray(roster);
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
}

JK_LiveModelPtr StageFixture::classModel(qint64 layout, const QString& mainSpeaker, qint64 studentType,
                                         qint64 pricePlan) const {
    auto model = std::make_shared<JK_LiveModel>();
    // Type 1 enters as "100231"; other types get the prefix and enter as "pt100231".
    model->setUserID(studentType == 1 ? kStudent : QStringLiteral("pt") + kStudent);
    model->setUserSig(QStringLiteral("sig"));
    model->setSdkAppId(QStringLiteral("1400"));
    model->setRoomID(8802);
    model->setOwnerAccount(kTeacher);
    model->setTeacherName(QStringLiteral("李老师"));
    model->setLayoutMode(layout);
    model->setMainSpeakerId(mainSpeaker);
    model->setSubjectClassID(QStringLiteral("300201"));
    model->setClassStudentType(studentType);
    model->setCupCount(4);
    model->setPricePlanType(pricePlan);
    return model;
}

void StageFixture::enter(qint64 layout, const QString& mainSpeaker, qint64 studentType, qint64 pricePlan) {
    stage->setModel(classModel(layout, mainSpeaker, studentType, pricePlan));
    stage->onEnterRoom(120);
}

void StageFixture::arrives(const QString& userId) {
    stage->onRemoteUserEnterRoom(userId);
    stage->onUserVideoAvailable(userId, true);
    stage->onUserAudioAvailable(userId, true);
}

void StageFixture::leaves(const QString& userId, int reason) {
    stage->onRemoteUserLeaveRoom(userId, reason);
}

RtcEventListener* StageFixture::listener() const {
    return engine() ? engine()->listener() : nullptr;
}

JK_StudentCameraView* StageFixture::tile(int seat) const {
    // value() returns a null pointer for a seat outside the list instead of failing.
    return stage->StudentCameraArray().value(seat);
}

QStringList StageFixture::seats() const {
    QStringList ids;
    for (JK_StudentCameraView* t : stage->StudentCameraArray()) {
        ids.append(t->model().studentID());
    }
    return ids;
}

int StageFixture::seatOf(const QString& userId) const {
    return int(seats().indexOf(userId));
}
