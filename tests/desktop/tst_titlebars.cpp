// One title bar per window, on a real desktop (the test display's window manager, openbox under
// scripts/test). A window that draws its own title bar and controls gets no frame from the window
// manager; dragging its own bar moves it and dragging its corner resizes it, both through the window
// manager, never below a sensible minimum size; a click on its background (a tap, the button up at
// once) moves nothing.
#include "DesktopChecks.h"
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SignedInHome.h"
#include "SigninTestKit.h"
#include "core/BaseWindowController.h"
#include "core/FramelessWindow.h"
#include "devicecheck/JK_DeviceTestWindowController.h"
#include "devicecheck/JK_LiveSetViewController.h"
#include "devicecheck/JK_LiveSetWindowController.h"
#include "devicecheck/JK_SubDeviceTestWindowController.h"
#include "fakes/FakeRtcEngine.h"
#include "home/JK_CheckUpdateWindowController.h"
#include "home/JK_HomeTopBar.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/JK_VideoPlayerWindowController.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_SelectCountryController.h"
#include "signin/JK_SelectCountryHeaderView.h"
#include "support/X11Desktop.h"

#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void settle() {
    QTest::qWait(30);
}

// The window manager has taken the window in and says what frame it drew around it.
bool framed(const QWidget* window) {
    return X11Desktop::frameExtents(window).size() == 4;
}

} // namespace

class TestTitleBars : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    int m_file = 0;
    std::unique_ptr<JK_HomeWindowController> m_home;
    std::unique_ptr<BaseWindowController> m_controller;

    // The window of the row, shown and active; `bar` is a point of its own title bar (window
    // coordinates) that no control takes.
    QWidget* open(const QString& which, QPoint* bar) {
        if (which == "home") {
            SignedInHome::signIn(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
            m_home = SignedInHome::show();
            if (!m_home) {
                return nullptr;
            }
            *bar = QPoint(m_home->window()->width() / 2, JK_HomeTopBar::kHeight / 2);
            return m_home->window();
        }
        if (which == "device test") {
            m_controller = std::make_unique<JK_DeviceTestWindowController>();
        } else if (which == "device test wizard") {
            m_controller = std::make_unique<JK_SubDeviceTestWindowController>();
        } else if (which == "class settings") {
            m_controller = std::make_unique<JK_LiveSetWindowController>();
        } else if (which == "update notice") {
            m_controller = std::make_unique<JK_CheckUpdateWindowController>();
        } else {
            auto player = std::make_unique<JK_VideoPlayerWindowController>();
            player->setTitleString(QStringLiteral("回放"));
            m_controller = std::move(player);
        }
        m_controller->showWindow();
        *bar = QPoint(m_controller->window()->width() / 2, 12);
        return m_controller->window();
    }

private slots:
    void initTestCase() {
        const QString missing = DesktopChecks::windowManagerMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY(m_service.start());
        FakeRtcEngine::install();
    }

    void cleanupTestCase() { FakeRtcEngine::uninstall(); }

    void cleanup() {
        m_home.reset();
        m_controller.reset();
        qDeleteAll(QApplication::topLevelWidgets());
    }

    void ownTitleBar_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("resizable");
        QTest::newRow("home window") << "home" << true;
        QTest::newRow("device test") << "device test" << false;
        QTest::newRow("device test wizard") << "device test wizard" << true;
        QTest::newRow("class settings") << "class settings" << false;
        QTest::newRow("update notice") << "update notice" << false;
        QTest::newRow("replay") << "replay" << true;
    }

    void ownTitleBar() {
        QFETCH(QString, window);
        QFETCH(bool, resizable);
        QPoint bar;
        QWidget* w = open(window, &bar);
        QVERIFY(w);
        const QString active = DesktopChecks::isActive(w);
        QVERIFY2(active.isEmpty(), qPrintable(active));
        QTRY_VERIFY(framed(w));
        QCOMPARE(X11Desktop::frameExtents(w), (QList<quint32>{0, 0, 0, 0}));
        QVERIFY(FramelessWindow::isInstalled(w));

        // Its own bar moves it.
        const QPoint before = w->pos();
        QVERIFY(X11Desktop::drag(w->mapToGlobal(bar), w->mapToGlobal(bar) + QPoint(-60, 40), settle));
        QTRY_COMPARE(w->pos(), before + QPoint(-60, 40));

        // Its bottom right corner resizes it, down to its minimum and no further.
        const QSize size = w->size();
        const QPoint corner = w->mapToGlobal(QPoint(w->width() - 2, w->height() - 2));
        QVERIFY(X11Desktop::drag(corner, corner + QPoint(50, 30), settle));
        if (!resizable) {
            QTest::qWait(200);
            QCOMPARE(w->size(), size);
            return;
        }
        QTRY_COMPARE(w->size(), size + QSize(50, 30));
        const QPoint grown = w->mapToGlobal(QPoint(w->width() - 2, w->height() - 2));
        QVERIFY(X11Desktop::drag(grown, grown - QPoint(2000, 2000), settle));
        QTRY_COMPARE(w->size(), w->minimumSize());
        QVERIFY(w->minimumWidth() >= 600 && w->minimumHeight() >= 400);
    }

    // A tap on a section header of the country picker in 完善学生信息 (a press and a release at
    // once): the window stays where it is while the pointer moves on with no button held, and a
    // drag afterwards moves it by just the drag.
    void aTapOnTheBackgroundMovesNothing() {
        SigninTestKit::useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_service.setReply("/country/list", QJsonArray{QJsonObject{{"id", "1"}, {"cname", "中国"}},
                                                       QJsonObject{{"id", "3"}, {"cname", "加拿大"}},
                                                       QJsonObject{{"id", "8"}, {"cname", "日本"}}});
        SigninTestKit::MainWindow main = SigninTestKit::showLogin(std::make_shared<MemorySecretStore>());
        auto* form = new JK_CompleteStuInfoWindowController(main.login);
        form->setLoginVC(main.login);
        form->showWindow();
        QWidget* w = form->window();
        const QString active = DesktopChecks::isActive(w);
        QVERIFY2(active.isEmpty(), qPrintable(active));
        QTRY_COMPARE(form->networkData().size(), 3);
        form->gotoSelectAreacode();
        QVERIFY(form->isSelectCountryVC());
        QWidget* list = form->selectCountryVC()->collectionView()->widget();
        const auto firstHeader = [list] { return list->findChild<JK_SelectCountryHeaderView*>(); };
        QTRY_VERIFY(firstHeader() && firstHeader()->isVisible());
        JK_SelectCountryHeaderView* header = firstHeader();
        const QPoint at = header->mapToGlobal(header->rect().center());
        const QPoint before = w->pos();

        QVERIFY(X11Desktop::click(at));
        QVERIFY(X11Desktop::moveTo(at + QPoint(120, 80)));
        QVERIFY2(
            !QTest::qWaitFor([&] { return w->pos() != before; }, 800),
            qPrintable(QStringLiteral("the window followed the pointer with no button held: %1,%2 -> %3,%4")
                           .arg(before.x())
                           .arg(before.y())
                           .arg(w->pos().x())
                           .arg(w->pos().y())));
        const QPoint from = header->mapToGlobal(header->rect().center());
        QVERIFY(X11Desktop::drag(from, from + QPoint(-60, 40), settle));
        QTRY_COMPARE(w->pos(), before + QPoint(-60, 40));
        delete form;
    }
};

QTEST_MAIN(TestTitleBars)
#include "tst_titlebars.moc"
