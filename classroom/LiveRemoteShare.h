#pragma once

#include <QObject>
#include <QPointer>

class JK_LiveWindowController;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// A screen shared by the teacher or, at the teacher's request, by a classmate, as the stage reports
// it. The teacher's share (the teacher's own id or the teacher's screen user "share_" + id) is shown
// over the board or the whole class area, with a notice and its clock, and the window shows layout 3
// meanwhile; a classmate's share is shown while the teacher lets the class follow it, titled with
// the classmate's name. The end re-applies the teacher's last layout and main speaker. The share
// view is seen only while a share runs.
class LiveRemoteShare : public QObject {
    Q_OBJECT
public:
    LiveRemoteShare(JK_LiveWindowController& window, QObject* parent);

    // The stage's report: a share became available (true) or went away (false).
    void onScreenShare(bool available, const QString& userId);
    // Re-pins the share view in layout 4 a moment later ("ResetShareView", the zoom button).
    void resetShareView();
    // The teacher's follow command, applied: the share view shown or hidden.
    void follow(bool shown);
    // The teacher's "teacher_share" command was taken: the share view goes over the background or
    // the board at once.
    void teacherShareChanged();
    // The teacher ended every share: the share view and its notice are hidden.
    void hideForWholeEnd();

    // The share view into the class area (above the chat panel) when it is not there.
    void insertShareView();
    bool isShareViewInBackView() const;
    // Over the background when the teacher shares the whole screen, else over the board.
    void pinShareView();
    // The share view, the notice and the title out of the window (the end of the own share).
    void takeDownViews();
    void stopClock();
    // Drops the delayed steps still to come.
    void cancelPending() { ++m_generation; }

    bool isShareViewShown() const { return m_shareShown; }
    QWidget* screenShareNoticeView() const { return m_notice; }
    QLabel* screenShareNoticeLable() const { return m_noticeLabel; }
    QLabel* shareTimeLable() const { return m_timeLabel; }
    QPushButton* shareTitleLabel() const { return m_title; }
    QTimer* screenShareTimer() const { return m_timer; }

private:
    void start(const QString& userId);
    void delayedStart(const QString& userId);
    void stop(const QString& userId);
    void applyVisibility(bool teacher);
    void placeChatForShare(bool teacher);
    void buildNotice();
    void makeTitle(const QString& name);
    void tick();
    // The share view shown or hidden; while it is out of the window only remembered.
    void setShareVisible(bool shown);
    // The share view is seen: a share runs and the student is to see it.
    bool showsShareView() const;

    JK_LiveWindowController& w;
    bool m_shareShown = false;
    QPointer<QWidget> m_notice;
    QPointer<QLabel> m_noticeLabel;
    QPointer<QLabel> m_timeLabel;
    QPointer<QPushButton> m_title;
    QTimer* m_timer = nullptr;
    quint64 m_generation = 0;
};
