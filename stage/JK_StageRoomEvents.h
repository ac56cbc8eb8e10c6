#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QSet>
#include <QString>

class JK_StageSeating;
class JK_TRTCView;
struct JK_StageState;

// What the stage does with the engine's room events: who is admitted as a member, how tiles learn of
// cameras, microphones and voice levels, which remote screen shares are reported to the owner, the
// delay figure, and the teacher-absence countdown after which the class is left.
// The student's own lost connection is told apart from the teacher leaving: while the engine enters
// the room again, the members it reports as gone are cleared from their tiles with a network notice
// and no teacher countdown; once back, a teacher who was there and is no more counts as leaving.
// When the engine gives up, the class ends with a notice that names the network.
class JK_StageRoomEvents {
public:
    JK_StageRoomEvents(JK_TRTCView& stage, JK_StageState& state, JK_StageSeating& seating);

    void onRemoteUserEnterRoom(const QString& userId);
    void onRemoteUserLeaveRoom(const QString& userId, int reason);
    void onUserVideoAvailable(const QString& userId, bool available);
    void onUserSubStreamAvailable(const QString& userId, bool available);
    void onFirstVideoFrame(const QString& userId, int streamType, int width, int height);
    void onUserAudioAvailable(const QString& userId, bool available);
    void onUserVoiceVolume(const QList<rtc::VoiceLevel>& levels, int totalVolume);
    void onStatistics(const rtc::Statistics& statistics);
    void onNetworkQuality(const rtc::QualityInfo& local, const QList<rtc::QualityInfo>& remote);
    // The teacher named the classmate whose share the class sees: a share of theirs that is already
    // available is reported now (the stream and its announcement come in either order).
    void onShareAnnounced(const QString& userId);
    // One second of the teacher-absence countdown.
    void timeji();
    // The own connection to the room server is gone; the engine enters the room again.
    void onConnectionLost();
    // The engine entered the room again (the members that are there were reported just before).
    void onRoomReentered();
    bool isReconnecting() const { return m_reconnecting; }
    // After the class ended because the engine gave up re-entering: the notice, in the window now on
    // screen (the class's window is gone by then).
    static void showClassLostNotice();

    static inline const QString kReconnectingNotice = QStringLiteral("网络连接已断开，正在重新连接…");
    static inline const QString kClassLostNotice = QStringLiteral("网络连接丢失");

    // The delay shown for the local network quality: the measured round trip in ms, brought into the
    // band of the quality level (levels 1-2 below 100, level 3 from 100 to 300, levels 4-5 over 300),
    // "不可用" when the network is down; nothing (an empty text) when the quality is unknown or no
    // round trip is known.
    static QString delayFigure(const rtc::QualityInfo& local);

private:
    // The teacher's screen-share user ("share_" + the teacher's id).
    bool isTeacherShareUser(const QString& userId) const;
    // Users who are no one to show: the teacher's share user and the patrol and audit observers.
    bool isNotAPerson(const QString& userId) const;
    void reportShare(bool on, const QString& userId);
    void reportTeacherLeave(bool left);
    // The teacher is gone (reason as the engine reports it): the countdown and its notice.
    void announceTeacherGone(int reason);
    void startCountdown();
    void stopCountdown();

    JK_TRTCView& m_stage;
    JK_StageState& m_state;
    JK_StageSeating& m_seating;
    // Shares reported as running, so that their end is reported too.
    QSet<QString> m_sharesOn;
    // Users whose sub stream is available now, reported or not.
    QSet<QString> m_subStreams;
    bool m_reconnecting = false;
    bool m_teacherInRoomAtLoss = false;
};
