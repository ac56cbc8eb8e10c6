#pragma once

#include "TeacherClassroom.h"

#include "cloud/rtc/RtcEventListener.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

class RtcEngine;
class TeacherConsole;

// The teacher in the class's audio/video room, through the engine's interface: it publishes the
// test camera (a moving picture with a clock and the teacher's name) and the test tone in place of
// a microphone, shares the test screen on the sub stream when asked, hears nobody (its playback is
// silent, so that a teacher and a student on one machine make no echo), and writes "IN <user>" and
// "OUT <user>" as others enter and leave. The test sources are switched on in the environment
// before the engine is made (see main).
class TeacherRoom : public QObject, public RtcEventListener {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok)>;

    TeacherRoom(RtcEngine* engine, TeacherClassroom classroom, QString password, TeacherConsole* console,
                QObject* parent = nullptr);
    ~TeacherRoom() override;

    void enter(Done done);
    void startShare(const QString& origin);
    void stopShare();
    // Leaves the room; `done` once the engine says so (or after a while).
    void leave(const std::function<void()>& done);
    // Lets go of the engine before it is destroyed; every call does nothing afterwards.
    void forgetEngine();

    bool isInRoom() const { return m_inRoom; }
    // The users in the room besides the teacher.
    const QSet<QString>& members() const { return m_members; }

    void roomEntered(int result) override;
    void roomLeft(int reason) override;
    void remoteUserEntered(const QString& userId) override;
    void remoteUserLeft(const QString& userId, int reason) override;
    void engineError(int code, const QString& message, const QVariantMap& extra) override;

Q_SIGNALS:
    void memberLeft(const QString& userId);

private:
    RtcEngine* m_engine;
    TeacherClassroom m_classroom;
    QString m_password;
    TeacherConsole* m_console;
    Done m_entered;
    std::function<void()> m_left;
    QTimer m_leaveTimer;
    QSet<QString> m_members;
    bool m_inRoom = false;
    bool m_sharing = false;
};
