#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class JK_LiveWindowController;
class QuitFarewell;

// The end of a class: the exit button's confirmation, and the one teardown every way out runs (the
// confirmation, the teacher's removal, a sign-in elsewhere or a forced logout, the service ending the
// session, the stage giving up, the application quitting)
// in a fixed order; a second trigger while leaving does nothing. Two seconds later the engine's
// newest log files go to the object store. Also the minimise button.
class LiveLeaving : public QObject {
    Q_OBJECT
public:
    LiveLeaving(JK_LiveWindowController& window, QObject* parent);

    void closeClick();
    void minSizeClick();
    void outClassActionByTeacher(bool removedByTeacher);
    // The application quits: the class is left as by the other ways out, the farewell held until
    // the messaging has logged out and the logs are uploaded (at once, not 2 s later); the home
    // window does not come back.
    void leaveForQuit(QuitFarewell* farewell);
    // The log upload, from the engine's log folder noted at the teardown; `finished` runs once every
    // file's upload is over.
    void uploadLog(std::function<void()> finished = {});
    bool hasLeft() const { return m_left; }
    // Every child window of the live window is detached and closed; chat and settings count as
    // closed.
    void closeAllChildWindows();

private:
    JK_LiveWindowController& w;
    bool m_left = false;
    QString m_logFolder;
    QPointer<QuitFarewell> m_farewell;
};
