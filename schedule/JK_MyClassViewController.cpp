/*
 * Shows the child's classes in a searchable table beside the details and lessons of the selected
 * class. loadClassList fetches the classes, keeps or makes a selection and starts the requests for
 * it; choosing a row, a switch or a day goes through the same request builders. detailRequest and
 * lessonsRequest each take a new serial number when called, and a reply with an older number is
 * dropped. m_orignalClassDataSource holds the full list and m_myClassDataSource the rows shown.
 * Both share their records, so a selection set through one list is seen in the other.
 */
#include "schedule/JK_MyClassViewController.h"

#include "core/ChildDialog.h"
#include "core/ChildWindows.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/WidgetFactory.h"
#include "home/JK_HomeWindowController.h"
#include "platform/JsonMapper.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "schedule/JKSubjectClassModel.h"
#include "schedule/JK_CalendarWindowController.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_ClassScheduleCollectionViewItem.h"
#include "schedule/JK_MyClassTableCellView.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleImages.h"
#include "schedule/ScheduleRequests.h"
#include "schedule/SectionedItemList.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

constexpr int kLeft = 20;
constexpr int kTableWidth = 300;

// A switch of the lesson area: a checkable button that shows its picture and its text itself (read
// once, by its text), checked while it is the one selected.
QPushButton* switchView(QWidget* parent, const QString& text) {
    auto* body = new QPushButton(text, parent);
    body->setCursor(Qt::PointingHandCursor);
    body->setCheckable(true);
    // Tab can reach a switch, but a mouse click does not move the focus to it.
    body->setFocusPolicy(Qt::TabFocus);
    body->setIconSize(QSize(16, 16));
    return body;
}

} // namespace

JK_MyClassViewController::JK_MyClassViewController(JK_HomeWindowController* homeWC, QObject* parent)
    : BaseViewController(parent), m_homeWC(homeWC) {
}

JK_HomeWindowController* JK_MyClassViewController::homeWC() const {
    return m_homeWC;
}

// Made on first use and then reused for later lessons; this object is its parent and deletes it.
JK_ClassEntryRoad* JK_MyClassViewController::classEntry() {
    if (!m_classEntry) {
        m_classEntry = new JK_ClassEntryRoad(this, m_homeWC, this);
    }
    return m_classEntry;
}

// Null when there is no home window.
QWidget* JK_MyClassViewController::maskView() const {
    return m_homeWC ? static_cast<QWidget*>(m_homeWC->maskView()) : nullptr;
}

void JK_MyClassViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setAccessibleName(QStringLiteral("我的班级"));
    view()->resize(1070, 710);
    setUpUI();
    // Installed after setUpUI, because the filter calls layoutPage, which uses the widgets made
    // there.
    view()->installEventFilter(this);
    if (m_homeWC) {
        connect(m_homeWC, &JK_HomeWindowController::childChanged, this,
                &JK_MyClassViewController::loadClassList);
    }
    // The resize above came before the filter was installed, so the first layout is done directly.
    layoutPage();
}

void JK_MyClassViewController::setUpUI() {
    QWidget* v = view();
    tableSearchHeaderView = new QWidget(v);
    tableSearchHeaderView->setObjectName(QStringLiteral("searchHeader"));
    tableSearchHeaderView->setAttribute(Qt::WA_StyledBackground);
    tableSearchHeaderView->setStyleSheet(
        QStringLiteral("QWidget#searchHeader { background: #F6F6F6; border-radius: 3px; }"));
    searchTF = WidgetFactory::textField(tableSearchHeaderView, QStringLiteral("搜索班级名称"));
    connect(searchTF, &QLineEdit::textChanged, this, &JK_MyClassViewController::controlTextDidChange);

    tableView = new SectionedItemList(SectionedItemList::Reuse::Recycle, v);
    tableView->setObjectName(QStringLiteral("classTable"));
    tableView->setItemSize(QSize(0, JK_MyClassTableCellView::kHeight));
    // These functions read m_myClassDataSource at the moment they are called. Code that changes
    // the list has to call reloadData before the table follows.
    SectionedItemList::DataSource table;
    table.sectionCount = [] { return 1; };
    table.itemCount = [this](int) { return int(m_myClassDataSource.size()); };
    table.makeItem = [this](QWidget* parent) -> QWidget* {
        auto* cell = new JK_MyClassTableCellView(parent);
        cell->setClickAction([this](const ClassRef& chosen) { chooseClass(chosen); });
        return cell;
    };
    // loadClassList empties the list without reloading the table, so a row can be bound after its
    // class is gone. It then gets a null class, which blanks the cell.
    table.bindItem = [this](QWidget* item, int, int row) {
        static_cast<JK_MyClassTableCellView*>(item)->setModel(
            row < m_myClassDataSource.size() ? m_myClassDataSource.at(row) : ClassRef());
    };
    tableView->setDataSource(table);

    lineView = new QWidget(v);
    lineView->setAttribute(Qt::WA_StyledBackground);
    lineView->setStyleSheet(QStringLiteral("background: #EBEBEB;"));

    detailBackView = new QWidget(v);
    detailBackView->setObjectName(QStringLiteral("classDetail"));
    detailBackView->setAttribute(Qt::WA_StyledBackground);
    detailBackView->setStyleSheet(
        QStringLiteral("QWidget#classDetail { background: white; border: 1px solid #E3E3E3; }"));
    QLabel** lines[] = {&detailClassIDLabel, &detailClassResiduleLabel, &detailStuCountLabel,
                        &detailSubjectLabel, &detailTeacherNameLabel};
    // Three labels to a row: the fifth (i = 4) is in column 1 of row 1, at x = 20 + 260 = 280 and
    // y = 16 + 40 = 56.
    for (int i = 0; i < 5; ++i) {
        *lines[i] = WidgetFactory::label(detailBackView, QString(), 14, QStringLiteral("#666666"));
        (*lines[i])->setGeometry(20 + 260 * (i % 3), 16 + 40 * (i / 3), 250, 24);
    }

    collectionHeaderView = new QWidget(v);
    // Any press toggles a switch's check (hand, keyboard or an assistive tool): it runs the
    // switch, which then shows which one is selected.
    currentTimeScheduleView = switchView(collectionHeaderView, QStringLiteral("当前课程"));
    currentTimeScheduleView->setGeometry(0, 10, 120, 30);
    // Pressing the switch that is already selected unchecks it, which is also a toggle. The slot
    // runs again, and setBtnUIWithType puts the check back.
    connect(currentTimeScheduleView, &QPushButton::toggled, this,
            &JK_MyClassViewController::loadCurrentTimeSchedule);
    calanderScheduleView = switchView(collectionHeaderView, QStringLiteral("按日期"));
    calanderScheduleView->setGeometry(136, 10, 120, 30);
    connect(calanderScheduleView, &QPushButton::toggled, this,
            &JK_MyClassViewController::calanderScheduleClick);
    refreshBtn = new QPushButton(QStringLiteral("刷新"), collectionHeaderView);
    refreshBtn->setCursor(Qt::PointingHandCursor);
    refreshBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #4DC975; border-radius: 15px; color: "
                       "#4DC975; background: white; }"));
    connect(refreshBtn, &QPushButton::clicked, this, &JK_MyClassViewController::refreshAction);

    collectionView = new SectionedItemList(SectionedItemList::Reuse::FreshAll, v);
    collectionView->setObjectName(QStringLiteral("classLessonList"));
    collectionView->setItemSize(JK_ClassScheduleCollectionViewItem::kSize);
    collectionView->setSpacing(16, 16);
    collectionView->setContentMargins(QMargins(0, 6, 0, 16));
    SectionedItemList::DataSource lessons;
    lessons.sectionCount = [] { return 1; };
    lessons.itemCount = [this](int) { return int(m_myClassScheduleDataSource.size()); };
    lessons.makeItem = [this](QWidget* parent) -> QWidget* {
        auto* card = new JK_ClassScheduleCollectionViewItem(parent);
        card->setEnterClick([this, card](const Lesson& lesson) {
            // The signal goes out before the entry starts. The road is given this card's button
            // before start, so that it already has it when the entry begins.
            emit enterClassRequested(lesson);
            classEntry()->setCellClickBtn(card->ClickBtn());
            classEntry()->start(lesson);
        });
        return card;
    };
    lessons.bindItem = [this](QWidget* item, int, int row) {
        if (row < m_myClassScheduleDataSource.size()) {
            static_cast<JK_ClassScheduleCollectionViewItem*>(item)->setModel(
                m_myClassScheduleDataSource.at(row));
        }
    };
    collectionView->setDataSource(lessons);
    setBtnUIWithType(0);
    // The lists and the detail stay hidden until a reply to loadClassList tells whether there is
    // anything to show.
    setMainViewsVisible(false);
}

// The left column has fixed widths and the right one takes the rest. At 1070 wide the divider is
// at x = 334, the right part starts at 350, the detail box is 700 wide and the refresh button sits
// at 610 inside its header.
void JK_MyClassViewController::layoutPage() {
    const int w = view()->width();
    const int h = view()->height();
    tableSearchHeaderView->setGeometry(kLeft, 20, kTableWidth, 36);
    searchTF->setGeometry(12, 0, kTableWidth - 24, 36);
    tableView->setGeometry(kLeft, 66, kTableWidth, h - 76);
    lineView->setGeometry(kLeft + kTableWidth + 14, 20, 1, h - 40);
    const int right = kLeft + kTableWidth + 30;
    detailBackView->setGeometry(right, 20, w - right - 20, 100);
    collectionHeaderView->setGeometry(right, 130, w - right - 20, 50);
    refreshBtn->setGeometry(collectionHeaderView->width() - 90, 10, 80, 30);
    collectionView->setGeometry(right, 180, w - right - 10, h - 190);
}

bool JK_MyClassViewController::eventFilter(QObject* watched, QEvent* event) {
    // isViewLoaded is asked first, so that view() is called only once there is a view.
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::Resize) {
            layoutPage();
        } else if (event->type() == QEvent::Show && !m_appearQueued) {
            // Loaded once the show is over: a load started inside the show event would add its
            // progress cover to a view that is still being shown.
            m_appearQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_appearQueued = false;
                // The view may have been hidden again while the load was waiting; then nothing is
                // requested.
                if (view()->isVisible()) {
                    viewWillAppear();
                }
            });
        }
    }
    // The events are only watched here and still go on to the view.
    return BaseViewController::eventFilter(watched, event);
}

void JK_MyClassViewController::viewWillAppear() {
    loadClassList();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("EnterEnable"));
}

// lineView is not in this group: loadClassList and classListFailed switch it next to this call.
void JK_MyClassViewController::setMainViewsVisible(bool visible) {
    for (QWidget* view : {collectionHeaderView, detailBackView, tableSearchHeaderView,
                          static_cast<QWidget*>(collectionView), static_cast<QWidget*>(tableView)}) {
        view->setVisible(visible);
    }
}

// The host decides what the message stands for: view() for a page without classes, collectionView
// for a class without lessons to show.
void JK_MyClassViewController::showEmptyIn(QWidget* host, const QString& text, const QString& picture) {
    setEmptyText(text);
    imageView()->setPixmap(ScheduleImages::imageNamed(picture));
    // A pixmap does not carry its name, so the name is kept beside it as a property.
    imageView()->setProperty("imageName", picture);
    setSView(host);
    emptyView()->show();
    emptyView()->raise();
}

// Reloads the classes while keeping the selection if the same class is still in the reply. Without
// one the first class is selected, and an empty reply turns the whole page into the empty message.
void JK_MyClassViewController::loadClassList() {
    // The list starts empty; the table shows the new one when the reply comes.
    m_myClassDataSource.clear();
    // The reply may come after the page is gone. The guarded pointer is then null, and the
    // callbacks return without touching anything.
    QPointer<JK_MyClassViewController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classInfo/queryStuClassList"), {{QStringLiteral("status"), QStringLiteral("12")}}, 0,
        [self](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            QList<ClassRef> classes;
            for (const ClassRef& loaded : JK_MyClassModel::refsWithArray(data)) {
                // The selected class keeps its own record. If "7" is selected and the reply holds
                // "5" and "7", the list gets a new record for "5" and the old one for "7", with
                // its isSelect mark still set.
                const bool same = self->m_selectClassModel && self->m_selectClassModel->id() == loaded->id();
                classes.append(same ? self->m_selectClassModel : loaded);
            }
            // contains compares pointers, not ids, so it finds the selected class only because its
            // old record was put into the list above. Otherwise the class is gone and the
            // selection is dropped.
            if (!classes.contains(self->m_selectClassModel)) {
                self->m_selectClassModel.reset();
            }
            self->m_myClassDataSource = classes;
            if (!classes.isEmpty()) {
                if (!self->m_selectClassModel) {
                    classes.first()->setIsSelect(true);
                    self->m_selectClassModel = classes.first();
                }
                self->loadClassScheduleListWithID(self->m_selectClassModel->id());
                self->setMainViewsVisible(true);
                self->lineView->show();
                // A class with status 2 gets its detail but no lesson request: its lessons are
                // cleared and the holiday message is shown straight away.
                if (self->m_selectClassModel->status() == 2) {
                    self->m_myClassScheduleDataSource.clear();
                    self->collectionView->reloadData();
                    self->showEmptyIn(self->collectionView, QStringLiteral("长假中"),
                                      QStringLiteral("长假中-1"));
                } else {
                    // The message may still be up from an earlier load, so it is hidden before the
                    // lessons are requested.
                    self->emptyView()->hide();
                    self->requestLessons();
                }
            } else {
                self->setMainViewsVisible(false);
                self->showEmptyIn(self->view(), QStringLiteral("这里暂时还没有课程~"),
                                  QStringLiteral("empty"));
                self->lineView->hide();
            }
            // The full list is saved for the search, and also when it is empty, so that a search
            // cannot bring back the classes of an earlier load.
            self->m_orignalClassDataSource = self->m_myClassDataSource;
            self->tableView->reloadData();
            self->tableView->scrollToTop();
            emit self->classListLoaded();
        },
        [self](const QString&, int) {
            if (self) {
                self->classListFailed();
            }
        });
}

void JK_MyClassViewController::classListFailed() {
    // The list was emptied when the load started: the page says there is nothing to show rather
    // than keep the views of a list it no longer holds. The table is not reloaded, and the list the
    // search works on stays as it was.
    const bool any = !m_myClassDataSource.isEmpty();
    // The list is not necessarily empty here. Typing in the search field while the request was
    // running fills it again from m_orignalClassDataSource, and those rows then stay visible.
    setMainViewsVisible(any);
    lineView->setVisible(any);
    if (any) {
        emptyView()->hide();
    } else {
        showEmptyIn(view(), QStringLiteral("这里暂时还没有课程~"), QStringLiteral("empty"));
    }
    emit classListFailedToLoad();
}

// Prepares the detail request and returns it for the caller to run, directly or under the progress
// HUD. If the request fails, the labels keep what they showed before.
std::function<void()> JK_MyClassViewController::detailRequest(const QString& classId) {
    // Numbered when built, not when sent. If class A gets 4 and class B then gets 5, a late reply
    // for A compares 4 with 5 and is dropped.
    const quint64 serial = ++m_detailSerial;
    QPointer<JK_MyClassViewController> self(this);
    return [self, classId, serial] {
        GetManager::httpManagerWithUrl(
            QStringLiteral("/classInfo/queryStuClassInfo"), {{QStringLiteral("classInfoId"), classId}}, 0,
            [self, serial](const QJsonValue& data, const QString&) {
                if (!self || serial != self->m_detailSerial) {
                    return; // the detail of a class no longer chosen
                }
                const JKClassInfoModel info = JsonMapper::modelWithDictionary<JKClassInfoModel>(data);
                self->m_classInfoModel = info;
                self->detailClassIDLabel->setText(QStringLiteral("班级ID:%1").arg(info.classInfoId()));
                const bool counts = !info.totalClassHourCnt().isEmpty();
                const bool hours = !info.totalClassHour().isEmpty();
                // The text depends on which totals are there. With 12 of 40 lessons and 24 of 80
                // hours it reads 12/40(24/80); with one total alone, just that pair. With neither,
                // the label is hidden and its old text does not show.
                if (counts && hours) {
                    self->detailClassResiduleLabel->setText(
                        QStringLiteral("课程剩余:%1/%2(%3/%4)")
                            .arg(info.unUsedClassHourCnt(), info.totalClassHourCnt(), info.unUsedClassHour(),
                                 info.totalClassHour()));
                } else if (counts) {
                    self->detailClassResiduleLabel->setText(
                        QStringLiteral("课程剩余:%1/%2")
                            .arg(info.unUsedClassHourCnt(), info.totalClassHourCnt()));
                } else if (hours) {
                    self->detailClassResiduleLabel->setText(
                        QStringLiteral("课程剩余:%1/%2").arg(info.unUsedClassHour(), info.totalClassHour()));
                }
                self->detailClassResiduleLabel->setVisible(counts || hours);
                self->detailStuCountLabel->setText(QStringLiteral("在班人数:%1").arg(info.stuNumber()));
                self->detailSubjectLabel->setText(QStringLiteral("课程科目:%1").arg(info.subjectName()));
                self->detailTeacherNameLabel->setText(QStringLiteral("授课老师:%1").arg(info.teacherName()));
            },
            [](const QString&, int) {});
    };
}

// Builds the request and sends it at once, without the progress HUD.
void JK_MyClassViewController::loadClassScheduleListWithID(const QString& classId) {
    detailRequest(classId)();
}

// Day 0 means that no date is picked and gives an empty text. loadCurrentTimeSchedule does not use
// this and passes "0" itself.
QString JK_MyClassViewController::selectDateText() const {
    return m_selectDate == 0 ? QString() : QString::number(m_selectDate);
}

// Does nothing without a selected class, since the request needs its id.
void JK_MyClassViewController::requestLessons() {
    if (m_selectClassModel) {
        lessonsRequest(selectDateText(), m_selectClassModel->id())();
    }
}

void JK_MyClassViewController::getDataWithSelectDate(const QString& day, const QString& classId) {
    lessonsRequest(day, classId)();
}

// Building the request already has effects: it clears the cards and makes earlier lesson replies
// stale. The returned function therefore has to be run, or the list stays empty. The same holds
// after a failed request, as its handler changes nothing.
std::function<void()> JK_MyClassViewController::lessonsRequest(const QString& day, const QString& classId) {
    const QJsonObject parameters = ScheduleRequests::classLessons(classId, day);
    // The list empties now; the collection shows it only with the reply (never a stale card).
    m_myClassScheduleDataSource.clear();
    collectionView->reloadData();
    // Shared by class and day changes, so picking another day also discards a reply still on its
    // way for the previous one.
    const quint64 serial = ++m_lessonSerial;
    QPointer<JK_MyClassViewController> self(this);
    return [self, serial, parameters] {
        GetManager::httpManagerWithUrl(
            QStringLiteral("/student/classTimeTableList"), parameters, 0,
            [self, serial](const QJsonValue& data, const QString&) {
                if (!self || serial != self->m_lessonSerial) {
                    return; // an answer for a class or day no longer chosen
                }
                self->m_myClassScheduleDataSource =
                    JsonMapper::modelWithDictionary<JKSubjectClassModel>(data).lessonsOnServiceClock();
                if (!self->m_myClassScheduleDataSource.isEmpty()) {
                    self->emptyView()->hide();
                } else if (self->m_selectClassModel && self->m_selectClassModel->status() == 1) {
                    self->showEmptyIn(self->collectionView, QStringLiteral("暂时还没有课程~"),
                                      QStringLiteral("empty"));
                } else {
                    self->showEmptyIn(self->collectionView, QStringLiteral("长假中"),
                                      QStringLiteral("长假中-1"));
                }
                self->collectionView->reloadData();
                self->tableView->scrollToTop();
                emit self->lessonsLoaded();
            },
            [](const QString&, int) {});
    };
}

// Runs send in either case. The HUD covers the page only while it is visible; a hidden or unloaded
// page sends directly.
void JK_MyClassViewController::runUnderHud(std::function<void()> send) {
    if (isViewLoaded() && view()->isVisible()) {
        ProgressHud::showWhileExecuting(view(), QString(), std::move(send));
    } else {
        send();
    }
}

// Moves the selection to the clicked class and loads its detail and lessons. A picked day stays in
// force, because the lessons are requested with selectDateText.
void JK_MyClassViewController::chooseClass(const ClassRef& chosen) {
    // Goes through the full list, not the rows shown: the class selected before may be filtered
    // out by the search and would otherwise keep its mark.
    for (const ClassRef& c : m_orignalClassDataSource) {
        c->setIsSelect(false);
    }
    chosen->setIsSelect(true);
    m_selectClassModel = chosen;
    // The detail and the lessons of the class (whatever its status), under the progress HUD.
    const std::function<void()> detail = detailRequest(chosen->id());
    const std::function<void()> lessons = lessonsRequest(selectDateText(), chosen->id());
    runUnderHud([detail, lessons] {
        detail();
        lessons();
    });
    // Needed because a cell reads isSelect only when it is bound. On a click, chosen refers to the
    // cell's own m_model, which binding may overwrite, so it must not be used after this call;
    // m_selectClassModel holds a copy.
    tableView->reloadData();
    tableView->scrollToTop();
}

// Drops a picked day and selects the first switch. Without a class the page changes its switches
// but sends nothing.
void JK_MyClassViewController::loadCurrentTimeSchedule() {
    m_selectDate = 0;
    setBtnUIWithType(0);
    if (m_selectClassModel) {
        runUnderHud(lessonsRequest(QStringLiteral("0"), m_selectClassModel->id()));
    }
}

// Refreshing also leaves the date view: after a day was picked it goes back to the current
// lessons.
void JK_MyClassViewController::refreshAction() {
    loadCurrentTimeSchedule();
}

// Selects one of the two switches: 0 for the current lessons, 1 for the date. The pictures and
// colours follow the check state set here.
void JK_MyClassViewController::setBtnUIWithType(int type) {
    const struct {
        QPushButton* body;
        QString on;
        QString off;
    } switches[] = {
        {currentTimeScheduleView, QStringLiteral("课程白色"), QStringLiteral("课程灰色")},
        {calanderScheduleView, QStringLiteral("日历白色"), QStringLiteral("日历")},
    };
    for (int i = 0; i < 2; ++i) {
        const bool on = i == type;
        QPushButton* body = switches[i].body;
        {
            // Without the blocker, setChecked would emit toggled and run the switch's slot, which
            // calls this method again and would start a load or open the calendar. The inner
            // braces end the blocking right after the check is set.
            const QSignalBlocker quiet(body); // showing the selection is no press
            body->setChecked(on);
        }
        body->setIcon(QIcon(ScheduleImages::imageNamed(on ? switches[i].on : switches[i].off)));
        body->setProperty("imageName", on ? switches[i].on : switches[i].off);
        body->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; "
                                           "border-radius: 15px; color: %3; font-size: 14px; }")
                                .arg(on ? QStringLiteral("#4DC975") : QStringLiteral("#FFFFFF"),
                                     on ? QStringLiteral("#4DC975") : QStringLiteral("#D9D9D9"),
                                     on ? QStringLiteral("#FFFFFF") : QStringLiteral("#D9D9D9")));
    }
}

// Selects the date switch and opens the calendar over the home window, or over the page's own
// window without one. The lessons do not change until a day is chosen.
void JK_MyClassViewController::calanderScheduleClick() {
    setBtnUIWithType(1);
    QWidget* opener = m_homeWC ? m_homeWC->window() : view()->window();
    ChildWindows::detachAll(opener);
    // The calendar is kept and reused. Its callbacks are set again at each opening, as they hold
    // the current opener.
    if (!m_calendarWC) {
        m_calendarWC = new JK_CalendarWindowController(this);
    }
    JK_CalendarWindowController* picker = m_calendarWC;
    QPointer<JK_MyClassViewController> self(this);
    picker->setCalendarClickClose([self, picker, opener] {
        if (self && picker) {
            ChildDialog::dismiss(opener, self->maskView(), picker->window());
        }
    });
    picker->setSelectDateBlock([self, picker, opener](qint64 day) {
        if (!self || !picker) {
            return;
        }
        // Stored as well as requested, so that a class chosen later is loaded for the same day.
        self->m_selectDate = day;
        ChildDialog::dismiss(opener, self->maskView(), picker->window());
        if (self->m_selectClassModel) {
            self->runUnderHud(self->lessonsRequest(QString::number(day), self->m_selectClassModel->id()));
        }
    });
    // A window cannot be presented as a dialog over itself.
    if (opener != picker->window()) {
        ChildDialog::present(opener, maskView(), picker->window());
    }
}

// Filters the full list, so each change of the text starts from all loaded classes and deleting a
// letter brings rows back. The match is case sensitive: "a" does not find "A1". The selected class
// and its detail stay as they are, even when its row is filtered out.
void JK_MyClassViewController::controlTextDidChange(const QString& text) {
    if (text.isEmpty()) {
        m_myClassDataSource = m_orignalClassDataSource;
    } else {
        m_myClassDataSource.clear();
        for (const ClassRef& c : m_orignalClassDataSource) {
            if (c->name().contains(text)) {
                m_myClassDataSource.append(c);
            }
        }
    }
    tableView->reloadData();
    tableView->scrollToTop();
}
