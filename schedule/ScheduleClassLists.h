#pragma once

#include "schedule/JKSubjectClassClassTimetableVoListModel.h"
#include "schedule/JK_MyClassModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>

class JK_MyScheduleViewController;
class SectionedItemList;
class QWidget;

// Tabs 1 (classes being studied) and 2 (history) of the schedule page: a class list in category
// sections on the left, the lessons of the chosen class or category on the right (not-ended
// lessons in section 0, a class's ended lessons in section 1). The lists hold the first 200
// lessons; no further page is asked for.
class ScheduleClassLists : public QObject {
    Q_OBJECT
public:
    using Lesson = JKSubjectClassClassTimetableVoListModel;
    using ClassRef = JK_MyClassModel::Ref;

    explicit ScheduleClassLists(JK_MyScheduleViewController* page);

    void build(QWidget* host);
    void layout(const QSize& size);
    // A tab switch to 1 or 2.
    void showTab(int tag);
    void scrollRightToTop();

    void loadZaiduClassList();
    void loadHistoryClassList();
    void loadLeaveClassList();
    void getDataWithCourseType(const QString& classType, const QString& classId);
    void getHistoryDataWithClassType(const QString& classType, const QString& classId);
    void getLeaveDataWithClassId(const QString& classId);
    void headerClick(int section);
    void classClicked(const ClassRef& chosen);

    // The header titles of a tab's left sections.
    static QStringList sectionTitles(int tab);
    // The lessons of a lesson list reply (its "rows").
    static QList<Lesson> lessonRows(const QJsonValue& data);

    int tab() const { return m_tab; }
    int selectSection() const { return m_selectSection; }
    bool isSelectFirst() const { return m_isSelectFirst; }
    const QHash<QString, QString>& leftCounts() const { return m_leftCounts; }
    const QList<ClassRef>& myClassDataSource() const { return m_myClassDataSource; }
    const QList<ClassRef>& historyClassDataSource() const { return m_historyClassDataSource; }
    const QList<ClassRef>& leaveClassDataSource() const { return m_leaveClassDataSource; }
    QList<Lesson> rightSection(int section) const { return m_rightDic.value(QString::number(section)); }
    ClassRef selectMyClassModel() const { return m_selectMyClassModel; }
    SectionedItemList* allScheduleLeftCollectionView = nullptr;
    SectionedItemList* allScheduleRightCollectionView = nullptr;
    QWidget* allScheduleLeftSelectView = nullptr;

signals:
    // A lesson list or class list was filled from a reply.
    void rightListLoaded();
    void leftListLoaded();

private:
    const QList<ClassRef>& leftClasses(int section) const;
    void loadClassList(const QString& path, const QJsonObject& parameters, QList<ClassRef>* list, bool leave,
                       bool selectsModel, bool withHud);
    void setRightEmptyView(bool hasLessons);
    void reloadRight();
    void reloadLeft();

    JK_MyScheduleViewController* m_page;
    int m_tab = 1;
    int m_selectSection = 0;
    bool m_isSelectFirst = true;
    int m_currentPageIndex = 1;
    // Each load of the left or the right list counts up: an answer applies only while its load is
    // the latest one (an earlier choice's answer may arrive after a later one's).
    quint64 m_leftSerial = 0;
    quint64 m_rightSerial = 0;
    QHash<QString, QString> m_leftCounts;
    QHash<QString, QList<Lesson>> m_rightDic;
    QList<ClassRef> m_myClassDataSource;
    QList<ClassRef> m_historyClassDataSource;
    QList<ClassRef> m_leaveClassDataSource;
    QList<Lesson> m_myClassScheduleDataSource;
    QList<Lesson> m_myClassEndScheduleDataSource;
    QList<Lesson> m_historyClassScheduleDataSource;
    QList<Lesson> m_leaveClassScheduleDataSource;
    ClassRef m_selectMyClassModel;
};
