// The chat wiring of the live window, from a small host window standing in for it, against the fake
// messaging client: joining, the unread count, the chat button, the floating window's place, the
// chat embedded below the stage, pictures in the viewer, and joining again.
#include "ChatTestSupport.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_LiveChatWiring.h"
#include "cloud/im/ImCode.h"
#include "core/ChildWindows.h"
#include "fakes/FakeImClient.h"
#include "platform/NotificationCenter.h"

#include <QMessageBox>
#include <QWindow>
#include <QtTest>

namespace {
const QString kGroup = QStringLiteral("chat-1");
} // namespace

class TestChatWiring : public QObject {
    Q_OBJECT

private:
    ChatSettings m_settings;
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<LiveHostWindow> m_host;
    JK_LiveModelPtr m_model;

    JK_LiveChatWiring& wiring() { return m_host->wiring; }

    // The host in layout type `type`, shown, the chat group joined through initChatVC.
    void enterClass(qint64 type, bool join = true) {
        m_host = std::make_unique<LiveHostWindow>(m_im.get());
        m_host->move(100, 80);
        wiring().setModel(m_model);
        wiring().setType(type);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        if (join) {
            wiring().initChatVC();
            QTRY_VERIFY(wiring().data());
        }
    }

private Q_SLOTS:
    void init() {
        m_im = std::make_unique<FakeImClient>();
        QVERIFY(startFakeSession(*m_im, QStringLiteral("100232"), {}));
        m_model = std::make_shared<JK_LiveModel>();
        m_model->setChatGroupId(kGroup);
        m_model->setOwnerAccount(QStringLiteral("t1001"));
        m_model->setTeacherName(QStringLiteral("王老师"));
    }

    void cleanup() {
        m_host.reset();
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
    }

    void joinOutcome_data() {
        QTest::addColumn<int>("failure"); // 0: the join succeeds
        QTest::addColumn<bool>("chat");
        QTest::newRow("joined") << 0 << true;
        QTest::newRow("already a member") << int(ImCode::AlreadyGroupMember) << true;
        QTest::newRow("refused") << int(ImCode::GroupNotFound) << false;
        QTest::newRow("not logged in") << int(ImCode::NotLoggedIn) << false;
    }

    void joinOutcome() {
        QFETCH(int, failure);
        QFETCH(bool, chat);
        if (failure) {
            m_im->failNext(FakeImClient::Operation::JoinGroup, failure);
        }
        enterClass(2, false);
        wiring().initChatVC();
        QCOMPARE(callCount(*m_im, "joinGroup:" + kGroup), 1);
        if (chat) {
            QTRY_VERIFY(wiring().data());
            QCOMPARE(wiring().data()->convId, kGroup);
            QCOMPARE(wiring().data()->title, QStringLiteral("聊天室"));
            QCOMPARE(wiring().data()->convType, quint64(2));
            // The floating window is made and prepared, but closed.
            QVERIFY(wiring().chatWindowController());
            QTRY_VERIFY(wiring().chatWindowController()->chatVC());
            QVERIFY(!wiring().chatWindowController()->window()->isVisible());
            QVERIFY(wiring().isChatVCHidden());
            QVERIFY(!wiring().joinFailureAlert());
        } else {
            QTRY_VERIFY(wiring().joinFailureAlert());
            QCOMPARE(wiring().joinFailureAlert()->text(), QStringLiteral("im加群失败%1").arg(failure));
            QCOMPARE(wiring().joinFailureAlert()->buttons().size(), 1);
            QCOMPARE(wiring().joinFailureAlert()->buttons().first()->text(), QStringLiteral("确定"));
            QCOMPARE(wiring().joinFailureAlert()->windowModality(), Qt::WindowModal);
            QVERIFY(!wiring().data());
            QVERIFY(!wiring().chatWindowController());
        }
    }

    void unreadAtJoin_data() {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << qint64(0) << "(0)";
        QTest::newRow("a few") << qint64(3) << "(3)";
        QTest::newRow("150, in full") << qint64(150) << "(150)";
    }

    void unreadAtJoin() {
        QFETCH(qint64, unread);
        QFETCH(QString, label);
        m_im->setUnreadCount(ImConversationType::Group, kGroup, unread);
        enterClass(1);
        QCOMPARE(wiring().unreadCout(), unread);
        QCOMPARE(m_host->messageCountLabel->text(), label);
        QCOMPARE(m_host->redPointView->isVisible(), unread != 0);
        QCOMPARE(wiring().data()->unRead, qint32(unread));
    }

    void chatButtonOpensAndClosesTheChat() {
        m_im->setUnreadCount(ImConversationType::Group, kGroup, 7);
        enterClass(2);
        int openWindow = 0;
        QVariantMap info;
        QObject observer;
        NotificationCenter::defaultCenter()->addObserver(&observer, QStringLiteral("openWindow"),
                                                         [&](const Notification& n) {
                                                             ++openWindow;
                                                             info = n.userInfo;
                                                         });
        // Another child window (a picture open) and the settings window are attached.
        BaseWindowController settings;
        settings.window()->setWindowTitle(QStringLiteral("设置"));
        ChildWindows::attach(m_host.get(), settings.window());
        wiring().setSetWindowController(&settings);
        wiring().openChatImage(QStringLiteral("http://127.0.0.1:9/a.png"));
        QWidget* viewer = wiring().bigImageWindowController()->window();
        QVERIFY(ChildWindows::isAttached(m_host.get(), viewer));

        m_host->messageBtn->click(); // opens
        QWidget* chat = wiring().chatWindowController()->window();
        QVERIFY(!wiring().isChatVCHidden());
        QVERIFY(chat->isVisible());
        QVERIFY(ChildWindows::isAttached(m_host.get(), chat));
        QVERIFY(ChildWindows::isAttached(m_host.get(), settings.window()));
        QVERIFY(!ChildWindows::isAttached(m_host.get(), viewer)); // detached, not closed
        QVERIFY(viewer->isVisible());
        QCOMPARE(openWindow, 1);
        QCOMPARE(info, (QVariantMap{{QStringLiteral("a"), QStringLiteral("123")}}));
        QCOMPARE(wiring().unreadCout(), 0);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(0)"));
        QVERIFY(!m_host->redPointView->isVisible());
        QTRY_VERIFY(wiring().chatWindowController()->chatVC());
        QVERIFY(!wiring().chatWindowController()->chatVC()->isHidden());

        wiring().setUnreadCout(4);
        m_host->messageBtn->click(); // closes
        QVERIFY(wiring().isChatVCHidden());
        QVERIFY(!chat->isVisible());
        QVERIFY(!ChildWindows::isAttached(m_host.get(), chat));
        QCOMPARE(wiring().unreadCout(), 0);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(0)"));
        QCOMPARE(openWindow, 1);

        m_host->messageBtn->click(); // the same window again
        QCOMPARE(wiring().chatWindowController()->window(), chat);
        QVERIFY(chat->isVisible());
        // Its close control hides the chat; the count stays.
        wiring().setUnreadCout(2);
        wiring().chatWindowController()->closeBtn()->click();
        QVERIFY(wiring().isChatVCHidden());
        QVERIFY(!chat->isVisible());
        QCOMPARE(wiring().unreadCout(), 2);
        // Closed through the window manager: hidden all the same, and the button opens it again.
        m_host->messageBtn->click();
        QVERIFY(chat->isVisible());
        chat->windowHandle()->close();
        QTRY_VERIFY(!chat->isVisible());
        QVERIFY(wiring().isChatVCHidden());
        QTRY_VERIFY(!ChildWindows::isAttached(m_host.get(), chat));
        m_host->messageBtn->click();
        QVERIFY(chat->isVisible());
        settings.window()->close();
    }

    void floatingWindowPlace_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("openNewWindow");
        QTest::newRow("content spans the width") << QSize(1200, 720) << false;
        QTest::newRow("content with side margins") << QSize(1600, 720) << false;
        QTest::newRow("a picture is open, the window grows") << QSize(1600, 720) << true;
        QTest::newRow("a picture is open, the window shrinks") << QSize(1200, 720) << true;
    }

    void floatingWindowPlace() {
        QFETCH(QSize, size);
        QFETCH(bool, openNewWindow);
        enterClass(2);
        m_host->messageBtn->click();
        QWidget* chat = wiring().chatWindowController()->window();
        const QPoint before = chat->pos();
        m_host->resize(size);
        m_host->layoutContent();
        wiring().setIsOpenNewWindow(openNewWindow);
        wiring().resetChatWCFrame();
        const QRect live = m_host->geometry();
        if (openNewWindow) {
            // Not moved beside the content while a picture is up: where it was, only brought back
            // inside the window where the window no longer holds it.
            QVERIFY(live.contains(chat->geometry()));
            QCOMPARE(chat->pos(), QPoint(qMin(before.x(), live.right() + 1 - chat->width()), before.y()));
            return;
        }
        const int margin = m_host->isWidthMax() ? 0 : m_host->backgroundImageView->x();
        QCOMPARE(m_host->isWidthMax(), margin == 0);
        QCOMPARE(chat->pos(),
                 QPoint(live.x() + size.width() - 350 - margin, live.y() + (size.height() - 550) / 2));
        // With a 350-wide window: its right edge on the content's right edge.
        const QPoint contentRight =
            m_host->backgroundImageView->mapToGlobal(QPoint(m_host->backgroundImageView->width(), 0));
        QCOMPARE(chat->x() + 350 + (margin ? margin : 0), live.x() + size.width());
        QVERIFY(qAbs(chat->x() + 350 - contentRight.x()) <= margin + 1);
    }

    void pictureOfTheFloatingChatKeepsItInPlace() {
        enterClass(2);
        m_host->messageBtn->click();
        JK_ChatWindowController* chat = wiring().chatWindowController();
        QTRY_VERIFY(chat->chatVC());
        // A picture clicked in the chat: open-new-window, then the viewer, attached to the live window.
        chat->chatVC()->openNewWindow(true);
        chat->chatVC()->openChatImageBlock(QStringLiteral("http://127.0.0.1:9/a.png"));
        QVERIFY(wiring().isOpenNewWindow());
        JK_CheckBigImageWindowController* viewer = wiring().bigImageWindowController();
        QVERIFY(ChildWindows::isAttached(m_host.get(), viewer->window()));
        QCOMPARE(viewer->imageUrl(), QStringLiteral("http://127.0.0.1:9/a.png"));
        const QPoint before = chat->window()->pos();
        m_host->resize(1500, 800);
        m_host->layoutContent();
        wiring().resetChatWCFrame();
        QCOMPARE(chat->window()->pos(), before);
        // The viewer closes: the chat window follows resizes again; a second picture reuses it.
        viewer->closeBtn()->click();
        QVERIFY(!wiring().isOpenNewWindow());
        wiring().resetChatWCFrame();
        QVERIFY(chat->window()->pos() != before);
        wiring().openChatImage(QStringLiteral("http://127.0.0.1:9/b.png"));
        QCOMPARE(wiring().bigImageWindowController(), viewer);
        QCOMPARE(viewer->imageUrl(), QStringLiteral("http://127.0.0.1:9/b.png"));
    }

    void embeddedBelowTheStage() {
        enterClass(4);
        JK_ChatViewController* chat = wiring().chatVC();
        QVERIFY(chat);
        QVERIFY(!wiring().isChatVCHidden());
        QVERIFY(!chat->isHidden());
        QCOMPARE(chat->view()->parentWidget(), m_host->backView);
        QVERIFY(chat->view()->isVisible());
        auto check = [&](int stageHeight) {
            const QRect frame = chat->view()->geometry();
            const QRect background = m_host->backgroundImageView->geometry();
            QCOMPARE(frame.width(), qRound(1.6327 * stageHeight));
            QCOMPARE(frame.top(), stageHeight);
            QCOMPARE(frame.bottom(), background.bottom());
            QCOMPARE(frame.right(), background.right());
            QCOMPARE(chat->width(), double(frame.width()));
        };
        check(300);
        // It follows the stage and the content like a layout constraint.
        m_host->layoutContent(260);
        check(260);
        m_host->resize(1600, 900);
        m_host->layoutContent(320);
        check(320);
        QVERIFY(!wiring().chatWindowController() || !wiring().chatWindowController()->window()->isVisible());
    }

    void embeddedChatMadeAnewListensOnce() {
        enterClass(4);
        QPointer<JK_ChatViewController> first = wiring().chatVC();
        QPointer<QWidget> firstView = first->view();
        wiring().initChatVC(); // a new login: joined again (10013), a new chat in the old one's place
        QTRY_VERIFY(wiring().chatVC() != first.data());
        QVERIFY(!first);
        QVERIFY(!firstView);
        QCOMPARE(m_host->backView->findChildren<QWidget*>(QStringLiteral("JK_ChatViewController")).size(), 1);
        m_im->receive(
            FakeImClient::groupTextMessage(kGroup, QStringLiteral("t1001"), QStringLiteral("一次")));
        QCOMPARE(wiring().chatVC()->historyMessageArray().size(), 1);
    }

    void unreadCounting_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("counted");
        QTest::newRow("text of the chat group") << "text" << true;
        QTest::newRow("picture of the chat group") << "picture" << true;
        QTest::newRow("custom message of the teacher") << "custom" << false;
        QTest::newRow("text of another group") << "other group" << false;
        QTest::newRow("one-to-one text") << "peer" << false;
    }

    void unreadCounting() {
        QFETCH(QString, kind);
        QFETCH(bool, counted);
        enterClass(2);
        ImMessage message =
            FakeImClient::groupTextMessage(kGroup, QStringLiteral("100231"), QStringLiteral("hi"));
        if (kind == QLatin1String("picture")) {
            message = FakeImClient::groupImageMessage(kGroup, QStringLiteral("100231"),
                                                      QStringLiteral("http://x/a.png"), 4, 3);
        } else if (kind == QLatin1String("custom")) {
            message =
                FakeImClient::peerCustomMessage(QStringLiteral("t1001"), R"({"type":"mic","state":"1"})");
        } else if (kind == QLatin1String("other group")) {
            message.groupId = QStringLiteral("board-1");
        } else if (kind == QLatin1String("peer")) {
            message.groupId.clear();
            message.peerId = QStringLiteral("t1001");
        }
        m_im->receive(message);
        QCOMPARE(wiring().unreadCout(), counted ? 1 : 0);
        QCOMPARE(m_host->messageCountLabel->text(), counted ? QStringLiteral("(1)") : QStringLiteral("(0)"));
        QCOMPARE(m_host->redPointView->isVisible(), counted);
    }

    void unreadFromAHundredOnAndWhileShown() {
        enterClass(2);
        for (int i = 0; i < 99; ++i) {
            m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        }
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(99)"));
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        QCOMPARE(wiring().unreadCout(), 100);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("99+"));
        m_host->messageBtn->click();
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        QCOMPARE(wiring().unreadCout(), 0);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(0)"));
        QVERIFY(!m_host->redPointView->isVisible());
    }

    void embeddingResetsTheUnreadCount() {
        enterClass(2);
        for (int i = 0; i < 3; ++i) {
            m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        }
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(3)"));
        // Layout 4: what comes in is read in the embedded chat.
        wiring().setType(4);
        wiring().embedChatVC();
        QCOMPARE(wiring().unreadCout(), 0);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(0)"));
        QVERIFY(!m_host->redPointView->isVisible());
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        QCOMPARE(wiring().unreadCout(), 0);
        // Back to another layout: the count starts from nothing, not from before the embedding.
        wiring().setType(2);
        wiring().unembedChatVC();
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        QCOMPARE(wiring().unreadCout(), 1);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(1)"));
        QVERIFY(m_host->redPointView->isVisible());
    }

    void aFailedJoinCanBeTriedAgainFromTheChat() {
        m_im->failNext(FakeImClient::Operation::JoinGroup, ImCode::Timeout);
        m_im->setHistory(kGroup, {chatText(kGroup, QStringLiteral("t1001"), QStringLiteral("欢迎"))});
        enterClass(2, false);
        wiring().initChatVC();
        QTRY_VERIFY(wiring().joinFailureAlert());
        wiring().joinFailureAlert()->close();
        // The chat button still shows the chat, without a group: its button offers to join again.
        m_host->messageBtn->click();
        JK_ChatWindowController* window = wiring().chatWindowController();
        QTRY_VERIFY(window->chatVC());
        JK_ChatViewController* chat = window->chatVC();
        QCOMPARE(chat->sendMessageBtn()->text(), QStringLiteral("重新加入"));
        QCOMPARE(callCount(*m_im, QStringLiteral("loadGroupHistory")), 0);
        chat->sendMessageBtn()->click();
        QTRY_VERIFY(wiring().data());
        QCOMPARE(callCount(*m_im, "joinGroup:" + kGroup), 2);
        // The open chat stays open, takes the group and loads its history.
        QVERIFY(window->window()->isVisible());
        QVERIFY(!wiring().isChatVCHidden());
        QCOMPARE(chat->sendMessageBtn()->text(), QStringLiteral("发送"));
        QTRY_COMPARE(chat->historyMessageArray().size(), 1);
        // The teacher is named as the class names the teacher.
        QCOMPARE(chat->historyMessageArray().first()->name, QStringLiteral("王老师"));
    }

    void layoutChanges() {
        enterClass(2);
        m_host->messageBtn->click();
        QWidget* floating = wiring().chatWindowController()->window();
        QVERIFY(floating->isVisible());
        // To layout 4: the floating window closes, the chat is embedded and shown.
        wiring().setType(4);
        wiring().embedChatVC();
        QVERIFY(!floating->isVisible());
        QVERIFY(wiring().chatVC());
        QVERIFY(wiring().chatVC()->view()->isVisible());
        QVERIFY(!wiring().isChatVCHidden());
        QVERIFY(!m_host->messageBtn->isEnabled());
        QCOMPARE(wiring().chatVC()->conversation(), wiring().data());
        // Back to another layout: the embedded chat hides and counts as hidden; the button works.
        wiring().setType(2);
        wiring().unembedChatVC();
        QVERIFY(!wiring().chatVC()->view()->isVisible());
        QVERIFY(wiring().isChatVCHidden());
        QVERIFY(m_host->messageBtn->isEnabled());
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("x")));
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(1)"));
        m_host->messageBtn->click();
        QVERIFY(floating->isVisible());
    }
};

QTEST_MAIN(TestChatWiring)
#include "tst_chat_wiring.moc"
