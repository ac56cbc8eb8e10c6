/*
 * Drives the two panes of a class schedule: classes under category headers on the left, lessons on
 * the right. A tab, header or class choice empties the lists concerned and sends a request; the
 * answer refills them and reloads the view, which reads the members back through callbacks. A
 * class list that arrives non-empty selects its first class and goes on to request that class's
 * lessons. Separate serial numbers for left and right drop outdated answers. build has to run
 * before any loading, since the reloads use the views unchecked.
 */
#include "schedule/ScheduleClassLists.h"

#include "core/GetManager.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "platform/JsonMapper.h"
#include "platform/ProgressHud.h"
#include "platform/WidgetStyle.h"
#include "schedule/JK_AllScheduleCollectionViewItem.h"
#include "schedule/JK_AllScheduleHeaderView.h"
#include "schedule/JK_AllScheduleRIghtCollectionViewItem.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/ScheduleLessonWindows.h"
#include "schedule/SectionedItemList.h"

#include <QJsonArray>
#include <QPointer>
#include <QWidget>

namespace {

constexpr int kLeftWidth = 240;
const QString kPageSize = QStringLiteral("200");

} // namespace

ScheduleClassLists::ScheduleClassLists(JK_MyScheduleViewController* page) : QObject(page), m_page(page) {
    // Counts are text keyed by the section number as text. Five entries cover tab 2, the tab with
    // the most sections.
    for (int i = 0; i < 5; ++i) {
        m_leftCounts.insert(QString::number(i), QStringLiteral("0"));
    }
}

// A reply that is not an object becomes an empty one here, so the mapper is handed an undefined
// value in place of rows.
QList<ScheduleClassLists::Lesson> ScheduleClassLists::lessonRows(const QJsonValue& data) {
    return JsonMapper::modelArrayWithArray<Lesson>(data.toObject().value(QStringLiteral("rows")));
}

// Tab 2 has one more section than the other, at index 1, which moves the last three titles down by
// one. headerClick derives the class type from this order, so titles and that arithmetic must
// change together.
QStringList ScheduleClassLists::sectionTitles(int tab) {
    if (tab == 2) {
        return {QStringLiteral("已结束课程"), QStringLiteral("长假中课程"), QStringLiteral("临时课"),
                QStringLiteral("试读课"), QStringLiteral("测评课")};
    }
    return {QStringLiteral("学习中课程"), QStringLiteral("临时课"), QStringLiteral("试读课"),
            QStringLiteral("测评课")};
}

// Creates both lists and gives each a data source whose callbacks read the members at the time of
// the call. The sources are therefore set once, and later changes need only new member values
// followed by a reload.
void ScheduleClassLists::build(QWidget* host) {
    allScheduleLeftSelectView = new QWidget(host);
    WidgetStyle::set(allScheduleLeftSelectView, QStringLiteral("background"), QStringLiteral("#F9F9F9"));
    allScheduleLeftCollectionView =
        new SectionedItemList(SectionedItemList::Reuse::FreshAll, allScheduleLeftSelectView);
    allScheduleLeftCollectionView->setObjectName(QStringLiteral("classList"));
    allScheduleLeftCollectionView->setItemSize(QSize(0, JK_AllScheduleRIghtCollectionViewItem::kHeight));
    SectionedItemList::DataSource left;
    left.sectionCount = [this] { return int(sectionTitles(m_tab).size()); };
    // Taken from the counts and not from the list sizes, so that a section can be folded to 0
    // items while its classes stay in memory.
    left.itemCount = [this](int section) { return m_leftCounts.value(QString::number(section)).toInt(); };
    left.headerHeight = [](int) { return JK_AllScheduleHeaderView::kHeight; };
    left.makeHeader = [this](QWidget* parent, int section) -> QWidget* {
        auto* header = new JK_AllScheduleHeaderView(sectionTitles(m_tab).value(section), section, parent);
        // The chosen section is handed over when a header is made, so a new choice shows after the
        // next reload.
        header->setSelectSection(m_selectSection);
        header->setHeaderClick([this](int s) { headerClick(s); });
        return header;
    };
    left.makeItem = [this](QWidget* parent) -> QWidget* {
        auto* item = new JK_AllScheduleRIghtCollectionViewItem(parent);
        item->setClickBlock([this](const ClassRef& chosen) { classClicked(chosen); });
        return item;
    };
    left.bindItem = [this](QWidget* item, int section, int row) {
        const QList<ClassRef>& list = leftClasses(section);
        // Counts can still be the previous tab's: an item beyond the list shows no class.
        static_cast<JK_AllScheduleRIghtCollectionViewItem*>(item)->setModel(row < list.size() ? list.at(row)
                                                                                              : ClassRef());
    };
    allScheduleLeftCollectionView->setDataSource(left);

    allScheduleRightCollectionView = new SectionedItemList(SectionedItemList::Reuse::Recycle, host);
    allScheduleRightCollectionView->setObjectName(QStringLiteral("lessonList"));
    allScheduleRightCollectionView->setItemSize(QSize(0, JK_AllScheduleCollectionViewItem::kHeight));
    allScheduleRightCollectionView->setSpacing(0, 12);
    allScheduleRightCollectionView->setContentMargins(QMargins(20, 16, 20, 16));
    SectionedItemList::DataSource right;
    // Section 1 exists only while it has lessons; a key absent from the dictionary reads as an
    // empty list and gives one section.
    right.sectionCount = [this] { return m_rightDic.value(QStringLiteral("1")).isEmpty() ? 1 : 2; };
    right.itemCount = [this](int section) { return int(m_rightDic.value(QString::number(section)).size()); };
    // The header of section 1 is a blank widget that leaves a gap of 24 between the two groups of
    // lessons.
    right.headerHeight = [](int section) { return section == 1 ? 24 : 0; };
    right.makeHeader = [](QWidget* parent, int) -> QWidget* { return new QWidget(parent); };
    right.makeItem = [this](QWidget* parent) -> QWidget* {
        auto* item = new JK_AllScheduleCollectionViewItem(parent);
        // Fetched when the item is made and held by its three callbacks, so the object behind it
        // has to outlive the item.
        ScheduleLessonWindows* windows = m_page->lessonWindows();
        item->setEnterClick([windows](const Lesson& lesson) { windows->getTestResultWithModel(lesson); });
        item->setReplay([windows](const Lesson& lesson) {
            windows->showVideoWindowWithUrl(lesson.fileUrl(), lesson.displayName());
        });
        item->setSummary([windows](const Lesson& lesson) { windows->getClassSummaryWithModel(lesson); });
        return item;
    };
    right.bindItem = [this](QWidget* item, int section, int row) {
        const QList<Lesson> lessons = m_rightDic.value(QString::number(section));
        if (row < lessons.size()) {
            static_cast<JK_AllScheduleCollectionViewItem*>(item)->setModel(lessons.at(row));
        }
    };
    allScheduleRightCollectionView->setDataSource(right);
}

// Does nothing before build has made the views. The left pane keeps its fixed width and the right
// one takes the rest: a width of 1000 gives 240 and 760.
void ScheduleClassLists::layout(const QSize& size) {
    if (!allScheduleLeftSelectView) {
        return;
    }
    allScheduleLeftSelectView->setGeometry(0, 0, kLeftWidth, size.height());
    allScheduleLeftCollectionView->setGeometry(0, 10, kLeftWidth, size.height() - 10);
    allScheduleRightCollectionView->setGeometry(kLeftWidth, 0, size.width() - kLeftWidth, size.height());
}

// Maps a section of the current tab to its classes. Sections that lead straight to lessons get the
// empty list, which is static because a reference is returned.
const QList<ScheduleClassLists::ClassRef>& ScheduleClassLists::leftClasses(int section) const {
    static const QList<ClassRef> none;
    if (m_tab == 1) {
        return section == 0 ? m_myClassDataSource : none;
    }
    if (m_tab == 2) {
        return section == 0 ? m_historyClassDataSource : (section == 1 ? m_leaveClassDataSource : none);
    }
    return none;
}

// Makes the tab current with its first section chosen, then requests its class list with the
// progress display allowed. A tag other than 1 or 2 changes only the two members and loads
// nothing.
void ScheduleClassLists::showTab(int tag) {
    m_tab = tag;
    m_selectSection = 0;
    if (tag == 1) {
        reloadLeft();
        // Emptied before the request, because the failure path judges by this list whether to show
        // the empty view.
        m_myClassDataSource.clear();
        loadClassList(QStringLiteral("/classInfo/queryStuClassList"),
                      {{QStringLiteral("studentType"), QStringLiteral("12")}}, &m_myClassDataSource, false,
                      true, true);
    } else if (tag == 2) {
        m_historyClassDataSource.clear();
        loadClassList(QStringLiteral("/classInfo/queryStuHistoryClassList"), {}, &m_historyClassDataSource,
                      false, false, true);
    }
}

void ScheduleClassLists::scrollRightToTop() {
    if (allScheduleRightCollectionView) {
        allScheduleRightCollectionView->scrollToTop();
    }
}

// Makes the same request as showTab does for tab 1, but without the progress display; headerClick
// uses it when section 0 is chosen again.
void ScheduleClassLists::loadZaiduClassList() {
    m_myClassDataSource.clear();
    loadClassList(QStringLiteral("/classInfo/queryStuClassList"),
                  {{QStringLiteral("studentType"), QStringLiteral("12")}}, &m_myClassDataSource, false, true,
                  false);
}

// Counterpart for tab 2. Unlike the tab 1 load, it leaves the selected class model untouched.
void ScheduleClassLists::loadHistoryClassList() {
    m_historyClassDataSource.clear();
    loadClassList(QStringLiteral("/classInfo/queryStuHistoryClassList"), {}, &m_historyClassDataSource, false,
                  false, false);
}

// Passes the leave flag, which puts the resulting count into section 1 and makes the lesson
// request go to the leave query.
void ScheduleClassLists::loadLeaveClassList() {
    m_leaveClassDataSource.clear();
    loadClassList(QStringLiteral("/classInfo/queryLeaveClassList"),
                  {{QStringLiteral("studentId"), Singleton::defaultSingleton()->studentID()}},
                  &m_leaveClassDataSource, true, false, false);
}

// The list is replaced here, on the GUI thread; only the request goes to the HUD's thread.
void ScheduleClassLists::loadClassList(const QString& path, const QJsonObject& parameters,
                                       QList<ClassRef>* list, bool leave, bool selectsModel, bool withHud) {
    // The callbacks can outlive this object, and `list` points at one of its members. The pointer
    // must therefore be tested through self before `list` is touched.
    QPointer<ScheduleClassLists> self(this);
    // Taken before anything is sent, so the order of the user's choices decides which answer is
    // the latest, not the order in which requests run. Study, history and leave lists share this
    // number.
    const quint64 serial = ++m_leftSerial;
    // Everything is captured by value, since path and parameters are references that may be gone
    // by the time send runs.
    auto send = [self, path, parameters, list, leave, selectsModel, serial] {
        GetManager::httpManagerWithUrl(
            path, parameters, 0,
            [self, list, leave, selectsModel, serial](const QJsonValue& data, const QString&) {
                if (!self || serial != self->m_leftSerial) {
                    return; // another tab or section has been chosen meanwhile
                }
                const int tab = self->m_tab;
                *list = JK_MyClassModel::refsWithArray(data);
                // Leaves exactly the first class selected, matching the lessons requested for it
                // below.
                for (int i = 0; i < list->size(); ++i) {
                    list->at(i)->setIsSelect(i == 0);
                }
                if (selectsModel && !list->isEmpty()) {
                    self->m_selectMyClassModel = list->first();
                }
                self->setRightEmptyView(!list->isEmpty());
                const QString count = QString::number(list->size());
                // Opens one of the first two sections and folds the other. Three leave classes
                // give "0" for section 0 and "3" for section 1; three studied or past classes give
                // the reverse.
                self->m_leftCounts.insert(QStringLiteral("0"), leave ? QStringLiteral("0") : count);
                self->m_leftCounts.insert(QStringLiteral("1"), leave ? count : QStringLiteral("0"));
                self->reloadLeft();
                // The first class's lessons are requested at once. The class type is "1" for a
                // class; the lesson categories use "4", "3" and "2" in headerClick.
                if (!list->isEmpty()) {
                    const QString id = list->first()->id();
                    if (leave) {
                        self->getLeaveDataWithClassId(id);
                    } else if (tab == 2) {
                        self->getHistoryDataWithClassType(QStringLiteral("1"), id);
                    } else {
                        self->getDataWithCourseType(QStringLiteral("1"), id);
                    }
                } else {
                    // Without a class there is no lesson request to replace the old lessons, so
                    // the right pane is emptied here.
                    self->m_rightDic.insert(QStringLiteral("0"), {});
                    self->m_rightDic.insert(QStringLiteral("1"), {});
                    self->reloadRight();
                }
                // Says only that the classes are in; their lessons are announced separately by
                // rightListLoaded.
                emit self->leftListLoaded();
            },
            [self, list, serial](const QString&, int) {
                // The callers emptied the list beforehand, so a failed load shows the empty view.
                // Counts stay as they were and leftListLoaded is not emitted.
                if (self && serial == self->m_leftSerial) {
                    self->setRightEmptyView(!list->isEmpty());
                }
            });
    };
    // The progress display needs a visible view to sit on; otherwise the request is sent directly.
    // The loaded check comes first, so view() is not called on a page whose view is not loaded.
    if (withHud && m_page->isViewLoaded() && m_page->view()->isVisible()) {
        ProgressHud::showWhileExecuting(m_page->view(), QString(), send);
    } else {
        send();
    }
}

// Loads the lessons of a class, or of a whole category when classId is empty. Type 1 sends two
// requests under one serial number, one per section, and their answers may arrive in either order;
// each fills its own section and reloads the right pane.
void ScheduleClassLists::getDataWithCourseType(const QString& classType, const QString& classId) {
    m_rightDic.clear();
    m_myClassScheduleDataSource.clear();
    QPointer<ScheduleClassLists> self(this);
    const quint64 serial = ++m_rightSerial;
    // Runs after every current answer or failure and looks at both lists, so the later of the two
    // has the last word. With no lessons in the first answer and five in the second, the empty
    // view can appear and is then hidden again.
    auto settle = [self, serial] {
        if (self && serial == self->m_rightSerial) {
            self->setRightEmptyView(!self->m_myClassScheduleDataSource.isEmpty() ||
                                    !self->m_myClassEndScheduleDataSource.isEmpty());
        }
    };
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classTimetable/queryNoEndTimetableList"),
        {{QStringLiteral("classType"), classType}, {QStringLiteral("classInfoId"), classId}}, 0,
        [self, serial, settle](const QJsonValue& data, const QString&) {
            if (!self || serial != self->m_rightSerial) {
                return; // an answer for a class or category no longer chosen
            }
            self->m_myClassScheduleDataSource.clear();
            // Iterates over copies, because each lesson is marked before it is stored. Study type
            // 0 marks this request's lessons, 1 those of the ended request below.
            for (Lesson lesson : lessonRows(data)) {
                lesson.setStudyType(0);
                self->m_myClassScheduleDataSource.append(lesson);
            }
            // The dictionary has to be filled before the reload, as the right list's callbacks
            // read from it and not from the list members.
            self->m_rightDic.insert(QStringLiteral("0"), self->m_myClassScheduleDataSource);
            self->reloadRight();
            settle();
        },
        [settle](const QString&, int) { settle(); });
    // Other types have no second request. Their section 1 stays absent from the dictionary cleared
    // above, so the right list shows a single section.
    if (JsonMapper::integerValueOfText(classType) != 1) {
        return;
    }
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classTimetable/queryEndedTimetableList"),
        {{QStringLiteral("classType"), classType},
         {QStringLiteral("classInfoId"), classId},
         {QStringLiteral("pageNo"), QString::number(m_currentPageIndex)},
         {QStringLiteral("pageSize"), kPageSize}},
        0,
        [self, serial, settle](const QJsonValue& data, const QString&) {
            if (!self || serial != self->m_rightSerial) {
                return;
            }
            self->m_myClassEndScheduleDataSource.clear();
            for (Lesson lesson : lessonRows(data)) {
                lesson.setStudyType(1);
                self->m_myClassEndScheduleDataSource.append(lesson);
            }
            self->m_rightDic.insert(QStringLiteral("1"), self->m_myClassEndScheduleDataSource);
            self->reloadRight();
            settle();
        },
        [settle](const QString&, int) { settle(); });
}

// Loads past lessons for a class or category with a single request. The lessons of the study tab
// are dropped as well, and section 1 stays empty, so everything appears in one section whatever
// the type.
void ScheduleClassLists::getHistoryDataWithClassType(const QString& classType, const QString& classId) {
    m_myClassScheduleDataSource.clear();
    m_myClassEndScheduleDataSource.clear();
    m_rightDic.clear();
    m_historyClassScheduleDataSource.clear();
    const qint64 type = JsonMapper::integerValueOfText(classType);
    QPointer<ScheduleClassLists> self(this);
    // The same counter serves the study and leave lessons, so starting this load also outdates an
    // answer still due for either of them.
    const quint64 serial = ++m_rightSerial;
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classTimetable/queryHistoryTimetableSimpleList"),
        {{QStringLiteral("classType"), classType},
         {QStringLiteral("classInfoId"), classId},
         {QStringLiteral("pageNo"), QStringLiteral("1")},
         {QStringLiteral("pageSize"), kPageSize}},
        0,
        [self, type, serial](const QJsonValue& data, const QString&) {
            if (!self || serial != self->m_rightSerial) {
                return; // an answer for a class or category no longer chosen
            }
            self->m_historyClassScheduleDataSource.clear();
            for (Lesson lesson : lessonRows(data)) {
                lesson.setIsHistory(true);
                // Types 1 and 3 are marked as study type 1, and type 2 is flagged as a test
                // instead. Type 4 gets neither mark and keeps the study type it was mapped with.
                if (type == 1 || type == 3) {
                    lesson.setStudyType(1);
                }
                lesson.setIsHistoryTest(type == 2);
                self->m_historyClassScheduleDataSource.append(lesson);
            }
            self->m_rightDic.insert(QStringLiteral("0"), self->m_historyClassScheduleDataSource);
            self->m_rightDic.insert(QStringLiteral("1"), {});
            self->setRightEmptyView(!self->m_historyClassScheduleDataSource.isEmpty());
            self->reloadRight();
        },
        [self, serial](const QString&, int) {
            // The list was emptied before the request, so a failure that is still current brings
            // up the empty view.
            if (self && serial == self->m_rightSerial) {
                self->setRightEmptyView(!self->m_historyClassScheduleDataSource.isEmpty());
            }
        });
}

// Loads the lessons of a class on leave. It differs from the history load in sending the student's
// id and no class type, and in marking lessons as history without setting a study type.
void ScheduleClassLists::getLeaveDataWithClassId(const QString& classId) {
    m_myClassScheduleDataSource.clear();
    m_myClassEndScheduleDataSource.clear();
    m_rightDic.clear();
    m_leaveClassScheduleDataSource.clear();
    QPointer<ScheduleClassLists> self(this);
    const quint64 serial = ++m_rightSerial;
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classInfo/queryLeaveClassTimetableList"),
        {{QStringLiteral("studentId"), Singleton::defaultSingleton()->studentID()},
         {QStringLiteral("classId"), classId},
         {QStringLiteral("pageNo"), QStringLiteral("1")},
         {QStringLiteral("pageSize"), kPageSize}},
        0,
        [self, serial](const QJsonValue& data, const QString&) {
            if (!self || serial != self->m_rightSerial) {
                return; // an answer for a class no longer chosen
            }
            self->m_leaveClassScheduleDataSource.clear();
            for (Lesson lesson : lessonRows(data)) {
                lesson.setIsHistory(true);
                self->m_leaveClassScheduleDataSource.append(lesson);
            }
            // Section 1 is set empty explicitly, so no ended lessons of another choice can appear
            // below these.
            self->m_rightDic.insert(QStringLiteral("0"), self->m_leaveClassScheduleDataSource);
            self->m_rightDic.insert(QStringLiteral("1"), {});
            self->setRightEmptyView(!self->m_leaveClassScheduleDataSource.isEmpty());
            self->reloadRight();
        },
        [self, serial](const QString&, int) {
            if (self && serial == self->m_rightSerial) {
                self->setRightEmptyView(!self->m_leaveClassScheduleDataSource.isEmpty());
            }
        });
}

// Handles three kinds of header: section 0 reloads the tab's classes, section 1 of tab 2 loads the
// leave classes, and the remaining ones have no classes and load lessons directly.
void ScheduleClassLists::headerClick(int section) {
    m_selectSection = section;
    if (section == 0) {
        // Folds section 1 at once, without waiting for the answer that sets both counts anew.
        m_leftCounts.insert(QStringLiteral("1"), QStringLiteral("0"));
        const QList<ClassRef>& list = m_tab == 2 ? m_historyClassDataSource : m_myClassDataSource;
        m_leftCounts.insert(QStringLiteral("0"),
                            m_isSelectFirst ? QString::number(list.size()) : QStringLiteral("0"));
        // Must come before the loads below, which empty the list: the reload still finds the
        // classes the count refers to.
        reloadLeft();
        allScheduleLeftCollectionView->scrollToTop();
        if (m_tab == 2) {
            loadHistoryClassList();
        } else {
            loadZaiduClassList();
        }
        return;
    }
    m_isSelectFirst = false;
    // Folds the class list of section 0, since another section is now the chosen one.
    m_leftCounts.insert(QStringLiteral("0"), QStringLiteral("0"));
    if (section == 1 && m_tab == 2) {
        reloadLeft();
        loadLeaveClassList();
        return;
    }
    // For a category, getDataWithCourseType sends no ended request that would replace this list.
    // Left filled, it would make settle take the pane for non-empty and hide the empty view.
    m_myClassEndScheduleDataSource.clear();
    // Tab 2 subtracts one more because of its leave section. Trial lessons are section 3 there and
    // section 2 in tab 1; both give category 1 and class type "3". Temporary lessons give "4" and
    // assessments "2".
    const int category = m_tab == 2 ? section - 2 : section - 1; // 0 temporary, 1 trial, 2 assessment
    const QString classType = QString::number(4 - category);
    if (m_tab == 2) {
        // The class id is empty because a category belongs to no single class; the type alone
        // narrows the request.
        getHistoryDataWithClassType(classType, QString());
        // The lessons shown no longer belong to a class, so no class may stay marked. The reload
        // at the end makes the items show it.
        for (const ClassRef& c : m_historyClassDataSource) {
            c->setIsSelect(false);
        }
    } else {
        getDataWithCourseType(classType, QString());
        for (const ClassRef& c : m_myClassDataSource) {
            c->setIsSelect(false);
        }
    }
    reloadLeft();
}

// Marks the clicked class in the list it came from and loads its lessons with the query that fits
// the tab and section.
void ScheduleClassLists::classClicked(const ClassRef& chosen) {
    QList<ClassRef>* list = &m_myClassDataSource;
    if (m_tab == 2) {
        // In tab 2 only sections 0 and 1 hold classes, so a click with any section other than 0
        // chosen is taken as one on a leave class.
        list = m_selectSection != 0 ? &m_leaveClassDataSource : &m_historyClassDataSource;
    }
    for (const ClassRef& c : *list) {
        // Compared by id, and set for every entry, so the previous mark is cleared in the same
        // pass.
        c->setIsSelect(c->id() == chosen->id());
    }
    // Another class starts at the first page of its ended lessons.
    m_currentPageIndex = 1;
    if (m_tab == 1) {
        getDataWithCourseType(QStringLiteral("1"), chosen->id());
    } else if (m_selectSection != 0) {
        getLeaveDataWithClassId(chosen->id());
    } else {
        getHistoryDataWithClassType(QStringLiteral("1"), chosen->id());
    }
    reloadLeft();
    m_selectMyClassModel = chosen;
}

// Hides or shows the page's empty view depending on whether there are lessons. Hiding allows for a
// page that has no such view yet.
void ScheduleClassLists::setRightEmptyView(bool hasLessons) {
    if (hasLessons) {
        if (m_page->emptyView()) {
            m_page->emptyView()->hide();
        }
        return;
    }
    // Text and target view are set first. The view is then used without a check, so these calls
    // must leave one in place.
    m_page->setEmptyText(QStringLiteral("暂无课程"));
    m_page->setSView(allScheduleRightCollectionView);
    m_page->emptyView()->show();
    m_page->emptyView()->raise();
}

// Expects m_rightDic to be filled already. New lessons start at the top, and the signal comes
// last, so listeners find the view up to date.
void ScheduleClassLists::reloadRight() {
    allScheduleRightCollectionView->reloadData();
    allScheduleRightCollectionView->scrollToTop();
    emit rightListLoaded();
}

// Redraws from the counts, the class lists and the chosen section, so these have to be changed
// before the call.
void ScheduleClassLists::reloadLeft() {
    allScheduleLeftCollectionView->reloadData();
}
