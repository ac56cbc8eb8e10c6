#pragma once

#include "core/BaseViewController.h"
#include "schedule/JKClassInfoModel.h"
#include "schedule/JKSubjectClassClassTimetableVoListModel.h"
#include "schedule/JK_CalendarWindowController.h"
#include "schedule/JK_MyClassModel.h"

#include <QList>
#include <QPointer>

class JK_ClassEntryRoad;
class JK_HomeWindowController;
class QLabel;
class QLineEdit;
class QPushButton;
class ScheduleImageView;
class SectionedItemList;

// The my-classes page: the current child's classes with a search by name, the detail of the
// chosen class, and its lessons as cards, either the current ones or those of a day picked in the
// date picker. Everything is loaded again each time the page is shown.
class JK_MyClassViewController : public BaseViewController {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;
    using ClassRef = JK_MyClassModel::Ref;

    explicit JK_MyClassViewController(JK_HomeWindowController* homeWC, QObject* parent = nullptr);

    JK_HomeWindowController* homeWC() const;
    QWidget* maskView() const;

    void loadClassList();
    void loadClassScheduleListWithID(const QString& classId);
    void getDataWithSelectDate(const QString& day, const QString& classId);
    void chooseClass(const ClassRef& chosen);
    void loadCurrentTimeSchedule();
    void refreshAction();
    void calanderScheduleClick();
    void controlTextDidChange(const QString& text);
    void setBtnUIWithType(int type);
    void viewWillAppear();
    // The road into the live class (the enter buttons of the lesson cards).
    JK_ClassEntryRoad* classEntry();

    const QList<ClassRef>& myClassDataSource() const { return m_myClassDataSource; }
    const QList<Lesson>& myClassScheduleDataSource() const { return m_myClassScheduleDataSource; }
    ClassRef selectClassModel() const { return m_selectClassModel; }
    qint64 selectDate() const { return m_selectDate; }
    const JKClassInfoModel& classInfoModel() const { return m_classInfoModel; }
    JK_CalendarWindowController* calendarWC() const { return m_calendarWC; }

    SectionedItemList* tableView = nullptr;
    SectionedItemList* collectionView = nullptr;
    QWidget* tableSearchHeaderView = nullptr;
    QLineEdit* searchTF = nullptr;
    QWidget* collectionHeaderView = nullptr;
    // The two switches of the lesson area: checkable buttons showing their picture and text.
    QPushButton* currentTimeScheduleView = nullptr;
    QPushButton* calanderScheduleView = nullptr;
    QPushButton* refreshBtn = nullptr;
    QWidget* detailBackView = nullptr;
    QLabel* detailClassIDLabel = nullptr;
    QLabel* detailClassResiduleLabel = nullptr;
    QLabel* detailStuCountLabel = nullptr;
    QLabel* detailSubjectLabel = nullptr;
    QLabel* detailTeacherNameLabel = nullptr;
    QWidget* lineView = nullptr;

signals:
    // A card's enter button: the road into the live class takes the lesson from here.
    void enterClassRequested(const JKSubjectClassClassTimetableVoListModel& lesson);
    void lessonsLoaded();
    void classListLoaded();
    void classListFailedToLoad();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpUI();
    void layoutPage();
    void setMainViewsVisible(bool visible);
    void showEmptyIn(QWidget* host, const QString& text, const QString& picture);
    void requestLessons();
    // The requests of a step: what they need is taken now, on the GUI thread (the lesson list is
    // emptied at once); the returned sender may run on the progress HUD's worker.
    std::function<void()> detailRequest(const QString& classId);
    std::function<void()> lessonsRequest(const QString& day, const QString& classId);
    QString selectDateText() const;
    // Runs a step's requests under a progress HUD over the page while it is shown, else at once.
    void runUnderHud(std::function<void()> send);
    void classListFailed();

    QPointer<JK_HomeWindowController> m_homeWC;
    QList<ClassRef> m_myClassDataSource;
    QList<ClassRef> m_orignalClassDataSource;
    QList<Lesson> m_myClassScheduleDataSource;
    ClassRef m_selectClassModel;
    JKClassInfoModel m_classInfoModel;
    qint64 m_selectDate = 0;
    quint64 m_lessonSerial = 0;
    quint64 m_detailSerial = 0;
    QPointer<JK_CalendarWindowController> m_calendarWC;
    bool m_appearQueued = false;
    JK_ClassEntryRoad* m_classEntry = nullptr;
};
