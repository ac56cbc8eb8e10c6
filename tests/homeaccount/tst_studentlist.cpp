// The child list: its sections, the limit of three children (also before the first reply), switching
// the current child (only with a new token), deleting (never the current child) and the home
// window's child switcher.
#include "FakeService.h"
#include "HomeAccountKit.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseViewController.h"
#include "core/MaskView.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "home/JK_AddStudentWindowController.h"
#include "home/JK_HomeFeatures.h"
#include "home/JK_HomeLeftTabView.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentDetailWindowController.h"
#include "home/JK_StudentListHeaderView.h"
#include "home/JK_StudentListItem.h"
#include "home/JK_StudentListWindowController.h"
#include "signin/JK_LoginViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace HomeAccountKit;

namespace {

// Keeps the order of the tiles, so comparing the result with an expected list checks their order
// as well as their names.
QStringList names(const QList<JK_StudentListItem*>& items) {
    QStringList list;
    for (const JK_StudentListItem* item : items) {
        list << item->nameLabel()->text();
    }
    return list;
}

// WindowText is the palette role a QLabel draws its plain text with.
QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// Drives the list window through its real buttons and checks the outcome in three places: the
// requests the fake service received, the values stored in the Singleton, and the toasts. The
// service and the Singleton outlive a single test, so init() must bring them back to a known state
// before each test and each data row.
class TestStudentList : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    // Counted up in init(), so each run gets its own settings file: settings1.ini, then
    // settings2.ini and so on.
    int m_file = 0;
    // Owns the window made by openList(). The pointers handed to the tests are borrowed and end
    // with the next openList() or with cleanup().
    std::unique_ptr<JK_StudentListWindowController> m_list;
    // How often the list has reported a changed child through its callback; init() sets it back to
    // 0.
    int m_changes = 0;

    // Returns without waiting for the first reply, which lets a test act while the list is still
    // loading.
    JK_StudentListWindowController* openList() {
        m_list = std::make_unique<JK_StudentListWindowController>();
        m_list->setChangeStuCallback([this] { ++m_changes; });
        m_list->showWindow();
        return m_list.get();
    }

    // The list window once its first reply is shown.
    JK_StudentListWindowController* loadedList(int children) {
        // The reply has to be in place before the window opens, because opening it is what
        // requests the list.
        m_service.setReply("/student/list", HomeAccountKit::children(children));
        JK_StudentListWindowController* list = openList();
        // Waits for the first name as well as the tile count, so that the tiles are filled before
        // a test reads them. The children argument must be at least 1, as first() needs a
        // non-empty list.
        QTest::qWaitFor([&] {
            return !list->isLoading() && list->items().size() == children &&
                   list->items().first()->nameLabel()->text() == "王小明";
        });
        return list;
    }

private slots:
    // A failure here makes Qt Test skip all the test functions, since none of them can work
    // without the service.
    void initTestCase() { QVERIFY(m_service.start()); }

    // The order matters: the fresh settings come before signIn(), so the sign-in lands in them,
    // and the service is cleared last, so nothing from the sign-in shows up in a test's request
    // counts.
    void init() {
        SigninTestKit::useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        signIn();
        m_service.clearReplies();
        m_service.clearRequests();
        m_changes = 0;
    }

    // Qt Test also calls this after a failed check, so a window and its callback never carry over
    // into the next test.
    void cleanup() { m_list.reset(); }

    // With one child the second header must be missing altogether, not shown above an empty
    // section.
    void sections_data() {
        QTest::addColumn<int>("children");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("only the current child") << 1 << QStringList{"当前学生"} << QStringList{"王小明"};
        QTest::newRow("three children")
            << 3 << QStringList{"当前学生", "其他学生"} << QStringList{"王小明", "王小红", "王小刚"};
    }

    void sections() {
        QFETCH(int, children);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, shown);
        // A deliberately outdated picture: the comparison after loading can pass only if the load
        // replaced it.
        Singleton::defaultSingleton()->setStudentHeaderImage("https://static.example.com/old.png");
        JK_StudentListWindowController* list = loadedList(children);
        QCOMPARE(list->items().size(), children);
        // The cast is needed because QCOMPARE wants the same type on both sides.
        QCOMPARE(list->numberOfSections(), qint64(headers.size()));
        QStringList titles;
        for (const JK_StudentListHeaderView* header : list->headers()) {
            titles << header->titleLabel()->text();
            QCOMPARE(textColour(header->titleLabel()),
                     QColor(header->titleLabel()->text() == "当前学生" ? "#4DC975" : "#666666"));
        }
        QCOMPARE(titles, headers);
        QCOMPARE(names(list->items()), shown);
        QCOMPARE(list->stuCount(), qint64(children));
        // The current child: no switch button, a green name; the others the other way round.
        for (const JK_StudentListItem* item : list->items()) {
            // 100231 is the child that is current after signIn().
            const bool current = item->model().studentID() == "100231";
            QCOMPARE(item->model().selectStudentType(), qint64(current ? 1 : 0));
            // isHidden() asks about the button's own hidden state, whereas isVisible() would also
            // depend on whether its parents are shown.
            QCOMPARE(item->changeBtn()->isHidden(), current);
            QCOMPARE(textColour(item->nameLabel()), QColor(current ? "#4DC975" : "#666666"));
        }
        // Every load refreshes the stored picture of the current child.
        QCOMPARE(Singleton::defaultSingleton()->StudentHeaderImage(),
                 QString("https://static.example.com/avatar/student/100231.png"));
        QCOMPARE(list->model().classInfoVOList().first().name(), QString("中文启蒙A班"));
    }

    // Crosses the number of children with the moment of the press; the outcome must depend on the
    // number alone.
    void threeChildrenAtMost_data() {
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("beforeTheFirstReply");
        QTest::addColumn<bool>("opens");
        QTest::newRow("two children") << 2 << false << true;
        QTest::newRow("three children") << 3 << false << false;
        QTest::newRow("two, pressed before the first reply") << 2 << true << true;
        QTest::newRow("three, pressed before the first reply") << 3 << true << false;
    }

    void threeChildrenAtMost() {
        QFETCH(int, children);
        QFETCH(bool, beforeTheFirstReply);
        QFETCH(bool, opens);
        m_service.setReply("/student/list", HomeAccountKit::children(children));
        JK_StudentListWindowController* list = openList();
        if (!beforeTheFirstReply) {
            QTRY_COMPARE(list->stuCount(), qint64(children));
        }
        // In the early rows no events have been processed since the window opened, so the reply
        // cannot have been handled yet and the list must still be loading.
        QVERIFY(list->isLoading() == beforeTheFirstReply);
        // This is the only press in the test. In the early rows it has to be remembered and
        // answered once the reply gives the count: two children open the form, three bring the
        // toast.
        list->addBtn()->click();
        if (beforeTheFirstReply) {
            QVERIFY(!list->addStuWC()); // the count is not known yet
            QTRY_VERIFY(!list->isLoading());
        }
        if (opens) {
            QTRY_VERIFY(list->addStuWC() && list->addStuWC()->window()->isVisible());
            QVERIFY(allToasts().isEmpty());
        } else {
            QTRY_COMPARE(allToasts(), QStringList{"最多添加三个学生"});
            QVERIFY(!list->addStuWC());
        }
        // The early press waits for the request already under way instead of sending a second one.
        QCOMPARE(m_service.count("/student/list"), 1);
    }

    // Closing the add form without saving only puts it away: the next press on the add button
    // shows the same object with the typed name still in it.
    void addFormIsKeptUntilASave() {
        JK_StudentListWindowController* list = loadedList(1);
        list->addBtn()->click();
        QTRY_VERIFY(list->addStuWC());
        JK_AddStudentWindowController* form = list->addStuWC();
        form->nameTF()->setText("王小刚");
        form->closeClick();
        list->addBtn()->click();
        QCOMPARE(list->addStuWC(), form);
        QCOMPARE(form->nameTF()->text(), QString("王小刚"));
        QVERIFY(form->window()->isVisible());
    }

    // Only a non-empty token counts as a switch. The second row returns the right studentId
    // without a token and must still be treated as a failure.
    void switching_data() {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("switched");
        QTest::newRow("with a token")
            << QJsonValue(QJsonObject{{"token", "tk_100232"}, {"studentId", "100232"}}) << true;
        QTest::newRow("without a token") << QJsonValue(QJsonObject{{"studentId", "100232"}}) << false;
        QTest::newRow("empty token") << QJsonValue(QJsonObject{{"token", ""}}) << false;
        QTest::newRow("no data") << QJsonValue(QJsonValue::Null) << false;
    }

    void switching() {
        QFETCH(QJsonValue, data);
        QFETCH(bool, switched);
        JK_StudentListWindowController* list = loadedList(2);
        m_service.setReply("/customer/login/choiceStudent", data);
        JK_StudentListItem* other = list->items().at(1);
        QVERIFY(!other->changeBtn()->isHidden());
        // Forgets the opening request, so a later count of 1 for the list means a reload and 0
        // means there was none.
        m_service.clearRequests();
        other->changeBtn()->click();
        QTRY_COMPARE(m_service.count("/customer/login/choiceStudent"), 1);
        QCOMPARE(m_service.lastBody("/customer/login/choiceStudent"),
                 (QJsonObject{{"customerId", "20001"}, {"studentId", "100232"}}));
        Singleton* store = Singleton::defaultSingleton();
        if (switched) {
            // Only the token is waited for. The id, name, picture and callback count are read
            // straight afterwards, so they must be in place by the time the new token can be seen.
            QTRY_COMPARE(store->studentToken(), QString("tk_100232"));
            QCOMPARE(store->studentID(), QString("100232"));
            QCOMPARE(store->studentName(), QString("王小红"));
            QCOMPARE(store->StudentHeaderImage(),
                     QString("https://static.example.com/avatar/student/100232.png"));
            QCOMPARE(m_changes, 1);
            QVERIFY(SigninTestKit::toastTexts(list->window()).contains("切换孩子成功"));
            // The reload is sent under the new token and shows the chosen child as the current one.
            QTRY_COMPARE(m_service.count("/student/list"), 1);
            QCOMPARE(m_service.lastHeaders("/student/list").value("token"), QByteArray("tk_100232"));
            // Key "0" holds the section of the current child. The count above shows only that the
            // request arrived, so the displayed result needs a wait of its own.
            QTRY_COMPARE(list->dataSourceDic().value("0").first().studentID(), QString("100232"));
        } else {
            // The toast marks the end of the failed attempt; only after it does checking for
            // unchanged values mean anything.
            QTRY_COMPARE(SigninTestKit::toastTexts(list->window()), QStringList{"切换孩子失败，请重试"});
            QCOMPARE(store->studentToken(), QString("tk_100231"));
            QCOMPARE(store->studentID(), QString("100231"));
            QCOMPARE(store->studentName(), QString("王小明"));
            QCOMPARE(m_changes, 0);
            QCOMPARE(m_service.count("/student/list"), 0);
        }
    }

    void deleting_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("sent");
        QTest::newRow("the current child") << 0 << false;
        QTest::newRow("another child") << 1 << true;
    }

    // Index 0 is the current child, which is refused locally with a toast. Index 1 is child
    // 100232, whose deletion is sent and followed by a reload.
    void deleting() {
        QFETCH(int, index);
        QFETCH(bool, sent);
        JK_StudentListWindowController* list = loadedList(3);
        m_service.clearRequests();
        JK_StudentListItem* item = list->items().at(index);
        // A right click over the picture reaches the tile's menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                item->headerImageV()->mapToGlobal(QPoint(10, 10)));
        // The event goes to the picture and not to the tile, so the menu appears only if the
        // picture lets the event pass on to its parent.
        QApplication::sendEvent(item->headerImageV(), &event);
        QTRY_VERIFY(item->contextMenu());
        QCOMPARE(item->contextMenu()->title(), QString("Contextual Menu"));
        QCOMPARE(item->contextMenu()->actions().size(), 1);
        QCOMPARE(item->contextMenu()->actions().first()->text(), QString("删除"));
        item->contextMenu()->actions().first()->trigger();
        if (sent) {
            QTRY_COMPARE(m_service.count("/student/delete"), 1);
            QCOMPARE(m_service.lastBody("/student/delete"), (QJsonObject{{"studentId", "100232"}}));
            QTRY_COMPARE(m_service.count("/student/list"), 1);
            QVERIFY(allToasts().isEmpty());
        } else {
            QCOMPARE(SigninTestKit::toastTexts(list->window()), QStringList{"不能删除选中孩子信息"});
            // A request that must not happen cannot be waited for, so this leaves time for a
            // wrongly sent one to arrive.
            QTest::qWait(100);
            QVERIFY(m_service.paths().isEmpty());
        }
    }

    // Saving a child's details reloads the list and reports a change through the same callback as
    // a switch, then hides the window.
    void detailsSaveReloadsTheList() {
        JK_StudentListWindowController* list = loadedList(2);
        list->items().at(1)->detailBtn()->click();
        QVERIFY(list->detailWC());
        JK_StudentDetailWindowController* detail = list->detailWC();
        QTRY_COMPARE(detail->nameTF()->text(), QString("王小红"));
        m_service.clearRequests();
        detail->saveClick();
        // The second press follows before any events are processed, so the first save is still
        // open; the two presses together should give one update.
        detail->saveClick();
        QTRY_COMPARE(m_service.count("/student/update"), 1);
        QTRY_COMPARE(m_service.count("/student/list"), 1);
        QCOMPARE(m_changes, 1);
        QTRY_VERIFY(!detail->window()->isVisible());
        // The same window serves the next child.
        list->items().at(0)->detailBtn()->click();
        // The window is reused, so its fields must be refilled: the name has to go from the second
        // child's to the first child's.
        QCOMPARE(list->detailWC(), detail);
        QTRY_COMPARE(detail->nameTF()->text(), QString("王小明"));
    }

    // Follows a switch from the home window: its button opens the list, a tile's button switches
    // the child, and the home window then emits childChanged, updates the name on the left and
    // shows the schedule page.
    void homeChildSwitcher() {
        auto secrets = std::make_shared<MemorySecretStore>();
        SigninTestKit::MainWindow main = SigninTestKit::showLogin(secrets);
        main.window->hide();
        m_service.setReply("/student/list", HomeAccountKit::children(2));
        // The reply holds no studentId here; a token is enough for the switch to go through.
        m_service.setReply("/customer/login/choiceStudent", QJsonObject{{"token", "tk_100232"}});
        // Held by a plain pointer, so the test deletes it itself at the end.
        auto* home = new JK_HomeWindowController(main.login);
        home->setLoginVC(main.login);
        // Plain pages stand in for the schedule pages, which have their own tests.
        home->installPages([](JK_HomeWindowController* h) { return new BaseViewController(h); },
                           [](JK_HomeWindowController* h) { return new BaseViewController(h); }, nullptr);
        home->showWindow();
        QSignalSpy reload(home, &JK_HomeWindowController::childChanged);
        // Pressed before the switch: whichever page this selects, the current one must be
        // myScheduleVC afterwards.
        home->leftQuestionClick();
        home->leftTabView()->switchChildButton->click();
        JK_HomeFeatures* features = JK_HomeFeatures::of(home);
        QVERIFY(features && features->stuListWC());
        JK_StudentListWindowController* list = features->stuListWC();
        QVERIFY(home->maskView()->isVisible());
        QTRY_COMPARE(list->items().size(), 2);
        // Tiles can exist before their names are filled in, so the switch waits for the second
        // name.
        QTRY_VERIFY(!list->items().at(1)->nameLabel()->text().isEmpty());
        list->items().at(1)->changeBtn()->click();
        QTRY_COMPARE(reload.count(), 1);
        QCOMPARE(home->leftTabView()->currentStudentNameLabel->text(), QString("王小红"));
        QCOMPARE(home->currentVC(), home->myScheduleVC());

        // Closing drops the list; the next opening makes a new one.
        QPointer<JK_StudentListWindowController> closed(list);
        list->window()->close();
        QVERIFY(!home->maskView()->isVisible());
        // Processes events while waiting, so a deletion put off to the event loop can happen too.
        QTRY_VERIFY(closed.isNull());
        home->leftTabView()->switchChildButton->click();
        // The old list is known to be gone by now, so a non-null pointer here means a new window.
        QVERIFY(features->stuListWC());
        delete home;
    }
};

// Supplies a main() with the QApplication that widgets need. The moc include after it is required
// because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestStudentList)
#include "tst_studentlist.moc"
