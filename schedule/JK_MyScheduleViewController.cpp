/*
 * Runs the timetable page: a day tab with a calendar above the lesson cards, and two further tabs
 * whose class lists are left to m_classLists. A day picked in the calendar, a course button, a tab
 * switch, a refresh notification or the page being shown all end in loadDayList, which numbers the
 * request. The reply goes to applyDayList or dayListFailed, and both ignore it unless its number
 * is still the latest. The chosen day is held twice, as text in m_selectDateString and as a
 * millisecond string in m_selectDate. Folding the calendar changes m_collectionTop, from which
 * layoutPage derives the positions in the day view.
 */
#include "schedule/JK_MyScheduleViewController.h"

#include "core/GH_Tools.h"
#include "core/GetManager.h"
#include "core/MaskView.h"
#include "core/NSColor.h"
#include "core/NSView.h"
#include "core/WidgetFactory.h"
#include "home/JK_HomeWindowController.h"
#include "platform/JsonMapper.h"
#include "platform/NotificationCenter.h"
#include "platform/ProgressHud.h"
#include "platform/WidgetStyle.h"
#include "schedule/JKSubjectClassModel.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/LessonReminder.h"
#include "schedule/ScheduleClassLists.h"
#include "schedule/ScheduleEmptyView.h"
#include "schedule/ScheduleImageView.h"
#include "schedule/ScheduleLessonWindows.h"
#include "schedule/ScheduleRequests.h"
#include "schedule/SectionedItemList.h"
#include "widgets/YQCalendarView.h"

#include <QDateTime>
#include <QEvent>
#include <QJsonArray>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

QColor hex(const char* text) {
    return NSColor::colorWithHexString(QLatin1String(text));
}

// color.name() yields #rrggbb without alpha, so a translucent colour passed here comes out opaque.
void colour(QWidget* view, const QColor& color) {
    WidgetStyle::set(view, QStringLiteral("background"), color.name());
}

QPushButton* flatButton(QWidget* parent, const QString& title, int pixelSize, const char* colorHex) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    WidgetFactory::setPixelSize(button, pixelSize);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                              .arg(hex(colorHex).name()));
    return button;
}

// buildTabs sizes the tab row with this height and layoutPage starts both pages below it, so one
// change here moves them together.
constexpr int kTabBarHeight = 50;
// Shared by the calendar's constructor and by layoutPage, which also uses it to centre the date
// block in the space left over.
constexpr int kCalendarWidth = 400;

// Sunday comes first because the list is indexed with Qt's dayOfWeek() % 7, where Sunday is 7 and
// so gives 0.
const QStringList kWeekdays{QStringLiteral("周日"), QStringLiteral("周一"), QStringLiteral("周二"),
                            QStringLiteral("周三"), QStringLiteral("周四"), QStringLiteral("周五"),
                            QStringLiteral("周六")};

} // namespace

// The three helpers are children of this controller and are deleted with it. They exist before the
// view is loaded, since viewDidLoad builds the class lists through m_classLists.
JK_MyScheduleViewController::JK_MyScheduleViewController(JK_HomeWindowController* homeWC, QObject* parent)
    : BaseViewController(parent), m_homeWC(homeWC) {
    m_reminder = new LessonReminder(this);
    connect(m_reminder, &LessonReminder::activated, this, &JK_MyScheduleViewController::reminderActivated);
    m_lessonWindows = new ScheduleLessonWindows(this);
    m_classLists = new ScheduleClassLists(this);
}

// The observer added in viewDidLoad captures a bare this, so it has to be taken out before the
// object goes; a later post would otherwise call into a deleted controller.
JK_MyScheduleViewController::~JK_MyScheduleViewController() {
    NotificationCenter::defaultCenter()->removeObserver(this);
}

JK_HomeWindowController* JK_MyScheduleViewController::homeWC() const {
    return m_homeWC;
}

// Null when there is no home window, so callers have to allow for that.
QWidget* JK_MyScheduleViewController::maskView() const {
    return m_homeWC ? static_cast<QWidget*>(m_homeWC->maskView()) : nullptr;
}

QString JK_MyScheduleViewController::todayString() {
    return GH_Tools::transToTimeStemp(GH_Tools::currentTimeStemp(), QStringLiteral("yyyy-MM-dd"));
}

// Order matters here: layoutPage touches widgets of both pages, so the two build steps,
// AllScheduleBackView and the class lists must exist before anything can trigger a layout.
void JK_MyScheduleViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* v = view();
    v->setObjectName(QStringLiteral("scheduleView"));
    v->setAccessibleName(QStringLiteral("我的课表"));
    v->resize(1070, 710);
    buildTabs();
    buildDayView();
    AllScheduleBackView = new QWidget(v);
    AllScheduleBackView->setObjectName(QStringLiteral("AllScheduleBackView"));
    colour(AllScheduleBackView, Qt::white);
    m_classLists->build(AllScheduleBackView);
    AllScheduleBackView->hide();
    // Installed after the resize above, when all the widgets exist; a resize seen earlier would
    // run layoutPage on pointers not yet set. That is also why layoutPage is called once by hand
    // next.
    v->installEventFilter(this);
    layoutPage();
    // The calendar selects today, which loads today's lessons.
    m_calendarView->selectOneDay();
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("refreshMyschedule"),
                                                     [this](const Notification&) { notiRefresh(); });
    if (m_homeWC) {
        connect(m_homeWC, &JK_HomeWindowController::childChanged, this,
                &JK_MyScheduleViewController::childChanged);
    }
    // The clock value is in seconds, while the count request takes milliseconds like m_selectDate.
    getClassCountWithTime(GH_Tools::currentTimeStemp() * 1000);
}

void JK_MyScheduleViewController::buildTabs() {
    QWidget* v = view();
    const QStringList titles{QStringLiteral("课程日历"), QStringLiteral("在读课程"),
                             QStringLiteral("历史课程")};
    // Pointers to the member pointers, so that one loop can create the widgets and store them in
    // the members. The index i is also the tag given to selectType.
    QPushButton** buttons[] = {&button1, &button2, &button3};
    QWidget** lines[] = {&bottomView1, &bottomView2, &bottomView3};
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = flatButton(v, titles.at(i), 16, i == 0 ? "#4DC975" : "#383838");
        (*buttons[i])->setGeometry(30 + 120 * i, 0, 100, kTabBarHeight - 4);
        connect(*buttons[i], &QPushButton::clicked, this, [this, i] { selectType(i); });
        *lines[i] = new QWidget(v);
        (*lines[i])->setGeometry(50 + 120 * i, kTabBarHeight - 4, 60, 3);
        colour(*lines[i], i == 0 ? hex("#4DC975") : QColor(Qt::white));
    }
}

// Creates the widgets of the day tab without placing most of them; geometry is left to layoutPage.
// The month, day and weekday headers come before the calendar because its constructor takes them.
void JK_MyScheduleViewController::buildDayView() {
    QWidget* v = view();
    calendarBackView = new QWidget(v);
    calendarBackView->setObjectName(QStringLiteral("calendarBackView"));
    topCalendarView = new QWidget(calendarBackView);
    colour(topCalendarView, hex("#F6F6F6"));

    // The headers show values (month, day, weekday): they are read as what they show and have
    // nothing to press.
    monthBtn = flatButton(topCalendarView, QString(), 18, "#333333");
    monthBtn->setAccessibleDescription(QStringLiteral("月份"));
    monthBtn->setEnabled(false);
    lastMonthBtn =
        WidgetFactory::imageButton(topCalendarView, QStringLiteral("上个月"), QStringLiteral("上个月"));
    nextMonthBtn =
        WidgetFactory::imageButton(topCalendarView, QStringLiteral("下个月"), QStringLiteral("下个月"));
    for (QPushButton* b : {lastMonthBtn, nextMonthBtn}) {
        ScheduleImageView::setButtonImage(b, b == lastMonthBtn ? QStringLiteral("上个月")
                                                               : QStringLiteral("下个月"));
    }
    connect(lastMonthBtn, &QPushButton::clicked, this, &JK_MyScheduleViewController::lastMonthClick);
    connect(nextMonthBtn, &QPushButton::clicked, this, &JK_MyScheduleViewController::nextMonthClick);
    nowTimeDayBtn = flatButton(topCalendarView, QString(), 60, "#4DC975");
    nowTimeDayBtn->setAccessibleDescription(QStringLiteral("日期"));
    nowTimeDayBtn->setEnabled(false);
    nowTimeWeekDayBtn = flatButton(topCalendarView, QString(), 16, "#4DC975");
    nowTimeWeekDayBtn->setAccessibleDescription(QStringLiteral("星期"));
    nowTimeWeekDayBtn->setEnabled(false);
    backToTodayBtn = flatButton(topCalendarView, QStringLiteral("回到今天"), 14, "#FFFFFF");
    // Replaces the whole style sheet set by flatButton, including the colour passed to it.
    backToTodayBtn->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; background: #4DC975; border-radius: 15px; color: white; }"));
    connect(backToTodayBtn, &QPushButton::clicked, this, &JK_MyScheduleViewController::backToTodayClick);
    packUpTitleBtn = flatButton(calendarBackView, QStringLiteral("收起日历"), 13, "#999999");
    connect(packUpTitleBtn, &QPushButton::clicked, this, &JK_MyScheduleViewController::packUpClick);
    packUpImageV = new ScheduleImageView(calendarBackView);
    packUpImageV->setImageNamed(QStringLiteral("收起"));

    m_calendarView = new YQCalendarView(QRectF(0, 0, kCalendarWidth, 250), 250, 10, 30, 30, 10, 10, this,
                                        monthBtn, nowTimeDayBtn, nowTimeWeekDayBtn, topCalendarView);
    // From here on the calendar reports a picked day to YQCalendarViewTouchedOneDay, so this must
    // be in place before viewDidLoad selects today.
    m_calendarView->setDelegate(this);

    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(i == 0 ? QStringLiteral("小班课") : QStringLiteral("测评试读课"),
                                       calendarBackView);
        button->setCursor(Qt::PointingHandCursor);
        WidgetFactory::setPixelSize(button, 16);
        // The index becomes m_selectType: 0 for the first course button, 1 for the second.
        connect(button, &QPushButton::clicked, this, [this, i] { btnSelect(i); });
        styleCourseButton(button, i == 0);
        (i == 0 ? btn1 : btn2) = button;
    }

    collectionView = new SectionedItemList(SectionedItemList::Reuse::KeepAll, calendarBackView);
    collectionView->setObjectName(QStringLiteral("dayLessonList"));
    collectionView->setItemSize(JK_NewClassScheduleCollectionViewItem::kSize);
    collectionView->setSpacing(20, 20);
    collectionView->setContentMargins(QMargins(20, 10, 20, 20));
    SectionedItemList::DataSource source;
    source.sectionCount = [] { return 1; };
    // Read from the member at each call, so changing m_calendarDataSource has to be followed by
    // reloadData() or the list and its data disagree.
    source.itemCount = [this](int) { return int(m_calendarDataSource.size()); };
    source.makeItem = [this](QWidget* parent) -> QWidget* {
        auto* card = new JK_NewClassScheduleCollectionViewItem(parent);
        // The lesson arrives as an argument instead of being captured, because a card can be bound
        // to another lesson later. The pressed button is handed to the entry road before the road
        // is started.
        card->setEnterClick([this, card](const Lesson& lesson) {
            classEntry()->setCellClickBtn(card->ClickBtn());
            getClassTipAction(lesson);
        });
        card->setShowAlertAction([this, card](const Lesson& lesson) {
            // Only a card the list shows reminds: one put aside (its lesson no longer listed, the
            // previous child's) counts on but says nothing.
            if (collectionView->itemWidgets().contains(card)) {
                showAlert(lesson);
            }
        });
        return card;
    };
    source.bindItem = [this](QWidget* item, int, int row) {
        // Guards against a row beyond the current lessons, which at() would not accept. The cast
        // holds because makeItem creates no other kind of widget.
        if (row < m_calendarDataSource.size()) {
            static_cast<JK_NewClassScheduleCollectionViewItem*>(item)->setModel(m_calendarDataSource.at(row));
        }
    };
    collectionView->setDataSource(source);
    m_emptyView1 = new ScheduleEmptyView(collectionView);
    m_emptyView1->hide();
}

void JK_MyScheduleViewController::styleCourseButton(QPushButton* button, bool selected) {
    button->setStyleSheet(
        selected ? QStringLiteral("QPushButton { background: #4DC975; color: white; border: 0.5px solid "
                                  "#4DC975; border-radius: 15px; }")
                 : QStringLiteral("QPushButton { background: white; color: #999999; border: 0.5px solid "
                                  "#999999; border-radius: 15px; }"));
}

// Places everything from the view's size, m_collectionTop and m_isPackUp. It runs on each resize
// and at the end of packUpClick, so a new widget on the day tab belongs here too.
void JK_MyScheduleViewController::layoutPage() {
    QWidget* v = view();
    const int w = v->width();
    const int h = v->height();
    calendarBackView->setGeometry(0, kTabBarHeight, w, h - kTabBarHeight);
    AllScheduleBackView->setGeometry(0, kTabBarHeight, w, h - kTabBarHeight);
    m_classLists->layout(AllScheduleBackView->size());
    // The strip of 70 between the calendar area and the cards holds the course buttons and the
    // fold control. Unfolded, 321 gives an area of 251; folded, 191 gives 121.
    const int areaHeight = m_collectionTop - 70;
    topCalendarView->setGeometry(0, 0, w, areaHeight);
    m_calendarView->setGeometry(w - 10 - kCalendarWidth, 0, kCalendarWidth, areaHeight);
    // Centres a block 300 wide in the space left of the calendar, but no nearer than 20 to the
    // edge. At a width of 1070 this is (1070 - 410 - 300) / 2 = 180.
    const int left = qMax(20, (w - kCalendarWidth - 10 - 300) / 2);
    monthBtn->setGeometry(left + 30, 8, 180, 30);
    lastMonthBtn->setGeometry(left, 13, 20, 20);
    nextMonthBtn->setGeometry(left + 220, 13, 20, 20);
    const int dayTop = m_isPackUp ? 36 : 46; // folded: under the month row, not over it
    const int dayHeight = m_isPackUp ? 40 : 90;
    nowTimeDayBtn->setGeometry(left + 40, dayTop + 10, 110, dayHeight);
    const int weekLeft = m_isPackUp ? -20 : 5;
    const int weekBottom = m_isPackUp ? -22 : -10;
    // The weekday is placed from the bottom of the day number. Unfolded its top is 46 + 10 + 90 -
    // 10 - 24 = 112; folded it is 36 + 10 + 40 - 22 - 24 = 40, beside the smaller number.
    nowTimeWeekDayBtn->setGeometry(left + 150 + weekLeft, dayTop + 10 + dayHeight + weekBottom - 24, 60, 24);
    backToTodayBtn->setGeometry(left + 70, areaHeight - 50, 100, 30);
    // The fold control sits under the calendar's right edge, clear of the course buttons.
    packUpTitleBtn->setGeometry(w - 30 - 84, areaHeight + 25, 80, 20);
    packUpImageV->setGeometry(w - 30, areaHeight + 29, 12, 12);
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = i == 0 ? btn1 : btn2;
        // The centres lie 100 left and 50 right of the middle, so at a width of 1070 the buttons
        // span 385 to 485 and 535 to 635.
        const int centre = w / 2 + (i * 150 - 100);
        b->setGeometry(centre - 50, areaHeight + 20, 100, 30);
    }
    // The height is held at zero or more, since a very low window would otherwise make it
    // negative.
    collectionView->setGeometry(0, m_collectionTop, w, qMax(0, h - kTabBarHeight - m_collectionTop));
}

// Watches the page's own view for resizing and showing. Events are passed on to the base class in
// either case, so nothing is swallowed here.
bool JK_MyScheduleViewController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view()) {
        if (event->type() == QEvent::Resize) {
            layoutPage();
        } else if (event->type() == QEvent::Show && !m_appearQueued) {
            // Loaded once the show is over: a load started inside the show event would add its
            // progress cover to a view that is still being shown.
            m_appearQueued = true;
            // m_appearQueued folds several show events before the timer fires into one load.
            // Visibility is checked again because the page may have been hidden meanwhile, and
            // with this as context the call is dropped if the controller is gone.
            QTimer::singleShot(0, this, [this] {
                m_appearQueued = false;
                if (view()->isVisible()) {
                    viewWillAppear();
                }
            });
        }
    }
    return BaseViewController::eventFilter(watched, event);
}

// Reloads the day last chosen, or today if none has been, so coming back to the page keeps the
// user's day but fetches its lessons afresh.
void JK_MyScheduleViewController::viewWillAppear() {
    const QString day = m_selectDateString.isEmpty() ? todayString() : m_selectDateString;
    getDataWithSelectDate(QString::number(ScheduleRequests::localMidnightMs(day)));
    m_classLists->scrollRightToTop();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("EnterEnable"));
}

// Tag 0 shows the day tab and loads its day again; 1 and 2 share one container, and m_classLists
// decides what it shows. Besides the tab buttons, childChanged and reminderActivated come through
// here with 0.
void JK_MyScheduleViewController::selectType(int tag) {
    m_selectBtnTag = tag;
    QPushButton* buttons[] = {button1, button2, button3};
    QWidget* lines[] = {bottomView1, bottomView2, bottomView3};
    for (int k = 0; k < 3; ++k) {
        // Setting a style sheet replaces the previous one entirely, so the border and background
        // from flatButton have to be repeated along with the colour.
        buttons[k]->setStyleSheet(
            QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                .arg(k == tag ? QStringLiteral("#4DC975") : QStringLiteral("#383838")));
        colour(lines[k], k == tag ? hex("#4DC975") : QColor(Qt::white));
    }
    calendarBackView->setVisible(tag == 0);
    AllScheduleBackView->setVisible(tag == 1 || tag == 2);
    if (tag == 0) {
        const QString day = m_selectDateString.isEmpty() ? todayString() : m_selectDateString;
        getDataWithSelectDate(QString::number(ScheduleRequests::localMidnightMs(day)));
    } else {
        m_classLists->showTab(tag);
    }
}

void JK_MyScheduleViewController::childChanged() {
    // The previous child's lessons go at once: none of their cards counts down or reminds while the
    // new child's day loads (a late reply for the previous child is dropped by the new load).
    m_calendarDataSource.clear();
    // The key holds a day and a course type but no child, so the old one could match the new
    // child's request for the same day. m_selectDateString is kept, and the new child opens on
    // that day.
    m_shownKey.clear();
    collectionView->reloadData();
    selectType(0);
}

void JK_MyScheduleViewController::btnSelect(int tag) {
    // Must be set before the load, which reads m_selectType both for the request and for the key.
    m_selectType = tag;
    loadDayList(false, false);
    styleCourseButton(btn1, tag == 0);
    styleCourseButton(btn2, tag != 0);
    // A date of "0" names no real day, so the current time is sent for the counts instead.
    getClassCountWithTime(m_selectDate == QLatin1String("0") ? GH_Tools::currentTimeStemp() * 1000
                                                             : m_selectDate.toLongLong());
}

// Identifies what a list of cards stands for. A date of 86400000 with course type 1 gives
// "86400000/1"; dayListFailed compares it with m_shownKey.
QString JK_MyScheduleViewController::dayKey() const {
    return m_selectDate + QLatin1Char('/') + QString::number(m_selectType);
}

// Takes the day as a string of milliseconds, not as yyyy-MM-dd text; callers convert with
// localMidnightMs first.
void JK_MyScheduleViewController::getDataWithSelectDate(const QString& date) {
    m_selectDate = date;
    loadDayList(true, true);
}

// The day and course type do not change here, so if the request fails while their cards are
// showing, dayListFailed leaves those cards in place.
void JK_MyScheduleViewController::notiRefresh() {
    // The chosen day again (not the service's default day), so the calendar and the list agree.
    loadDayList(false, false);
}

void JK_MyScheduleViewController::loadDayList(bool withHud, bool withCounts) {
    // Everything the request needs is taken here, on the GUI thread.
    const QJsonObject parameters = ScheduleRequests::dayList(m_selectType, m_selectDate);
    // Each load takes a new number, which makes all earlier ones stale. If loads 4 and 5 are both
    // out, the reply to 4 finds m_daySerial at 5 and is dropped, whichever arrives first.
    const quint64 serial = ++m_daySerial;
    const QString key = dayKey();
    const qint64 countValue =
        m_selectDate == QLatin1String("0") ? GH_Tools::currentTimeStemp() * 1000 : m_selectDate.toLongLong();
    QPointer<JK_MyScheduleViewController> self(this);
    // Works on copies, so a later change of day or course type cannot alter a request already
    // prepared. The replies test self because the page may be destroyed before they arrive.
    auto send = [self, parameters, serial, key] {
        GetManager::httpManagerWithUrl(
            QStringLiteral("/student/classTimeTableList?"), parameters, 0,
            [self, serial, key](const QJsonValue& data, const QString&) {
                if (self) {
                    const JKSubjectClassModel day =
                        JsonMapper::modelWithDictionary<JKSubjectClassModel>(data);
                    self->applyDayList(serial, key, day.lessonsOnServiceClock());
                }
            },
            [self, serial, key](const QString& msg, int) {
                if (self) {
                    self->dayListFailed(serial, key, msg);
                }
            });
    };
    // The progress cover needs a page on screen; a load started while the page is hidden is sent
    // directly.
    if (withHud && view()->isVisible()) {
        ProgressHud::showWhileExecuting(view(), QString(), send);
    } else {
        send();
    }
    if (withCounts) {
        getClassCountWithTime(countValue);
    }
}

void JK_MyScheduleViewController::applyDayList(quint64 serial, const QString& key,
                                               const QList<Lesson>& lessons) {
    if (serial != m_daySerial) {
        return; // a newer load has been started since: this reply is for another day or course type
    }
    m_calendarDataSource = lessons;
    // Recorded even when the day has no lessons, because an empty answer is also a valid result
    // for that key.
    m_shownKey = key;
    if (m_calendarDataSource.isEmpty()) {
        m_emptyView1->showEmpty();
    } else {
        m_emptyView1->hide();
    }
    collectionView->reloadData();
    collectionView->scrollToTop();
}

// Keeps the cards if they belong to the day and course type that failed, so a failed refresh does
// not wipe a good list. Failing on "86400000/1" while "86400000/0" is shown clears them. The
// failure message appears only when no cards remain.
void JK_MyScheduleViewController::dayListFailed(quint64 serial, const QString& key, const QString& message) {
    if (serial != m_daySerial) {
        return;
    }
    if (key != m_shownKey) {
        // The cards belong to another day: they must not stand for this one.
        m_calendarDataSource.clear();
        m_shownKey.clear();
        collectionView->reloadData();
    }
    if (m_calendarDataSource.isEmpty()) {
        QPointer<JK_MyScheduleViewController> self(this);
        m_emptyView1->showFailure(message, [self] {
            if (self) {
                // The retry reads the day and course type current at the time of the press and
                // does not ask for the counts again.
                self->loadDayList(true, false);
            }
        });
    } else {
        m_emptyView1->hide();
    }
}

// Fetches the lesson counts the calendar shows, for the time given in milliseconds. A failure or a
// reply that is not an array is ignored without a message, and the calendar keeps the counts it
// had.
void JK_MyScheduleViewController::getClassCountWithTime(qint64 value) {
    QPointer<JK_MyScheduleViewController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/classTimetable/statisticsStuTimetableCntByDate"),
        {{QStringLiteral("monthDate"), QString::number(value)}}, 0,
        [self](const QJsonValue& data, const QString&) {
            if (self && self->m_calendarView && data.isArray()) {
                self->m_calendarView->setClassCountArray(data.toArray());
            }
        },
        [](const QString&, int) {});
}

// Called by the calendar with a yyyy-MM-dd date. It updates the headers, loads that day, and keeps
// the text so that viewWillAppear and selectType can return to it.
void JK_MyScheduleViewController::YQCalendarViewTouchedOneDay(const QString& date) {
    // packUpClick toggles, so setting the flag to true first makes the result unfolded whatever
    // the state was. The month buttons use the same step.
    m_isPackUp = true;
    packUpClick();
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid()) {
        nowTimeDayBtn->setText(QString::number(day.day()));
        nowTimeWeekDayBtn->setText(kWeekdays.at(day.dayOfWeek() % 7));
    }
    getDataWithSelectDate(QString::number(ScheduleRequests::localMidnightMs(date)));
    m_selectDateString = date;
}

void JK_MyScheduleViewController::lastMonthClick() {
    m_isPackUp = true;
    packUpClick();
    if (m_clickCallBack) {
        // The callback receives a code for the move: 0 for the previous month, 1 for the next, and
        // 2 from backToTodayClick.
        m_clickCallBack(0);
    }
    getClassCountWithTime(m_selectDate.toLongLong());
}

void JK_MyScheduleViewController::nextMonthClick() {
    m_isPackUp = true;
    packUpClick();
    if (m_clickCallBack) {
        m_clickCallBack(1);
    }
    getClassCountWithTime(m_selectDate.toLongLong());
}

void JK_MyScheduleViewController::backToTodayClick() {
    m_calendarView->selectOneDay();
    if (m_clickCallBack) {
        m_clickCallBack(2);
    }
    // Stored as the chosen day too, so the page comes back to today when it is next shown.
    m_selectDateString = todayString();
    getDataWithSelectDate(QString::number(ScheduleRequests::localMidnightMs(m_selectDateString)));
    getClassCountWithTime(GH_Tools::currentTimeStemp() * 1000);
}

// Flips between folded and unfolded. The control's text and picture name what the next press will
// do, not the present state. m_isPackUp and m_collectionTop must both be set before layoutPage at
// the end, which reads them.
void JK_MyScheduleViewController::packUpClick() {
    m_isPackUp = !m_isPackUp;
    m_calendarView->changeFrameWithIsPackUp(m_isPackUp, false);
    packUpTitleBtn->setText(m_isPackUp ? QStringLiteral("展开日历") : QStringLiteral("收起日历"));
    packUpImageV->setImageNamed(m_isPackUp ? QStringLiteral("展开") : QStringLiteral("收起"));
    m_collectionTop = m_isPackUp ? 191 : 321;
    QFont font = nowTimeDayBtn->font();
    font.setBold(true);
    font.setPixelSize(m_isPackUp ? 20 : 60);
    nowTimeDayBtn->setFont(font);
    backToTodayBtn->setVisible(!m_isPackUp);
    layoutPage();
}

// The signal goes out before the entry road starts, so directly connected listeners have the
// lesson first.
void JK_MyScheduleViewController::getClassTipAction(const Lesson& lesson) {
    emit enterClassRequested(lesson);
    classEntry()->start(lesson);
}

// Created on first use and then kept, so every card on this page shares one road. It is owned by
// this controller.
JK_ClassEntryRoad* JK_MyScheduleViewController::classEntry() {
    if (!m_classEntry) {
        m_classEntry = new JK_ClassEntryRoad(this, m_homeWC, this);
    }
    return m_classEntry;
}

void JK_MyScheduleViewController::showAlert(const Lesson& lesson) {
    m_reminder->remind(lesson);
}

// Answers a click on a reminder: brings the home window forward if it is visible, switches it to
// the timetable, then shows the day tab.
void JK_MyScheduleViewController::reminderActivated() {
    if (m_homeWC) {
        if (m_homeWC->hasBeenLeft()) {
            return; // only the home window in use answers its reminders
        }
        // A minimised window comes back as it was (a maximised one stays maximised); one put away
        // while a class runs stays where it is.
        QWidget* w = m_homeWC->window();
        if (w->isVisible()) {
            if (w->isMinimized()) {
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            }
            w->raise();
            w->activateWindow();
        }
        m_homeWC->mySchaduleClick();
    }
    // A handler set in clickNoti takes the place of the default switch to the day tab.
    if (clickNoti) {
        clickNoti();
    } else {
        selectType(0);
    }
}
