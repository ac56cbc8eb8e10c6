#pragma once

#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"
#include "schedule/JKSubjectClassClassTimetableVoListModel.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <optional>

class BaseViewController;
class JK_AlertWindowController;
class JK_HomeWindowController;
class JK_LiveWindowController;

// The road from a lesson card into the live class, the same from the schedule page and the
// my-classes page: the renewal tip ("/renew/getRenewalTip", a tip stops the entry), the room
// ("/student/comeInClassTimetableRoom"), the live model built from the lesson and the room, a warning
// when the child is not in the class's board group, the roster ("/student/courseStudentList"), and
// the live window in front of the hidden home window. When the teacher removes the child, a notice
// "您已被老师移出课堂" shows over the home window after the class.
//
// One road at a time: the home window's mask lies over it from the click until the road ends, and
// a start while a road runs does nothing. Requests go out from the progress HUD's thread with
// values read on the GUI thread; every reply is handled on the GUI thread.
class JK_ClassEntryRoad : public QObject {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;
    using LiveWindowMaker = std::function<JK_LiveWindowController*()>;

    // `page` hosts the progress HUD; `homeWC` is the home window the page lives in.
    JK_ClassEntryRoad(BaseViewController* page, JK_HomeWindowController* homeWC, QObject* parent = nullptr);
    ~JK_ClassEntryRoad() override;

    // The card whose enter button starts the road (the card disabled it); enabled again where the
    // road stops short of the live window and when the live window opens.
    void setCellClickBtn(QPushButton* button) { m_cellClickBtn = button; }
    QPushButton* cellClickBtn() const { return m_cellClickBtn; }
    // A card's enter button.
    void start(const Lesson& lesson);
    bool isRunning() const { return m_running; }

    void getClassTipAction();
    void getClassTip(const Lesson& lesson);
    void getEnterClassAction();
    void getEnterClass(const Lesson& lesson);
    void creatNoticeView(const QString& text);

    // The class of a room reply; nothing when the reply's room number does not fit in 32 bits.
    static std::optional<JK_LiveModelPtr> liveModel(const Lesson& lesson, const QJsonObject& reply,
                                                    const QString& studentId);

    const Lesson& selectModel() const { return m_selectModel; }
    JK_LiveWindowController* liveVc() const;
    const JKHomeCourseStudentList& studentListArray() const { return m_studentListArray; }
    JK_AlertWindowController* alertWC() const;
    // What makes the live window (tests give their own).
    void setLiveWindowMaker(LiveWindowMaker maker) { m_makeLiveWindow = std::move(maker); }

signals:
    // The road is over: stopped short, or the live window is in front.
    void roadEnded();

private:
    void roomReplied(const Lesson& lesson, const QJsonValue& data);
    void notInBoardGroup(const Lesson& lesson, const JK_LiveModelPtr& model);
    void openLiveWindow(const Lesson& lesson, const JK_LiveModelPtr& model);
    void rosterReplied(const QJsonValue& data);
    void showMask();
    void end(bool enableButton);
    void enableButton();
    QWidget* homeWindow() const;

    QPointer<BaseViewController> m_page;
    QPointer<QObject> m_homeWC;
    QPointer<QPushButton> m_cellClickBtn;
    Lesson m_selectModel;
    bool m_running = false;
    QPointer<QObject> m_liveVc;
    JKHomeCourseStudentList m_studentListArray;
    QPointer<QObject> m_alertWC;
    LiveWindowMaker m_makeLiveWindow;
};
