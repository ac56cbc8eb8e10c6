#pragma once

#include "schedule/JKSubjectClassClassTimetableVoListModel.h"
#include "schedule/JK_ClassSummaryModel.h"
#include "schedule/JK_ClassSummaryWindowController.h"
#include "schedule/JK_TestResultAlertWindowController.h"
#include "schedule/JK_TestResultModel.h"
#include "schedule/JK_VideoPlayerWindowController.h"

#include <QObject>
#include <QPointer>

class JK_MyScheduleViewController;
class QWidget;

// The windows a past lesson opens from the schedule page, each over the home window with its mask:
// the lesson summary (evaluation, then screenshots), the test result (or the waiting toast), and
// the recorded-class player.
class ScheduleLessonWindows : public QObject {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;

    explicit ScheduleLessonWindows(JK_MyScheduleViewController* page);

    void getClassSummaryWithModel(const Lesson& lesson);
    void getTestResultWithModel(const Lesson& lesson);
    void showVideoWindowWithUrl(const QString& fileUrl, const QString& title);

    JK_ClassSummaryWindowController* classSummaryWC() const { return m_classSummaryWC; }
    JK_TestResultAlertWindowController* testResultWC() const { return m_testResultWC; }
    JK_VideoPlayerWindowController* videoPlayerWindow() const { return m_videoPlayerWindow; }
    const JK_ClassSummaryModel& classSummaryModel() const { return m_classSummaryModel; }
    const JK_TestResultModel& testResultModel() const { return m_testResultModel; }

    static const QString kNotAppraisedText;

    // The evaluation of a lesson's evaluation reply: only a list is one, and its first item is the
    // lesson's; anything else is none.
    static JK_ClassSummaryModel summaryOf(const QJsonValue& data);
    // The screenshot addresses of a screenshot reply: the texts of its list.
    static QStringList screenshotsOf(const QJsonValue& data);

signals:
    // A window opened or closed (tests and screenshots wait on it).
    void windowShown(QWidget* window);
    void windowClosed();

private:
    QWidget* opener() const;
    QWidget* mask() const;
    void present(QWidget* window);
    void dismiss(QWidget* window);

    JK_MyScheduleViewController* m_page;
    JK_ClassSummaryModel m_classSummaryModel;
    JK_TestResultModel m_testResultModel;
    QPointer<JK_ClassSummaryWindowController> m_classSummaryWC;
    QPointer<JK_TestResultAlertWindowController> m_testResultWC;
    QPointer<JK_VideoPlayerWindowController> m_videoPlayerWindow;
};
