#pragma once

#include "RecordingNeighbours.h"
#include "classroom/JK_LiveWindowController.h"
#include "fakes/FakeImClient.h"
#include "fakes/FakeRtcEngine.h"
#include "support/LocalHttpServer.h"

#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

// A live class for tests: the window's stage and board record what they are told, the chat and the
// device check are the real ones, the messaging client and the audio/video engine are fakes, and a
// local server answers the service's paths. The
// window's delays are shortened (their order kept).
class LiveClassFixture {
public:
    static constexpr const char* kTeacher = "t_50012";
    static constexpr const char* kStudent = "100231";

    LiveClassFixture();
    ~LiveClassFixture();

    // A class of the sandbox's kind in the layout.
    static JK_LiveModelPtr classModel(qint64 layoutMode);
    static JKHomeCourseStudentList roster();
    static LiveDelays shortDelays();

    // A live window for the class, loaded (behind the pre-class check); with `enter` the check's
    // enter button is pressed and the messaging login awaited.
    std::unique_ptr<JK_LiveWindowController> open(const JK_LiveModelPtr& model, bool enter = true);
    // Presses the pre-class check's enter button (of the window opened last, or of `live`) and waits
    // for the login's consequences.
    void enter(JK_LiveWindowController* live = nullptr);

    // The teacher's command, delivered as the messaging client delivers one.
    void command(const QJsonObject& json);
    void command(const QString& type, const QString& state, const QString& modules = QString(),
                 const QString& userId = QString());
    // What went to the teacher, decoded, in order.
    QList<QJsonObject> sentToTeacher() const;
    // The engine's calls, also those of engines already destroyed, in order.
    QStringList engineCalls() const;

    std::shared_ptr<SeamRecord> seams = std::make_shared<SeamRecord>();
    FakeImClient im;
    LocalHttpServer server;
    qint64 serverTime = 0;
    QStringList* engineJournal();

private:
    QPointer<JK_LiveWindowController> m_live;
    QTemporaryDir m_dir;
    QStringList m_engineJournal;
};
