#pragma once

#include "core/BaseViewController.h"
#include "schedule/JKSubjectClassClassTimetableVoListModel.h"
#include "widgets/CalendarNavigationOwner.h"
#include "widgets/YQCalendarViewDelegate.h"

#include <QList>
#include <QPointer>
#include <functional>

class JK_ClassEntryRoad;
class JK_HomeWindowController;
class LessonReminder;
class QLabel;
class QPushButton;
class ScheduleClassLists;
class ScheduleEmptyView;
class ScheduleImageView;
class ScheduleLessonWindows;
class SectionedItemList;
class YQCalendarView;

// The schedule page, the home window's default page. Tab 0 is the day view: a month calendar with
// the lessons per day, the course types "小班课" and "测评试读课", and the chosen day's lessons as
// cards that count down and remind; tabs 1 and 2 list the classes being studied and the history
// (ScheduleClassLists), whose lessons open summaries, test results and replays
// (ScheduleLessonWindows).
//
// The day list shows the lessons of one day: a reply is applied only when it answers the newest
// load, so a late reply for another day never replaces the day shown; the 600-s refresh reloads
// the chosen day; a failed load says so instead of showing "no lessons".
class JK_MyScheduleViewController : public BaseViewController,
                                    public YQCalendarViewDelegate,
                                    public CalendarNavigationOwner {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;

    explicit JK_MyScheduleViewController(JK_HomeWindowController* homeWC, QObject* parent = nullptr);
    ~JK_MyScheduleViewController() override;

    JK_HomeWindowController* homeWC() const;
    QWidget* maskView() const;
    std::function<void()> clickNoti;
    void setClickNoti(std::function<void()> callback) { clickNoti = std::move(callback); }

    // Tab action: 0 day view, 1 classes being studied, 2 history.
    void selectType(int tag);
    // Another child became the current one: the day view of the new child.
    void childChanged();
    // Course type action: 0 "小班课", 1 "测评试读课".
    void btnSelect(int tag);
    // Loads the day list of the day (local-midnight milliseconds as text, "0" for the service's
    // default day) and the lesson counts, under a progress HUD.
    void getDataWithSelectDate(const QString& date);
    void getClassCountWithTime(qint64 value);
    // The 600-s refresh: the chosen day again, without a HUD.
    void notiRefresh();
    void lastMonthClick();
    void nextMonthClick();
    void backToTodayClick();
    void packUpClick();
    void viewWillAppear();

    // YQCalendarViewDelegate, CalendarNavigationOwner.
    void YQCalendarViewTouchedOneDay(const QString& date) override;
    void setClickCallBack(ClickCallBack clickCallBack) override {
        m_clickCallBack = std::move(clickCallBack);
    }

    // The road into the live class starts here (the enter buttons of the cards).
    void getClassTipAction(const Lesson& lesson);
    JK_ClassEntryRoad* classEntry();

    // The lesson reminder (a desktop notification) and what activating it does.
    void showAlert(const Lesson& lesson);
    void reminderActivated();
    LessonReminder* reminder() const { return m_reminder; }

    QString selectDate() const { return m_selectDate; }
    QString selectDateString() const { return m_selectDateString; }
    int courseType() const { return m_selectType; }
    int selectBtnTag() const { return m_selectBtnTag; }
    bool isPackUp() const { return m_isPackUp; }
    const QList<Lesson>& calendarDataSource() const { return m_calendarDataSource; }
    YQCalendarView* calendarView() const { return m_calendarView; }
    ScheduleClassLists* classLists() const { return m_classLists; }
    ScheduleLessonWindows* lessonWindows() const { return m_lessonWindows; }
    ScheduleEmptyView* emptyView1() const { return m_emptyView1; }
    int collectionViewTopConstant() const { return m_collectionTop; }

    QPushButton* button1 = nullptr;
    QPushButton* button2 = nullptr;
    QPushButton* button3 = nullptr;
    QWidget* bottomView1 = nullptr;
    QWidget* bottomView2 = nullptr;
    QWidget* bottomView3 = nullptr;
    QWidget* calendarBackView = nullptr;
    QWidget* AllScheduleBackView = nullptr;
    QWidget* topCalendarView = nullptr;
    SectionedItemList* collectionView = nullptr;
    QPushButton* monthBtn = nullptr;
    QPushButton* nowTimeDayBtn = nullptr;
    QPushButton* nowTimeWeekDayBtn = nullptr;
    QPushButton* backToTodayBtn = nullptr;
    QPushButton* packUpTitleBtn = nullptr;
    ScheduleImageView* packUpImageV = nullptr;
    QPushButton* lastMonthBtn = nullptr;
    QPushButton* nextMonthBtn = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;

signals:
    // A card's enter button: the road into the live class takes the lesson from here.
    void enterClassRequested(const JKSubjectClassClassTimetableVoListModel& lesson);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTabs();
    void buildDayView();
    void layoutPage();
    void loadDayList(bool withHud, bool withCounts);
    void applyDayList(quint64 serial, const QString& key, const QList<Lesson>& lessons);
    void dayListFailed(quint64 serial, const QString& key, const QString& message);
    void styleCourseButton(QPushButton* button, bool selected);
    QString dayKey() const;
    static QString todayString();

    QPointer<JK_HomeWindowController> m_homeWC;
    ClickCallBack m_clickCallBack;
    QString m_selectDate = QStringLiteral("0");
    QString m_selectDateString;
    int m_selectType = 0;
    int m_selectBtnTag = 0;
    bool m_isPackUp = false;
    int m_collectionTop = 321;
    YQCalendarView* m_calendarView = nullptr;
    QList<Lesson> m_calendarDataSource;
    // What the cards show ("<day>/<course type>") and the newest day-list load.
    QString m_shownKey;
    quint64 m_daySerial = 0;
    ScheduleEmptyView* m_emptyView1 = nullptr;
    LessonReminder* m_reminder = nullptr;
    ScheduleClassLists* m_classLists = nullptr;
    ScheduleLessonWindows* m_lessonWindows = nullptr;
    bool m_appearQueued = false;
    JK_ClassEntryRoad* m_classEntry = nullptr;
};
