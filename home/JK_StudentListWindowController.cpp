/*
 * Shows the account's children as tiles in one or two sections and runs the actions on them.
 * loadData asks for the list, listArrived splits the reply with childrenOf, and reloadData builds
 * the tiles again from m_dataSourceDic. A successful switch, delete, details save or add ends in a
 * new loadData, so the tiles follow the server's list and not a local change. The current child is
 * the one whose id equals the studentID in Singleton, so a switch has to store the new id before
 * its reload is answered.
 */
#include "home/JK_StudentListWindowController.h"

#include "core/BaseWindow.h"
#include "core/ChildWindows.h"
#include "core/EMRToast.h"
#include "core/GetManager.h"
#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/Singleton.h"
#include "home/JK_AddStudentWindowController.h"
#include "home/JK_StudentDetailWindowController.h"
#include "home/JK_StudentListHeaderView.h"
#include "home/JK_StudentListItem.h"
#include "platform/JsonMapper.h"
#include "signin/LoginSession.h"

#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kGap = 20;
constexpr int kMaxChildren = 3;

// Sections are numbers in the layout but text keys in m_dataSourceDic: the others, section 1, are
// stored under "1".
QString sectionKey(qint64 section) {
    return QString::number(section);
}

} // namespace

JK_StudentListWindowController::JK_StudentListWindowController(QObject* parent)
    : BaseWindowController(parent) {
}

JK_StudentListWindowController::~JK_StudentListWindowController() = default;

// Defined here because the header only declares the class: QPointer needs the full type to turn
// its QObject pointer into this one.
JK_StudentDetailWindowController* JK_StudentListWindowController::detailWC() const {
    return m_detailWC;
}

JK_AddStudentWindowController* JK_StudentListWindowController::addStuWC() const {
    return m_addStuWC;
}

void JK_StudentListWindowController::windowDidLoad() {
    BaseWindowController::windowDidLoad();
    setupUI();
    loadData();
}

void JK_StudentListWindowController::setupUI() {
    QWidget* w = window();
    w->setWindowTitle(QStringLiteral("孩子管理"));
    w->setFixedSize(defaultWindowSize());
    m_collectionView = new QScrollArea(w);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->setGeometry(kGap, kGap, w->width() - 2 * kGap, w->height() - 110);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("collectionContent"));
    // The scroll area owns m_content from here on but does not resize it, so reloadData has to set
    // its size after each layout.
    m_collectionView->setWidget(m_content);

    m_addBtn = new QPushButton(w);
    m_addBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_addBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#A7CBFD")),
                            QStringLiteral("添加孩子"), 20, 15);
    m_addBtn->setAccessibleName(QStringLiteral("添加孩子"));
    m_addBtn->setGeometry((w->width() - 220) / 2, w->height() - 70, 220, 40);
    connect(m_addBtn, &QPushButton::clicked, this, &JK_StudentListWindowController::gotoAddStudent);
    connect(static_cast<BaseWindow*>(w), &BaseWindow::closed, this,
            &JK_StudentListWindowController::closeClick);
    // No reply has come yet on a first opening, so this layout is the bare header of section 0.
    reloadData();
}

// Loading ------------------------------------------------------------------------------------------

void JK_StudentListWindowController::loadData() {
    m_loading = true;
    // Each request takes the next serial, and an answer counts only while its serial is the
    // latest. With requests 4 and 5 on their way, the answer to 4 is dropped whether it comes
    // first or last, and m_loading stays true until 5 is answered.
    const quint64 serial = ++m_loadSerial;
    QPointer<JK_StudentListWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/list"), QJsonObject(), 0,
        [self, serial](const QJsonValue& data, const QString&) {
            if (self && serial == self->m_loadSerial) {
                self->listArrived(data);
            }
        },
        [self, serial](const QString&, int) {
            if (self && serial == self->m_loadSerial) {
                self->m_loading = false;
                self->m_addWaiting = false; // the failure was shown; the parent may press again
            }
        });
}

void JK_StudentListWindowController::listArrived(const QJsonValue& data) {
    m_loading = false;
    // This stays true from now on: when a later load fails, the tiles and m_stuCount of the last
    // reply remain in use.
    m_loaded = true;
    Singleton* store = Singleton::defaultSingleton();
    const Children children = childrenOf(data, store->studentID());
    m_stuCount = children.count;
    // The old entry goes first, as a reply without the current child would otherwise leave the
    // former one in section 0.
    m_dataSourceDic.remove(sectionKey(0));
    if (children.current) {
        m_model = *children.current;
        store->setStudentHeaderImage(m_model.headPic());
        m_dataSourceDic.insert(sectionKey(0), {m_model});
    }
    m_dataSource = children.others;
    m_dataSourceDic.insert(sectionKey(1), m_dataSource);
    reloadData();
    // The flag is cleared before the call, so a waiting press is answered once. The call comes
    // last because gotoAddStudent reads m_loading, m_loaded and m_stuCount, which are settled
    // above.
    if (std::exchange(m_addWaiting, false)) {
        gotoAddStudent();
    }
}

JK_StudentListWindowController::Children JK_StudentListWindowController::childrenOf(const QJsonValue& data,
                                                                                    const QString& current) {
    Children children;
    const QList<GHMyChildernMessageModel> all =
        JsonMapper::modelArrayWithArray<GHMyChildernMessageModel>(data);
    children.count = all.size();
    for (GHMyChildernMessageModel child : all) {
        // An empty current id matches no child: all of them then go to the others, even one whose
        // own id is empty.
        if (!current.isEmpty() && child.studentID() == current) {
            child.setSelectStudentType(1);
            // With a current id of 7 and a reply of 7, 9, 7 the second 7 replaces the first:
            // others holds 9 alone, while count is 3.
            children.current = child;
        } else {
            child.setSelectStudentType(0);
            children.others.append(child);
        }
    }
    return children;
}

// The collection ------------------------------------------------------------------------------------

qint64 JK_StudentListWindowController::numberOfSections() const {
    // Section 0 keeps its header even without a current child; section 1 appears with the first
    // other child.
    return m_dataSource.isEmpty() ? 1 : 2;
}

qint64 JK_StudentListWindowController::numberOfItemsInSection(qint64 section) const {
    // A missing key gives an empty list, so section 0 without a current child has 0 items.
    return m_dataSourceDic.value(sectionKey(section)).size();
}

JK_StudentListItem* JK_StudentListWindowController::makeItem(qint64 section, qint64 index, QWidget* parent) {
    auto* item = new JK_StudentListItem(parent);
    // The index has to be below numberOfItemsInSection(section), since at() has no fallback value.
    item->setModel(m_dataSourceDic.value(sectionKey(section)).at(index));
    QPointer<JK_StudentListWindowController> self(this);
    item->changeClick = [self](const GHMyChildernMessageModel& child) {
        if (self) {
            self->changeStudent(child);
        }
    };
    item->deleteClick = [self](const GHMyChildernMessageModel& child) {
        if (self) {
            self->deleteStudent(child);
        }
    };
    item->stuDetailClick = [self](const GHMyChildernMessageModel& child) {
        if (self) {
            self->showDetail(child);
        }
    };
    return item;
}

void JK_StudentListWindowController::reloadData() {
    // Before the window is set up there is nothing to fill; setupUI calls this again and so shows
    // data that has come in the meantime.
    if (!m_content) {
        return;
    }
    // Tiles are made anew for every reload; the old ones go once their own click is over.
    const auto old = m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : old) {
        // Hidden at once because deletion comes later: items() and headers() skip hidden widgets
        // and so leave the old ones out.
        child->hide();
        child->deleteLater();
    }
    const int width = m_collectionView->viewport()->width();
    const int step = JK_StudentListItem::kWidth + kGap;
    int y = 0;
    for (qint64 section = 0; section < numberOfSections(); ++section) {
        auto* header = new JK_StudentListHeaderView(m_content);
        header->setSection(section);
        header->setGeometry(0, y, width, JK_StudentListHeaderView::kHeight);
        // A widget added to a parent that is already visible stays hidden until it is shown
        // itself.
        header->show();
        y += JK_StudentListHeaderView::kHeight;
        const qint64 count = numberOfItemsInSection(section);
        for (qint64 i = 0; i < count; ++i) {
            JK_StudentListItem* item = makeItem(section, i, m_content);
            // With 4 tiles in a row and a step of 160 + 20 = 180, item 5 goes to column 1 of row
            // 1: x is 180 and y is 196 + 20 = 216 below the first row.
            item->move(int(i % kItemsPerRow) * step,
                       y + int(i / kItemsPerRow) * (JK_StudentListItem::kHeight + kGap));
            item->show();
        }
        // Rounded up: 5 items take (5 + 3) / 4 = 2 rows and 0 items none, so an empty section is
        // its header of 36 px and a gap of 10 px.
        const qint64 rows = (count + kItemsPerRow - 1) / kItemsPerRow;
        y += int(rows) * (JK_StudentListItem::kHeight + kGap) + kGap / 2;
    }
    m_content->resize(width, y);
    m_collectionView->verticalScrollBar()->setValue(0);
}

QList<JK_StudentListItem*> JK_StudentListWindowController::items() const {
    QList<JK_StudentListItem*> result;
    if (m_content) {
        const auto all = m_content->findChildren<JK_StudentListItem*>(Qt::FindDirectChildrenOnly);
        for (JK_StudentListItem* item : all) {
            // isHidden looks at the tile's own state; isVisible would also be false while the
            // window is not on screen.
            if (!item->isHidden()) {
                result.append(item);
            }
        }
    }
    return result;
}

QList<JK_StudentListHeaderView*> JK_StudentListWindowController::headers() const {
    QList<JK_StudentListHeaderView*> result;
    if (m_content) {
        const auto all = m_content->findChildren<JK_StudentListHeaderView*>(Qt::FindDirectChildrenOnly);
        for (JK_StudentListHeaderView* header : all) {
            if (!header->isHidden()) {
                result.append(header);
            }
        }
    }
    return result;
}

// Actions -------------------------------------------------------------------------------------------

void JK_StudentListWindowController::changeStudent(const GHMyChildernMessageModel& child) {
    const QJsonObject parameters{{QStringLiteral("customerId"), Singleton::defaultSingleton()->userID()},
                                 {QStringLiteral("studentId"), child.studentID()}};
    QPointer<JK_StudentListWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/customer/login/choiceStudent"), parameters, 0,
        [self, child](const QJsonValue& data, const QString&) {
            if (!self) {
                return;
            }
            // Without a token of the chosen child the session would go on under the old child's.
            const QString token = LoginSession::studentToken(data).value_or(QString());
            if (token.isEmpty()) {
                EMRToast::Show(QStringLiteral("切换孩子失败，请重试"), self->window());
                return;
            }
            EMRToast::Show(QStringLiteral("切换孩子成功"), self->window());
            self->m_model = child;
            Singleton* store = Singleton::defaultSingleton();
            store->setStudentID(child.studentID());
            store->setStudentHeaderImage(child.headPic());
            store->setStudentName(child.name());
            store->setStudentSex(child.sex());
            store->setStudentToken(token);
            // The store is filled before this, because the reply is split by the studentID found
            // there. The callback comes after it, so the opener meets the chosen child's id and
            // token.
            self->loadData();
            if (self->changeStuCallback) {
                self->changeStuCallback();
            }
        },
        [](const QString&, int) {});
}

void JK_StudentListWindowController::deleteStudent(const GHMyChildernMessageModel& child) {
    // The session runs under the current child, so that one is refused. The id is compared with
    // the store and not with the tile's flag, which may date from before a switch.
    if (child.studentID() == Singleton::defaultSingleton()->studentID()) {
        EMRToast::Show(QStringLiteral("不能删除选中孩子信息"), window());
        return;
    }
    QPointer<JK_StudentListWindowController> self(this);
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/delete"), QJsonObject{{QStringLiteral("studentId"), child.studentID()}}, 0,
        [self](const QJsonValue&, const QString&) {
            if (self) {
                self->loadData();
            }
        },
        [](const QString&, int) {});
}

void JK_StudentListWindowController::showDetail(const GHMyChildernMessageModel& child) {
    ChildWindows::detachAll(window());
    // The details window is kept and used again; each call gives it the child and the callback
    // anew.
    if (!m_detailWC) {
        m_detailWC = new JK_StudentDetailWindowController(this);
    }
    QPointer<JK_StudentListWindowController> self(this);
    m_detailWC->setCloseBlock([self] {
        if (!self) {
            return;
        }
        // The saved child may be the current one, so the opener is told as well as the list loaded
        // again.
        self->loadData();
        if (self->changeStuCallback) {
            self->changeStuCallback();
        }
    });
    m_detailWC->setModel(child);
    m_detailWC->setMaskView(m_maskView);
    ChildWindows::attach(window(), m_detailWC->window());
    m_detailWC->showWindow();
}

void JK_StudentListWindowController::gotoAddStudent() {
    // The number of children is known only from a list reply: until the one on its way arrives
    // the press waits for it.
    if (m_loading || !m_loaded) {
        // This is a flag and not a count: several presses before the reply lead to one form. If no
        // load is running, because the last one failed, the press starts one itself.
        m_addWaiting = true;
        if (!m_loading) {
            loadData();
        }
        return;
    }
    // m_stuCount includes the current child: one current and two others make 3, and the press is
    // refused.
    if (m_stuCount >= kMaxChildren) {
        EMRToast::Show(QStringLiteral("最多添加三个学生"), window());
        return;
    }
    openAddForm();
}

void JK_StudentListWindowController::openAddForm() {
    ChildWindows::detachAll(window());
    if (!m_addStuWC) {
        m_addStuWC = new JK_AddStudentWindowController(this);
    }
    m_addStuWC->setMaskView(m_maskView);
    QPointer<JK_StudentListWindowController> self(this);
    QPointer<JK_AddStudentWindowController> form(m_addStuWC);
    m_addStuWC->setSaveCallBack([self, form] {
        if (!self) {
            return;
        }
        if (form) {
            // The callback belongs to the form and is run by it, so the form is deleted only after
            // that code has returned. With m_addStuWC null the next press makes a new, empty form.
            form->deleteLater();
        }
        self->m_addStuWC = nullptr;
        self->loadData();
    });
    ChildWindows::attach(window(), m_addStuWC->window());
    m_addStuWC->showWindow();
}

void JK_StudentListWindowController::closeClick() {
    if (clickAction) {
        clickAction(0);
    }
    if (isWindowLoaded()) {
        window()->close();
    }
}
