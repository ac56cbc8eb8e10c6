#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QRectF>
#include <QSet>
#include <QSizeF>

class QEvent;
class QObject;
class JK_TRTCView;
struct JK_StageState;

// The student's own screen, shared at the teacher's request as the sub stream: the main screen's
// 16:9 region beside its 25-point top strip, with every window of this program left out of the
// picture, also those opened after the share started. The stage switches to layout 3 and, 2 s later,
// its window floats above the others. The live window stops the share through the engine.
class JK_StageScreenShare {
public:
    JK_StageScreenShare(JK_TRTCView& stage, JK_StageState& state);

    void startSelfScreenShare();
    // The captured region of a main screen of the size.
    static QRectF captureRegion(const QSizeF& screen);
    // Whether a capture source is one of this program's windows.
    static bool isOwnWindow(const rtc::CaptureSource& source);
    // Sees every event of the application: a window of this program shown after a share started
    // is left out of it too.
    void watchEvent(QObject* watched, QEvent* event);

    static constexpr int kFloatDelayMs = 2000;

private:
    void exclude(qint64 windowId);

    JK_TRTCView& m_stage;
    JK_StageState& m_state;
    bool m_started = false;
    QSet<qint64> m_excluded;
};
