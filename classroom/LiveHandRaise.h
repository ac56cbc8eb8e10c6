#pragma once

#include <QObject>

class JK_LiveWindowController;

// The hand button: a press tells the service ("/student/handsRaised") and the teacher, and keeps
// the button busy ("举手中") for a while; then it reads "举手" again and, while the teacher is in
// the class, is enabled exactly when hand raising is allowed.
class LiveHandRaise : public QObject {
    Q_OBJECT
public:
    LiveHandRaise(JK_LiveWindowController& window, QObject* parent);

    void riseHandClick();

private:
    void endBusy();

    JK_LiveWindowController& w;
};
