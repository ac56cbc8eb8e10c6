#pragma once

class JK_StageSeating;
class JK_TRTCView;
struct JK_StageState;

// Entering the class's audio/video room: the engine's settings, local capture (a participating
// student only; an auditor's camera and microphone stay off), the devices and volumes stored by the
// device check, and on success the sign-in to the lesson and the own camera in its seat. A failed
// entry is tried again; the engine spaces the attempts out with a growing back-off. A final refusal
// (the room server refused the user or signature, or the class gave none) is not tried again: the
// student is told once that the class cannot be entered, and can leave it.
class JK_StageRoomEntry {
public:
    JK_StageRoomEntry(JK_TRTCView& stage, JK_StageState& state, JK_StageSeating& seating);

    void enterTRTC();
    void onEnterRoom(int result);
    bool wasRefused() const { return m_refused; }
    static inline const QString kRefusedNotice = QStringLiteral("无法进入课堂，请退出课堂后重新进入");
    // The local render mirror type from the stored mirror switch.
    static int mirrorType();

private:
    void applyStoredDevices();
    void signIn();

    JK_TRTCView& m_stage;
    JK_StageState& m_state;
    JK_StageSeating& m_seating;
    bool m_entered = false;
    bool m_refused = false;
};
