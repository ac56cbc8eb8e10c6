// The floating chat window and the picture viewer.
#include "ChatTestSupport.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_ChatWindowController.h"
#include "chat/JK_CheckBigImageWindowController.h"
#include "chat/JK_EmojiPopover.h"
#include "chat/JK_FitImageView.h"
#include "fakes/FakeImClient.h"
#include "platform/NotificationCenter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kGroup = QStringLiteral("g1");

QColor centreColour(JK_FitImageView* view) {
    const QImage image = view->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class TestChatWindows : public QObject {
    Q_OBJECT

private:
    ChatSettings m_settings;
    std::unique_ptr<FakeImClient> m_im;
    PictureServer m_pictures;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_pictures.listen()); }

    void init() {
        m_im = std::make_unique<FakeImClient>();
        QVERIFY(startFakeSession(*m_im, QStringLiteral("100232"), {kGroup}));
        m_im->setHistory(kGroup, {chatText(kGroup, QStringLiteral("100231"), QStringLiteral("早上好"), 3)});
    }

    void cleanup() {
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
    }

    void chatViewIsBuiltOneTurnLaterWithWhatWasHandedOver() {
        JK_ChatWindowController chat;
        QWidget* w = chat.window(); // loading it starts the set-up, one turn later
        QCOMPARE(w->size(), QSize(350, 550));
        auto roster = JKHomeCourseStudentList{std::make_shared<JKHomeCourseStudentListModel>()};
        roster.first()->setStudentID(QStringLiteral("100231"));
        roster.first()->setName(QStringLiteral("小明"));
        chat.setStudentListArray(roster);
        chat.setConversation(conversationOf(kGroup));
        chat.setIsHidden(false);
        QString opened;
        chat.setOpenChatImageBlock([&opened](const QString& url) { opened = url; });
        QVERIFY(!chat.chatVC());
        QTRY_VERIFY(chat.chatVC());
        JK_ChatViewController* view = chat.chatVC();
        QCOMPARE(view->conversation()->convId, kGroup);
        QCOMPARE(view->window(), w);
        QVERIFY(!view->isHidden());
        QTRY_COMPARE(view->historyMessageArray().size(), 1);
        QCOMPARE(view->historyMessageArray().first()->name, QStringLiteral("小明"));
        view->openChatImageBlock(QStringLiteral("http://127.0.0.1:9/x.png"));
        QCOMPARE(opened, QStringLiteral("http://127.0.0.1:9/x.png"));
        // What is handed over later does not reach the chat view.
        chat.setConversation(conversationOf(QStringLiteral("other")));
        chat.setStudentListArray({});
        QCOMPARE(view->conversation()->convId, kGroup);
        QCOMPARE(view->studentListArray().size(), 1);
    }

    void chatViewFillsTheWindowBelowTheStrip_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("350 × 550") << QSize(350, 550);
        QTest::newRow("420 × 600") << QSize(420, 600);
    }

    void chatViewFillsTheWindowBelowTheStrip() {
        QFETCH(QSize, size);
        JK_ChatWindowController chat;
        chat.window()->resize(size);
        chat.setConversation(conversationOf(kGroup));
        QTRY_VERIFY(chat.chatVC());
        QCOMPARE(chat.chatVC()->view()->geometry(), QRect(0, 33, size.width(), size.height() - 33));
        QCOMPARE(chat.chatVC()->width(), double(size.width()));
        QVERIFY(chat.closeBtn()->geometry().bottom() < 33);
    }

    void closeControlHidesTheChatBeforeClosing() {
        JK_ChatWindowController chat;
        chat.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(chat.window()));
        QStringList order;
        chat.setCloseAction([&] { order << (chat.window()->isVisible() ? "hidden while shown" : "late"); });
        chat.closeBtn()->click();
        QCOMPARE(order, QStringList{"hidden while shown"});
        QVERIFY(!chat.window()->isVisible());
        chat.closeChatWIndow(); // already closed: only the callback again
        QCOMPARE(order.size(), 2);
    }

    void aGroupComingLaterReachesAChatWithoutOne() {
        JK_ChatWindowController chat;
        chat.window();
        QTRY_VERIFY(chat.chatVC());
        QCOMPARE(chat.chatVC()->sendMessageBtn()->text(), QStringLiteral("重新加入"));
        QVERIFY(chat.chatVC()->historyMessageArray().isEmpty());
        chat.setConversation(conversationOf(kGroup));
        QCOMPARE(chat.chatVC()->conversation()->convId, kGroup);
        QCOMPARE(chat.chatVC()->sendMessageBtn()->text(), QStringLiteral("发送"));
        QTRY_COMPARE(chat.chatVC()->historyMessageArray().size(), 1);
    }

    void openWindowPreparesTheEmojiPopover() {
        JK_ChatWindowController chat;
        chat.window()->show();
        QTRY_VERIFY(chat.chatVC());
        NotificationCenter::defaultCenter()->postNotificationName(
            QStringLiteral("openWindow"), nullptr, {{QStringLiteral("a"), QStringLiteral("123")}});
        QVERIFY(chat.chatVC()->popover());
        QVERIFY(!chat.chatVC()->popover()->isVisible());
    }

    void viewerShowsTheLatestPicture() {
        JK_CheckBigImageWindowController viewer;
        viewer.setImageUrl(m_pictures.pictureUrl(Qt::red, QSize(400, 300)));
        viewer.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.window()));
        QTRY_VERIFY(!viewer.imageView()->pixmap().isNull());
        QCOMPARE(viewer.imageView()->pixmap().size(), QSize(400, 300));
        QCOMPARE(centreColour(viewer.imageView()), QColor(Qt::red));
        // A second picture in the same window; the first goes at once.
        viewer.setImageUrl(m_pictures.pictureUrl(Qt::blue, QSize(2000, 1000)));
        QVERIFY(viewer.imageView()->pixmap().isNull());
        QTRY_VERIFY(!viewer.imageView()->pixmap().isNull());
        QCOMPARE(centreColour(viewer.imageView()), QColor(Qt::blue));
        // Shrunk to fit, whole.
        const QRect shown = viewer.imageView()->pictureRect();
        QVERIFY(viewer.imageView()->rect().contains(shown));
        QCOMPARE(shown.width(), viewer.imageView()->width());
    }

    void viewerLoadsPicturesOnly_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("not a picture") << m_pictures.notPictureUrl();
        QTest::newRow("local file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("no address") << QString();
    }

    void viewerLoadsPicturesOnly() {
        QFETCH(QString, url);
        JK_CheckBigImageWindowController viewer;
        viewer.setImageUrl(m_pictures.pictureUrl(Qt::red));
        QTRY_VERIFY(!viewer.imageView()->pixmap().isNull());
        viewer.setImageUrl(url);
        QTest::qWait(300);
        QVERIFY(viewer.imageView()->pixmap().isNull());
    }

    void closingTheViewerReportsOnce() {
        JK_CheckBigImageWindowController viewer;
        QList<bool> reports;
        viewer.setOpenNewWindow([&reports](bool open) { reports << open; });
        viewer.setImageUrl(m_pictures.pictureUrl(Qt::green));
        viewer.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.window()));
        viewer.closeBtn()->click();
        QVERIFY(!viewer.window()->isVisible());
        QCOMPARE(reports, QList<bool>{false});
        viewer.backClick(); // closed already
        QCOMPARE(reports, QList<bool>{false});
        // Shown again and closed another way (the class window closing its child windows).
        viewer.window()->show();
        viewer.window()->close();
        QCOMPARE(reports, (QList<bool>{false, false}));
    }
};

QTEST_MAIN(TestChatWindows)
#include "tst_chat_windows.moc"
