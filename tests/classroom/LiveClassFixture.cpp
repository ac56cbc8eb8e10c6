/*
 * Runs a live class window in a test process by putting fakes where the program looks for its
 * messaging client, engine and service. The constructor installs them process-wide and the
 * destructor takes them out, so two fixtures alive at once would replace each other's. A test gets
 * a window from open(), which can go on through enter() to the joined chat, then feeds it teacher
 * commands through the fake client and reads the outcome from the sent messages and the engine
 * journal.
 */
#include "LiveClassFixture.h"

#include "classroom/ClassroomSignalling.h"
#include "core/Singleton.h"
#include "devicecheck/PreClassCheckWindow.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// An engine whose calls outlive it.
class JournalEngine : public FakeRtcEngine {
public:
    explicit JournalEngine(QStringList* journal) : m_journal(journal) {}
    // `calls` belongs to the base class and is still alive here. An engine that saw A and B leaves
    // A, B, "engine destroyed".
    ~JournalEngine() override {
        *m_journal << calls;
        *m_journal << QStringLiteral("engine destroyed");
    }

private:
    QStringList* m_journal;
};

} // namespace

LiveClassFixture::LiveClassFixture() {
    // Set before the singleton is first used here, so a settings path looked up from now on lies
    // in the temporary directory.
    qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QStringLiteral("settings.ini")).toUtf8());
    Singleton::defaultSingleton()->setStudentID(QString::fromLatin1(kStudent));
    Singleton::defaultSingleton()->setIsFollow(false);
    server.listen();
    qputenv("DOLMESK_API_BASE", (server.baseUrl() + QStringLiteral("/api")).toUtf8());
    // serverTime is read at each request, so a test can move the clock between requests. The
    // double is exact up to 2^53, far above a value such as 1718416800000.
    server.setHandler([this](const LocalHttpServer::Request& request) {
        if (request.path == "/api/common/selectServerTime") {
            return LocalHttpServer::json(
                QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", double(serverTime)}})
                    .toJson());
        }
        return LocalHttpServer::json(R"({"code":200,"data":{},"msg":"ok"})");
    });
    ImClient::setSharedInstance(&im);
    QStringList* journal = &m_engineJournal;
    RtcEngine::setInstanceFactory([journal] { return std::make_unique<JournalEngine>(journal); });
}

LiveClassFixture::~LiveClassFixture() {
    // The engine goes first because its destructor writes to m_engineJournal, which lives until
    // this body ends. The factory and the client are cleared because both hold pointers into the
    // fixture.
    RtcEngine::destroySharedInstance();
    RtcEngine::setInstanceFactory(nullptr);
    ImClient::setSharedInstance(nullptr);
}

QStringList* LiveClassFixture::engineJournal() {
    return &m_engineJournal;
}

QStringList LiveClassFixture::engineCalls() const {
    QStringList calls = m_engineJournal;
    // A live engine has not written to the journal yet. If one engine did A and was destroyed, and
    // a second did B, the result is A, "engine destroyed", B.
    if (FakeRtcEngine* engine = FakeRtcEngine::created()) {
        calls << engine->calls;
    }
    return calls;
}

JK_LiveModelPtr LiveClassFixture::classModel(qint64 layoutMode) {
    auto model = std::make_shared<JK_LiveModel>();
    model->setClassStudentType(1);
    model->setUserID(QString::fromLatin1(kStudent));
    model->setUserSig(QStringLiteral("sig.100231.8801"));
    model->setGrounpID(QStringLiteral("board_8801"));
    model->setOwnerAccount(QString::fromLatin1(kTeacher));
    model->setRoomID(8801);
    model->setClassName(QStringLiteral("阅读拓展班"));
    model->setClassTimetableStartTime(QStringLiteral("1718416800000"));
    model->setEndTime(QStringLiteral("1718419800000"));
    model->setTeacherName(QStringLiteral("李静"));
    model->setHeadPic(QStringLiteral("https://static.example.com/avatar/teacher/50012.png"));
    model->setSdkAppId(QStringLiteral("20240001"));
    model->setLayoutMode(layoutMode);
    model->setMainSpeakerId(QString::fromLatin1(kTeacher));
    // enter() waits for exactly this group, so a different id here would make it time out.
    model->setChatGroupId(QStringLiteral("chat_8801"));
    model->setSubjectClassID(QStringLiteral("300101"));
    model->setVideoCode(QStringLiteral("0"));
    model->setOpenHandsRaised(true);
    model->setOpenPainting(false);
    model->setCupCount(3);
    model->setInTiwGroup(true);
    return model;
}

JKHomeCourseStudentList LiveClassFixture::roster() {
    JKHomeCourseStudentList list;
    // The first id equals kStudent, so the student under test is on the roster too.
    for (const auto& [id, name] : {std::pair{"100231", "王小明"}, {"100301", "陈可欣"}, {"100302", "张乐"}}) {
        auto entry = std::make_shared<JKHomeCourseStudentListModel>();
        entry->setStudentID(QString::fromUtf8(id));
        entry->setName(QString::fromUtf8(name));
        list.append(entry);
    }
    return list;
}

LiveDelays LiveClassFixture::shortDelays() {
    // Keep the ranking when changing a value: drawPermission at 60 has to stay below boardSettings
    // at 80.
    LiveDelays d;
    d.layoutFollowUp = 20;
    d.drawPermission = 60;
    d.boardSettings = 80;
    d.handBusy = 150;
    d.follow = 40;
    d.shareAccept = 40;
    d.shareCapture = 60;
    d.shareRestore = 40;
    d.logUpload = 50;
    d.overlayFrame = 30;
    return d;
}

std::unique_ptr<JK_LiveWindowController> LiveClassFixture::open(const JK_LiveModelPtr& model,
                                                                bool enterClass) {
    auto live = std::make_unique<JK_LiveWindowController>();
    // Neighbours and delays go in before the model and showWindow(), so loading already meets the
    // recorders and the short delays.
    live->setNeighbours(recordingNeighbours(seams));
    live->delays() = shortDelays();
    live->setModel(model);
    live->setStudentListArray(roster());
    live->showWindow();
    // The caller owns the window; this QPointer turns null once it is deleted.
    m_live = live.get();
    if (enterClass) {
        enter();
    }
    return live;
}

void LiveClassFixture::enter(JK_LiveWindowController* live) {
    if (live) {
        m_live = live;
    }
    // A failed check returns from this function only, so open() still hands back its window and
    // the test runs on.
    QVERIFY(m_live && m_live->deviceTestWC());
    m_live->deviceTestWC()->enterClick();
    // Logged in and in the chat group (the chat is set up as the join is answered).
    QTRY_VERIFY(im.joinedGroups().contains(QStringLiteral("chat_8801")));
}

void LiveClassFixture::command(const QJsonObject& json) {
    im.receive(FakeImClient::peerCustomMessage(QString::fromLatin1(kTeacher),
                                               QJsonDocument(json).toJson(QJsonDocument::Indented)));
}

void LiveClassFixture::command(const QString& type, const QString& state, const QString& modules,
                               const QString& userId) {
    JK_ImControlModel c;
    c.setType(type);
    c.setState(state);
    c.setModules(modules);
    c.setUserId(userId);
    im.receive(
        FakeImClient::peerCustomMessage(QString::fromLatin1(kTeacher), ClassroomSignalling::writeCommand(c)));
}

QList<QJsonObject> LiveClassFixture::sentToTeacher() const {
    QList<QJsonObject> list;
    for (const FakeImClient::Sent& sent : im.sent()) {
        if (sent.operation == FakeImClient::Operation::SendPeerCustom &&
            sent.receiverId == QLatin1String(kTeacher)) {
            // Data that is not a JSON object becomes an empty object and still takes its place in
            // the list.
            list << QJsonDocument::fromJson(sent.message.customData).object();
        }
    }
    return list;
}
