/*
 * Runs the teacher's session from fetching the classroom to the exit code. start() fetches,
 * begin() builds messaging, board and room and starts them, and m_pendingSetup counts their
 * answers until becomeReady() lets commands through. Script steps and typed lines then meet in
 * execute(), which hands each action to the part concerned. leave() may come at any stage:
 * m_leaving blocks new work from then on, m_pendingLeave counts what is still to be closed, and
 * finish() reports the end once. Two timers bound setup and leaving, so a part that does not
 * answer cannot hold up the session.
 */
#include "TeacherSession.h"

#include "TeacherBoard.h"
#include "TeacherCommandParser.h"
#include "TeacherConsole.h"
#include "TeacherGroupWatch.h"
#include "TeacherInput.h"
#include "TeacherMessaging.h"
#include "TeacherRoom.h"
#include "TeacherScript.h"

#include "cloud/im/XmppImClient.h"
#include "cloud/rtc/RtcEngine.h"

TeacherSession::TeacherSession(TeacherOptions options, TeacherConsole* console, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_console(console) {
    m_setupLimit.setSingleShot(true);
    connect(&m_setupLimit, &QTimer::timeout, this, [this] {
        m_console->error(
            QStringLiteral("setup"),
            QStringLiteral("not everything was ready after %1 s").arg(m_options.setupTimeoutMs / 1000));
        // Goes on with the parts that did come up; late answers from the others change nothing, as
        // becomeReady() returns once m_ready is set.
        becomeReady();
    });
    m_leaveLimit.setSingleShot(true);
    connect(&m_leaveLimit, &QTimer::timeout, this, [this] {
        m_console->error(
            QStringLiteral("leave"),
            QStringLiteral("leaving did not finish within %1 s").arg(m_options.leaveTimeoutMs / 1000));
        m_console->line(QStringLiteral("LEFT"));
        // LEFT is written here too, but exit code 1 tells this end from a complete departure,
        // which gives 0.
        finish(1);
    });
    if (!m_options.scriptPath.isEmpty()) {
        m_script = new TeacherScript(
            m_console,
            [this](const TeacherAction& action, const QString& origin) { execute(action, origin); }, this);
        connect(m_script, &TeacherScript::finished, this, [this] {
            if (!m_script->stays()) {
                leave();
            }
        });
    }
    if (m_options.interactive) {
        m_input = new TeacherInput(this);
        connect(m_input, &TeacherInput::lineRead, this, &TeacherSession::typed);
        connect(m_input, &TeacherInput::ended, this, [this] {
            // With a script, the end of input is no reason to leave, so an empty or short standard
            // input does not cut the script off.
            if (!m_script) {
                leave();
            }
        });
    }
}

TeacherSession::~TeacherSession() = default;

bool TeacherSession::loadScript(QString* error) {
    return !m_script || m_script->load(m_options.scriptPath, error);
}

void TeacherSession::start() {
    TeacherClassroom::fetch(
        m_options, this, [this](const TeacherClassroom& classroom) { begin(classroom); },
        [this](const QString& reason) {
            m_console->error(QStringLiteral("classroom"), reason);
            finish(1);
        });
}

void TeacherSession::begin(const TeacherClassroom& classroom) {
    // leave() may have run while the classroom was being fetched, and has then already ended the
    // session.
    if (m_leaving) {
        return;
    }
    m_classroom = classroom;
    m_parser = std::make_unique<TeacherCommandParser>(classroom);
    // The engine's test sources stand in for a camera, a microphone and a screen: the teacher's
    // name on the picture, the class and lesson on the screen.
    const QString caption = classroom.teacherName.isEmpty() ? classroom.ownerAccount : classroom.teacherName;
    qputenv("DOLMESK_RTC_TEST_CAMERA", caption.toUtf8());
    qputenv("DOLMESK_RTC_TEST_TONE", "1");
    qputenv("DOLMESK_RTC_TEST_SCREEN",
            QStringLiteral("%1 · %2").arg(classroom.className, classroom.lessonName).toUtf8());

    auto* client = new XmppImClient(XmppServerSettings::fromEnvironment(), this);
    m_client = client;
    new TeacherGroupWatch(client, classroom, m_console, this);
    m_messaging = new TeacherMessaging(m_client, classroom, m_options.password, m_console, this);
    m_room = new TeacherRoom(RtcEngine::sharedInstance(), classroom, m_options.password, m_console, this);
    m_board = new TeacherBoard(m_client, classroom, m_options.password, m_console, this);
    connect(m_messaging, &TeacherMessaging::heardFrom, this,
            [this](const QString& id) { m_heardFrom.insert(id); });
    connect(m_messaging, &TeacherMessaging::sessionEnded, this, &TeacherSession::leave);
    connect(m_room, &TeacherRoom::memberLeft, this, [this](const QString& id) { m_heardFrom.remove(id); });

    // Set before anything starts, as a part may answer within its own start call. A failure counts
    // as an answer, so READY means that the parts have answered or the time is up, not that they
    // all work.
    m_pendingSetup = 3; // messaging, board, room
    m_setupLimit.start(m_options.setupTimeoutMs);
    m_messaging->start([this](bool ok) {
        // Set before setupDone(), which may replay early typed lines at once; execute() checks
        // this flag for them.
        m_imUp = ok;
        if (!ok) {
            // One call stands for messaging and one for the board, which is not started in this
            // case. With the room still to answer, the count goes from 3 to 1.
            setupDone(); // no board without a session
            setupDone();
            return;
        }
        setupDone();
        m_board->start([this](bool) { setupDone(); });
    });
    m_room->enter([this](bool) { setupDone(); });
}

void TeacherSession::setupDone() {
    if (--m_pendingSetup == 0) {
        becomeReady();
    }
}

void TeacherSession::becomeReady() {
    if (m_ready || m_leaving) {
        return;
    }
    // Set before the early lines are replayed, or typed() would only queue them again.
    m_ready = true;
    m_setupLimit.stop();
    m_console->line(QStringLiteral("READY %1 %2 %3")
                        .arg(m_classroom->ownerAccount, m_classroom->lessonId)
                        .arg(m_classroom->roomId));
    if (m_script) {
        m_script->start(m_parser.get());
    }
    for (const QString& line : std::exchange(m_typedEarly, {})) {
        typed(line);
    }
}

void TeacherSession::typed(const QString& line) {
    if (line.isEmpty() || m_leaving) {
        return;
    }
    if (!m_ready) {
        m_typedEarly.append(line);
        return;
    }
    QString error;
    const std::optional<TeacherAction> action = m_parser->parse(line, &error);
    const QString origin = QStringLiteral("input \"%1\"").arg(line);
    if (!action) {
        m_console->error(origin, error);
    } else if (action->kind == TeacherAction::Wait) {
        m_console->error(origin, QStringLiteral("wait works in scripts only"));
    } else {
        execute(*action, origin);
    }
}

QStringList TeacherSession::present() const {
    QStringList ids;
    if (!m_classroom) {
        return ids;
    }
    // A student counts when in the room or heard from by message. Going through the roster keeps
    // its order, leaves out users who are not students and lists a student found both ways once.
    for (const TeacherClassroom::Student& student : m_classroom->students) {
        if (m_heardFrom.contains(student.userId) || (m_room && m_room->members().contains(student.userId))) {
            ids.append(student.userId);
        }
    }
    return ids;
}

void TeacherSession::execute(const TeacherAction& action, const QString& origin) {
    if (m_leaving) {
        return;
    }
    // Drawing belongs here because the board is started only after messaging is up; sharing and
    // the room commands work without it.
    const bool needsIm = action.kind == TeacherAction::Command || action.kind == TeacherAction::Say ||
                         action.kind == TeacherAction::Picture || action.kind == TeacherAction::Draw;
    if (needsIm && !m_imUp) {
        m_console->error(origin, QStringLiteral("no instant-messaging session"));
        return;
    }
    switch (action.kind) {
    case TeacherAction::Command:
        sendCommand(action, origin);
        break;
    case TeacherAction::Say:
        m_messaging->say(action.text, origin);
        break;
    case TeacherAction::Picture:
        m_messaging->sendPicture(origin);
        break;
    case TeacherAction::Draw:
        for (const QString& what : action.text.isEmpty()
                                       ? QStringList{QStringLiteral("stroke"), QStringLiteral("shape"),
                                                     QStringLiteral("text"), QStringLiteral("page")}
                                       : QStringList{action.text}) {
            m_board->draw(what, origin);
        }
        break;
    case TeacherAction::ShareStart:
        m_room->startShare(origin);
        break;
    case TeacherAction::ShareStop:
        m_room->stopShare();
        break;
    case TeacherAction::RoomLeave:
        leaveRoomOnly(origin);
        break;
    case TeacherAction::RoomEnter:
        enterRoomAgain(origin);
        break;
    case TeacherAction::Wait:
        break; // the script's own
    case TeacherAction::Leave:
        leave();
        break;
    case TeacherAction::Help:
        for (const QString& line : TeacherCommandParser::help()) {
            m_console->line(QStringLiteral("HELP ") + line);
        }
        break;
    }
}

void TeacherSession::sendCommand(const TeacherAction& action, const QString& origin) {
    const QStringList students = action.receivers.isEmpty() ? present() : action.receivers;
    if (students.isEmpty()) {
        m_console->error(origin, QStringLiteral("no student is in the class"));
        return;
    }
    // A command about each student is sent once per subject to every receiver. With A and B
    // present and no receivers named that makes four messages: A's id to A and B, then B's id to
    // both. Otherwise the single empty subject gives one round with the payload unchanged.
    const QStringList about = action.eachStudent ? present() : QStringList{QString()};
    for (const QString& subject : about) {
        QJsonObject payload = action.payload;
        if (!subject.isEmpty()) {
            payload.insert(QStringLiteral("userId"), subject);
        }
        for (const QString& student : students) {
            m_messaging->sendCommand(student, payload, origin);
        }
    }
}

void TeacherSession::leaveRoomOnly(const QString& origin) {
    if (!m_room->isInRoom()) {
        m_console->error(origin, QStringLiteral("not in the room"));
        return;
    }
    m_room->leave([this] { m_console->line(QStringLiteral("ROOM OUT")); });
}

void TeacherSession::enterRoomAgain(const QString& origin) {
    if (m_room->isInRoom()) {
        m_console->error(origin, QStringLiteral("already in the room"));
        return;
    }
    m_room->enter([this](bool ok) {
        if (!ok) {
            return; // the room wrote why
        }
        // Those already there are reported right after the entry.
        QTimer::singleShot(0, this, [this] {
            if (m_leaving) {
                return;
            }
            QStringList members = m_room->members().values();
            // A QSet has no fixed order, so sorting keeps the line predictable. In an empty room
            // trimmed() removes the blank left after "ROOM IN".
            members.sort();
            m_console->line(QStringLiteral("ROOM IN %1").arg(members.join(QLatin1Char(' '))).trimmed());
        });
    });
}

void TeacherSession::leave() {
    if (m_leaving) {
        return;
    }
    m_leaving = true;
    m_setupLimit.stop();
    if (m_script) {
        m_script->stop();
    }
    if (m_input) {
        m_input->stop();
    }
    if (!m_classroom) {
        m_console->line(QStringLiteral("LEFT"));
        finish(0);
        return;
    }
    // The default of 5000 ms outlasts the room's own 3000 ms, so even when the engine stays silent
    // there is time to destroy it and close the rest.
    m_leaveLimit.start(m_options.leaveTimeoutMs);
    const auto partDone = [this] {
        // m_finished is checked because a part may still answer after the leave limit has ended
        // the session; LEFT would then be written twice.
        if (--m_pendingLeave == 0 && !m_finished) {
            m_leaveLimit.stop();
            m_console->line(QStringLiteral("LEFT"));
            finish(0);
        }
    };
    // Set before either call, since a room that was not entered runs its callback at once;
    // counting down from 0 would miss the end.
    m_pendingLeave = 2;
    m_room->leave([this, partDone] {
        // The room must drop its pointer before the engine is destroyed, or its destructor would
        // later use a deleted engine.
        m_room->forgetEngine();
        RtcEngine::destroySharedInstance();
        partDone();
    });
    m_board->shutdown();
    m_messaging->leave(partDone);
}

// The first caller decides the exit code; later calls are ignored.
void TeacherSession::finish(int exitCode) {
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(exitCode);
    }
}
