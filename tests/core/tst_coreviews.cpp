// Toasts, the base window and page classes, dim covers and the start-up's window notifications.
#include "chat/JK_ChatPictureFile.h"
#include "cloud/objectstore/ObjectStoreClient.h"
#include "core/AppDelegate.h"
#include "core/BaseView.h"
#include "core/BaseViewController.h"
#include "core/BaseWindow.h"
#include "core/BaseWindowController.h"
#include "core/BlackHud.h"
#include "core/ChildDialog.h"
#include "core/ChildWindows.h"
#include "core/DialogCover.h"
#include "core/EMRToast.h"
#include "core/GH_Tools.h"
#include "core/MaskView.h"
#include "core/NSButton.h"
#include "core/ScreenFit.h"
#include "platform/NotificationCenter.h"
#include "signin/JK_LoginViewController.h"
#include "support/WindowManager.h"
#include "whiteboard/JK_BoardPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Notes the notifications it is asked to watch, with entry i of seen and times belonging to the
// same one while both are cleared together. The clock must be started before times means anything,
// so a test that reads it clears both lists first. As a QObject it serves as the observer for
// NotificationCenter.
struct Recorder : QObject {
    QList<std::pair<QString, QVariantMap>> seen;
    QList<qint64> times;
    QElapsedTimer clock;
    void watch(const QString& name) {
        NotificationCenter::defaultCenter()->addObserver(this, name, [this](const Notification& n) {
            seen.append({n.name, n.userInfo});
            times.append(clock.elapsed());
        });
    }
};

// Adds nothing, so the tests see the behaviour of the base class alone.
class PlainPage : public BaseViewController {};

} // namespace

class TestCoreViews : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath("s.ini").toUtf8()); }

    void toastWithoutKeyWindowShowsNothing() {
        // No window is shown in this test, so Show finds neither an active window nor one to fall
        // back on.
        QApplication::setActiveWindow(nullptr);
        EMRToast::Show("无窗口"); // must not crash
        QVERIFY(QApplication::activeWindow() == nullptr);
    }

    void toastsOverlapAndFade() {
        QWidget first;
        // The toast takes its width from this first window and its place from the second: 900 wide
        // in a 500 wide window puts its left edge at -200, and with a window height of 400 its
        // bottom lies at 200.
        first.resize(900, 600);
        first.show();
        QWidget second;
        second.resize(500, 400);
        second.show();
        EMRToast::Show("第一条", &second);
        EMRToast::Show("第二条\n两行", &second);
        const auto toasts = second.findChildren<EMRToast*>();
        QCOMPARE(toasts.size(), 2);
        // As wide as the application's first window, centred on its own window, 200 above its bottom.
        for (EMRToast* t : toasts) {
            QCOMPARE(t->width(), 900);
            QCOMPARE(t->x() + t->width() / 2, second.width() / 2);
            QCOMPARE(t->geometry().bottom() + 1, second.height() - 200);
            QVERIFY(t->contentLabel()->geometry().bottom() + 1 == t->height());
        }
        // The radius depends on the text: 7 for one line, 10 for two. The geometry stays equal, so
        // the later toast lies exactly over the earlier one.
        QCOMPARE(toasts[0]->cornerRadius(), 7.0);
        QCOMPARE(toasts[1]->cornerRadius(), 10.0);
        QCOMPARE(toasts[0]->geometry(), toasts[1]->geometry());
        // Still there after 1.5 s (fading), gone after 3.5 s.
        QTest::qWait(EMRToast::kVisibleMs + 300);
        QCOMPARE(second.findChildren<EMRToast*>().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(second.findChildren<EMRToast*>().size(), 0, EMRToast::kFadeMs + 1500);
    }

    // No window is active (the student is in another program, or the focus is on its way between
    // two windows): the toast shows in the program's main window all the same, the one made last
    // of those up; one that is minimised only when nothing else is up.
    void toastWithoutKeyWindowGoesToTheMainWindow() {
        // Stays up behind the later window, so that the second toast has somewhere to go once the
        // main window is minimised.
        QWidget earlier;
        earlier.setWindowTitle("登录");
        earlier.resize(400, 300);
        earlier.show();
        QWidget main;
        main.setWindowTitle("首页");
        main.resize(800, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        EMRToast::Show("服务无响应");
        QCOMPARE(main.findChildren<EMRToast*>().size(), 1);
        QVERIFY(main.findChild<EMRToast*>()->isVisible());
        QVERIFY(earlier.findChildren<EMRToast*>().isEmpty());
        main.showMinimized();
        EMRToast::Show("第二条");
        QCOMPARE(earlier.findChildren<EMRToast*>().size(), 1);
    }

    // The window that asked is gone from the screen, or is a popup: the toast goes where it is seen.
    void toastTargets_data() {
        QTest::addColumn<QString>("asked");
        QTest::newRow("hidden window") << "hidden";
        QTest::newRow("no window") << "none";
        QTest::newRow("popup of the main window") << "popup";
    }

    void toastTargets() {
        QFETCH(QString, asked);
        QWidget main;
        main.resize(800, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget hidden;
        hidden.resize(300, 300);
        // A child of main, so findChildren on main also looks inside it. A count of one on main
        // therefore does not prove where the toast is; the check on popup itself further down
        // does.
        auto* popup = new QWidget(&main, Qt::Popup);
        popup->resize(100, 100);
        if (asked == "popup") {
            popup->show();
        }
        // The hidden window exists but was not shown; the "none" row passes null. In all three
        // rows the toast must end up in main.
        QWidget* window = asked == "hidden" ? &hidden : asked == "popup" ? popup : nullptr;
        EMRToast::Show("设置成功", window);
        QCOMPARE(main.findChildren<EMRToast*>().size(), 1);
        QVERIFY(main.findChild<EMRToast*>()->isVisible());
        QVERIFY(hidden.findChildren<EMRToast*>().isEmpty());
        QVERIFY(popup->findChildren<EMRToast*>().isEmpty());
        popup->close();
    }

    void longToastIsMeasuredAgainstItsBox() {
        QWidget w;
        w.resize(400, 600);
        w.show();
        // 200 characters cannot fit on one line of at most 380 pixels (400 - 40 + 20), so the
        // label has to wrap and grow beyond 50 in height.
        EMRToast::Show(QString(200, QChar(0x5B57)), &w);
        EMRToast* t = w.findChild<EMRToast*>();
        QVERIFY(t);
        QVERIFY(t->contentLabel()->width() <= w.width() - 40 + 20);
        QVERIFY(t->contentLabel()->height() > 50);
    }

    void emptyPanel() {
        PlainPage page;
        QWidget* root = page.view();
        root->resize(1000, 800);
        root->show();
        // The panel exists from the start but stays hidden until a text is set. It keeps its 268 x
        // 360 size and is centred: in 1000 x 800 its corner is at (366, 220).
        QVERIFY(page.emptyView()->isHidden());
        QCOMPARE(page.emptyView()->size(), QSize(268, 360));
        page.setEmptyText("暂无课程");
        QVERIFY(!page.emptyView()->isHidden());
        QCOMPARE(page.textBtn()->text(), QString("暂无课程"));
        QCOMPARE(page.emptyText(), QString("暂无课程"));
        QCOMPARE(page.emptyView()->geometry(), QRect((1000 - 268) / 2, (800 - 360) / 2, 268, 360));

        QWidget hostA(root), hostB(root);
        hostA.resize(300, 400);
        hostB.resize(600, 500);
        hostA.show();
        hostB.show();
        // Setting a second host right after the first must move the panel, not copy it: host A
        // ends up without children, and the panel is centred afresh at (166, 70) in 600 x 500.
        page.setSView(&hostA);
        page.setSView(&hostB);
        QCOMPARE(page.emptyView()->parentWidget(), &hostB);
        QVERIFY(hostA.findChildren<QWidget*>().isEmpty());
        QCOMPARE(page.emptyView()->geometry(), QRect((600 - 268) / 2, (500 - 360) / 2, 268, 360));
        QVERIFY(!page.emptyView()->isHidden());
        hostB.resize(800, 800);
        // The panel follows a resize of its host. In 800 x 800 it spans 266 to 533 across, and
        // QRect::center() rounds 399.5 down to 399.
        QCOMPARE(page.emptyView()->geometry().center(), QPoint(399, 399));
        // sView works as a setter alone: it reads back null although the panel sits in host B, so
        // the current host has to be asked from emptyView().
        QVERIFY(page.sView() == nullptr);
    }

    void baseViewColourIsNotKept() {
        BaseView v;
        v.setColor(QColor("#123456"));
        // The colour goes into the style sheet and cannot be read back; #123456 appears there as
        // the decimal parts 18, 52, 86.
        QVERIFY(!v.color().isValid());
        QVERIFY(v.styleSheet().contains("18, 52, 86"));
    }

    void maskAbsorbsClicks() {
        QWidget window;
        window.resize(400, 300);
        auto* button = new QPushButton("下面", &window);
        button->setGeometry(10, 10, 100, 40);
        QSignalSpy clicked(button, &QPushButton::clicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* mask = new MaskView(&window);
        mask->show();
        QCOMPARE(mask->geometry(), window.rect());
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(50, 30));
        // The point lies inside the button, which covers 10 to 110 across and 10 to 50 down, so a
        // mask that let the click through would raise the count.
        QTest::mouseClick(mask, Qt::LeftButton, {}, QPoint(50, 30));
        QCOMPARE(clicked.count(), 0);
        window.resize(500, 400);
        QCOMPARE(mask->geometry(), window.rect());
        delete mask;
        // The button works once the mask is gone, which shows that the mask was what held the
        // clicks back.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void windowControllerLoadsLazilyAndBecomesDelegate() {
        BaseWindowController a;
        QVERIFY(!a.isWindowLoaded());
        a.showWindow();
        QVERIFY(a.isWindowLoaded());
        QCOMPARE(BaseWindowController::applicationDelegate(), &a);
        QCOMPARE(a.window()->palette().color(QPalette::Window), QColor(Qt::white));
        BaseWindowController b;
        b.showWindow();
        QCOMPARE(BaseWindowController::applicationDelegate(), &b);
        b.close();
        // The controller shown last stays the delegate after its window closes; the role does not
        // pass back to a.
        QCOMPARE(BaseWindowController::applicationDelegate(), &b);
        int choice = -1;
        a.setClickAction([&](qint64 v) { choice = int(v); });
        a.clickAction(1);
        QCOMPARE(choice, 1);
    }

    void childWindowsFollowTheirParent() {
        QWidget parent;
        parent.setGeometry(100, 100, 600, 400);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        auto* dialog = new QWidget;
        dialog->resize(200, 100);
        ChildWindows::attach(&parent, dialog);
        QVERIFY(dialog->isWindow());
        QVERIFY(dialog->isVisible());
        QVERIFY(ChildWindows::isAttached(&parent, dialog));
        QVERIFY((dialog->frameGeometry().center() - parent.frameGeometry().center()).manhattanLength() <= 2);
        const QPoint before = dialog->pos();
        parent.move(parent.pos() + QPoint(30, 20));
        QTRY_COMPARE(dialog->pos(), before + QPoint(30, 20));
        ChildWindows::detach(&parent, dialog);
        QVERIFY(!ChildWindows::isAttached(&parent, dialog));
        QVERIFY(dialog->isVisible()); // stays open on its own
        QVERIFY(dialog->parentWidget() == nullptr);
        // Detaching leaves the dialog without a parent, so nobody else deletes it. Its deletion
        // must also leave no trace in the parent's list.
        delete dialog;
        QVERIFY(ChildWindows::childWindows(&parent).isEmpty());
    }

    // However a dialog goes, the cover it was laid with goes too: the opener can never be left
    // under a cover that swallows every click.
    void coverFollowsItsDialog_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("window manager's close") << "wm";
        QTest::newRow("hidden") << "hide";
        QTest::newRow("minimised") << "minimise";
        QTest::newRow("destroyed") << "delete";
        QTest::newRow("own close button") << "dismiss";
    }

    void coverFollowsItsDialog() {
        QFETCH(QString, how);
        QWidget opener;
        opener.setGeometry(100, 100, 600, 400);
        auto* button = new QPushButton("下面", &opener);
        button->setGeometry(10, 10, 100, 40);
        QSignalSpy clicked(button, &QPushButton::clicked);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        auto* mask = new MaskView(&opener);
        mask->hide();
        // The "delete" row destroys the dialog early; QPointer is null from then on, so the delete
        // at the end of the test does nothing in that row.
        QPointer<BaseWindow> dialog = new BaseWindow;
        dialog->resize(200, 100);
        ChildDialog::present(&opener, mask, dialog);
        QVERIFY(mask->isVisible());
        QTest::qWait(20);
        QVERIFY(mask->isVisible()); // a dialog on screen holds its cover
        QCOMPARE(DialogCover::dialogsOf(mask), QList<QWidget*>{dialog.data()});
        if (how == "wm") {
            WindowManager::close(dialog);
        } else if (how == "hide") {
            dialog->hide();
        } else if (how == "minimise") {
            dialog->showMinimized();
        } else if (how == "delete") {
            delete dialog.data();
        } else {
            ChildDialog::dismiss(&opener, mask, dialog);
            // dismiss takes the cover away at once; the other four ways may need a turn of the
            // event loop, so the check after the branches waits.
            QVERIFY(!mask->isVisible());
        }
        QTRY_VERIFY(!mask->isVisible());
        QVERIFY(DialogCover::dialogsOf(mask).isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        delete dialog.data();
    }

    void sharedCoverStaysWhileADialogHoldsIt() {
        QWidget opener;
        opener.setGeometry(100, 100, 600, 400);
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        auto* mask = new MaskView(&opener);
        mask->hide();
        auto first = std::make_unique<BaseWindow>();
        auto second = std::make_unique<BaseWindow>();
        first->resize(200, 100);
        second->resize(200, 100);
        ChildDialog::present(&opener, mask, first.get());
        // A second dialog detaches the first one (it stays open on its own) and shares the cover.
        ChildWindows::detachAll(&opener);
        ChildDialog::present(&opener, mask, second.get());
        QVERIFY(first->isVisible());
        QTest::qWait(20);
        QVERIFY(mask->isVisible());
        QCOMPARE(DialogCover::dialogsOf(mask).size(), 2);
        ChildDialog::dismiss(&opener, mask, second.get());
        QTest::qWait(20);
        QVERIFY(mask->isVisible()); // the first dialog still holds it
        WindowManager::close(first.get());
        QTRY_VERIFY(!mask->isVisible());
        // Laid again, it is shown again.
        ChildDialog::present(&opener, mask, second.get());
        QVERIFY(mask->isVisible());
        // Destroying the dialog without a dismiss must release the cover as well, also for a
        // dialog that was laid a second time.
        second.reset();
        QTRY_VERIFY(!mask->isVisible());
    }

    // A window is kept inside the screen's available area: moved back, and shrunk to it when larger.
    void screenFit_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        // The rows are worked out for this area, which screenFit() repeats; both have to change
        // together. A frame that fits is moved and keeps its size: 275 + 780 is 1055, so it goes
        // up by 55 to 220. A height of 1200 cannot fit and is cut to 1000, starting at the top
        // edge.
        const QRect available(0, 0, 1600, 1000);
        QTest::newRow("inside stays") << QRect(500, 275, 600, 450) << QRect(500, 275, 600, 450);
        QTest::newRow("grown past the bottom") << QRect(500, 275, 600, 780) << QRect(500, 220, 600, 780);
        QTest::newRow("past the right and the top") << QRect(1200, -40, 600, 450) << QRect(1000, 0, 600, 450);
        QTest::newRow("past the left") << QRect(-100, 100, 600, 450) << QRect(0, 100, 600, 450);
        QTest::newRow("taller than the screen") << QRect(500, 100, 600, 1200) << QRect(500, 0, 600, 1000);
        QTest::newRow("larger both ways") << QRect(-50, -50, 2000, 1200) << QRect(0, 0, 1600, 1000);
    }

    void screenFit() {
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        QCOMPARE(ScreenFit::placed(frame, QRect(0, 0, 1600, 1000)), placed);
    }

    void selectedFlag() {
        QPushButton b;
        QVERIFY(!NSButton::selected(&b));
        NSButton::setSelected(&b, true);
        QVERIFY(NSButton::selected(&b));
        NSButton::setSelected(&b, false);
        QVERIFY(!NSButton::selected(&b));
    }

    void blackHudShowsTextBriefly() {
        QWidget w;
        w.resize(400, 300);
        w.show();
        // The call below gets no window, so the hud goes to the active one, and the test waits
        // until w really is that.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        GH_Tools::AutomaticAndBlackHudRemoveHudWithText("修改成功");
        BlackHud* hud = w.findChild<BlackHud*>();
        QVERIFY(hud);
        QCOMPARE(hud->text(), QString("修改成功"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<BlackHud*>(), BlackHud::kVisibleMs + 1000);
    }

    void resizeAndFullScreenNotifications() {
        AppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        delegate.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        delegate.applicationDidFinishLaunching();
        // The sign-in view fills the main window at launch.
        QCOMPARE(delegate.loginVC()->view()->geometry(), delegate.window()->rect());

        Recorder r;
        r.watch("changeWindow1");
        r.watch("changeWindow");
        QWidget other; // any window, not only the main one
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // Lets the notifications from showing the window arrive, so that after clearing the lists
        // hold those of the resize alone.
        QTest::qWait(50);
        r.seen.clear();
        r.times.clear();
        r.clock.start();
        other.resize(other.width() + 40, other.height() + 30);
        // No event loop has run since resize(), so changeWindow1 is sent from within it.
        // changeWindow follows later, at least 9 ms after the clock started.
        QCOMPARE(r.seen.size(), 1);
        QCOMPARE(r.seen[0].first, QString("changeWindow1"));
        QCOMPARE(r.seen[0].second, (QVariantMap{{"a", "123"}}));
        QTRY_COMPARE(r.seen.size(), 2);
        QCOMPARE(r.seen[1].first, QString("changeWindow"));
        QCOMPARE(r.seen[1].second, (QVariantMap{{"a", "123"}}));
        QVERIFY(r.times[1] >= 9);

        r.seen.clear();
        delegate.window()->showFullScreen();
        // Going to full screen resizes the window too, so changeWindow with 123 can come as well;
        // the search looks for the one with 666 anywhere in the list.
        QTRY_VERIFY(std::any_of(r.seen.cbegin(), r.seen.cend(), [](const auto& n) {
            return n.first == "changeWindow" && n.second.value("a") == "666";
        }));
    }

    void refreshTicksWaitForTheGuiThread() {
        AppDelegate delegate;
        // The interval is set before applicationDidFinishLaunching, which starts the ticks; the
        // first is due after 100 ms, so the 50 ms wait must see none.
        delegate.setRefreshIntervalMs(100);
        delegate.applicationWillFinishLaunching();
        Recorder r;
        r.watch("refreshMyschedule");
        r.clock.start();
        delegate.applicationDidFinishLaunching();
        delegate.refreshMySchedule(); // a second start does nothing
        QTest::qWait(50);
        QCOMPARE(r.seen.size(), 0); // not at launch
        QTRY_VERIFY(r.seen.size() >= 3);
        QVERIFY(r.seen.size() <= 5);
        QVERIFY(r.seen[0].second.isEmpty());
    }

    // Shutting down while a refresh tick waits for the GUI thread (which is busy in the shutdown
    // itself) ends instead of waiting for ever.
    void shutdownWhileATickWaits() {
        auto* delegate = new AppDelegate;
        delegate->setRefreshIntervalMs(5);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        QThread::msleep(200); // the GUI thread is busy: a tick is waiting for it now
        std::atomic<bool> finished{false};
        // A destructor that hangs blocks this thread, which then cannot report anything, so a
        // second thread waits up to 300 x 100 ms, 30 seconds, and aborts the process. The flag is
        // atomic because both threads use it.
        std::thread watchdog([&finished] {
            for (int i = 0; i < 300 && !finished; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!finished) {
                std::fputs("the delegate's destructor hangs\n", stderr);
                std::abort();
            }
        });
        delete delegate;
        // Set before join(), or the watchdog would run out its time and abort a test that passed.
        finished = true;
        watchdog.join();
        QCoreApplication::processEvents(); // a job the tick left behind finds nobody waiting
    }

    // The main window moves when its background is dragged (a press that no control takes).
    void mainWindowMovesByItsBackground() {
        AppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        QWidget* window = delegate.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // (-1, -1) stands for nothing found yet; the outer loop ends as soon as x is set, since
        // break leaves the inner loop alone.
        QPoint background(-1, -1);
        for (int y = 5; y < window->height() && background.x() < 0; y += 10) {
            for (int x = 5; x < window->width(); x += 10) {
                QWidget* under = window->childAt(x, y);
                // Buttons, line edits and scroll areas may take the press for themselves, so the
                // search passes over them and settles for another child widget, on a grid of 10
                // pixels.
                if (under && !qobject_cast<QAbstractButton*>(under) && !qobject_cast<QLineEdit*>(under) &&
                    !under->inherits("QAbstractScrollArea")) {
                    background = QPoint(x, y);
                    break;
                }
            }
        }
        QVERIFY(background.x() >= 0);
        QWidget* under = window->childAt(background);
        const QPoint before = window->pos();
        // The events go to the child under the point, so the position is translated from window to
        // child coordinates.
        const QPoint local = under->mapFrom(window, background);
        QTest::mousePress(under, Qt::LeftButton, {}, local);
        QTest::mouseMove(under, local + QPoint(40, 30));
        QTest::mouseRelease(under, Qt::LeftButton, {}, local + QPoint(40, 30));
        QTRY_COMPARE(window->pos(), before + QPoint(40, 30));
    }

    // Picture files a quit left in the chat's and the board's folders go when the program starts.
    void leftoverPictureFilesGoAtStart() {
        const QStringList folders{JK_ChatPictureFile::folder(), JK_BoardPictures::cacheFolder()};
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(folder));
            for (const QString& name :
                 {QStringLiteral("1718416800000.jpg"), QStringLiteral("Ab12Cd34.png")}) {
                QFile file(folder + '/' + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("left by a quit during an upload");
            }
        }
        AppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        for (const QString& folder : folders) {
            // applicationWillFinishLaunching alone has done the cleaning; both folders must hold
            // no file, whatever the shape of its name.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        }
    }

    // The copies made for uploads lie in a folder every client of the user shares: one a client is
    // sending now stays at another client's start; one a day old was left by a quit and goes.
    void leftoverUploadCopiesGoAtStart() {
        const QString fresh = ObjectStoreClient::temporaryFilePath(QStringLiteral("png"));
        const QString old = ObjectStoreClient::temporaryFilePath(QStringLiteral("png"));
        for (const QString& path : {fresh, old}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an upload's copy");
        }
        // The time is changed after the writing handle has closed, because writing would set it to
        // now again. Two days back is past the one-day limit.
        QFile stale(old);
        QVERIFY(stale.open(QIODevice::ReadWrite));
        QVERIFY(
            stale.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        stale.close();
        AppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        QVERIFY(QFile::exists(fresh));
        QVERIFY(!QFile::exists(old));
        // The folder is shared and outlives the test, and this file was kept by the start-up, so
        // the test removes it itself.
        QFile::remove(fresh);
    }

    // Qt's own texts (its file dialog, the media player's errors) are Chinese from the launch on,
    // from Qt's installed translations; a second launch loads nothing twice.
    void launchLoadsQtsChineseTexts() {
        // The delegate is destroyed at the end of each round while the translators are children of
        // the application and stay. The count of 2 in the second round shows that they were found
        // again and not added twice.
        for (int launch = 0; launch < 2; ++launch) {
            AppDelegate delegate;
            delegate.applicationWillFinishLaunching();
            QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
            QCOMPARE(QCoreApplication::translate("QMediaPlayer", "Attempting to play invalid Qt resource"),
                     QStringLiteral("试图播放无效的 Qt 资源"));
            QCOMPARE(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
        }
    }

    void mainWindowCloseQuits() {
        AppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        delegate.window()->show();
        delegate.applicationDidFinishLaunching();
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        bool quit = false;
        // Runs in the first turn of exec(); closing the window before the loop has started could
        // not end it.
        QTimer::singleShot(0, [&] { delegate.window()->close(); });
        QObject quitWatch; // the watch goes with this test: a later quit must not reach it
        QTimer::singleShot(3000, &quitWatch, [] { QCoreApplication::exit(2); });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &quitWatch, [&] { quit = true; });
        const int code = QCoreApplication::exec();
        // 0 is the code of a normal quit; the fallback after 3 seconds would give 2, so a window
        // that fails to end the program shows here instead of hanging the test.
        QCOMPARE(code, 0);
        QVERIFY(quit);
    }
};

QTEST_MAIN(TestCoreViews)
#include "tst_coreviews.moc"
