// The class chat against a real Prosody: the student's chat (through the wiring in a host window)
// and a second client in the teacher's place.
#include "../im/ImTestSupport.h"
#include "ChatTestSupport.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_EmojiItem.h"
#include "chat/JK_EmojiLabel.h"
#include "chat/JK_EmojiPopover.h"
#include "chat/JK_FitImageView.h"
#include "chat/JK_MessageCell.h"
#include "chat/JK_SelectEmojiViewController.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/ImErrorTable.h"
#include "cloud/im/XmppImClient.h"
#include "core/ChildWindows.h"
#include "core/RoundImageView.h"
#include "platform/ImageLoader.h"
#include "support/PhotoFiles.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Plays one long conversation between two clients on one server and reads the outcome from the
// student's message list. The teacher's client sends, the student's client receives, and the
// wiring in the host window passes the message to the chat, whose models and cells the tests
// inspect. Both clients, the host window and the list live for the whole run, so the tests depend
// on their order: the first one creates the chat, later ones read the end of a list that earlier
// ones filled, and one leaves the chat closed for the next. Sends are asynchronous, so a check on
// the receiving side waits with a timeout.
QStringList texts(const JK_ChatViewController& chat) {
    QStringList list;
    for (const JK_MessageModelPtr& model : chat.historyMessageArray()) {
        list << (model->elementType == JK_MessageModel::kText ? model->text : QStringLiteral("<picture>"));
    }
    return list;
}

// Searches all messages the party has recorded so far, not just the newest. Waiting on it proves a
// new arrival only when the text was not used earlier in the run, so each test needs wording of
// its own.
bool received(const ImTestParty& party, const QString& text) {
    for (const ImMessage& message : party.events.messages) {
        if (message.text == text) {
            return true;
        }
    }
    return false;
}
} // namespace

class TestChatProsody : public QObject {
    Q_OBJECT

private:
    ChatSettings m_settings;
    ImTestParty m_student;
    // Stands for the owner of the live lesson: its account goes into the model together with the
    // teacher's name.
    ImTestParty m_teacher;
    QString m_group;
    // Both clients join this group, so its messages do reach the student's client and the chat has
    // to leave them out itself.
    QString m_otherGroup;
    // Declared after the two parties and so destroyed before them: it is built with the student's
    // client as a plain pointer.
    std::unique_ptr<LiveHostWindow> m_host;
    JK_LiveModelPtr m_model;
    // Holds the pictures the teacher sends; the folder stays until the test object goes, so a file
    // is still there while its upload runs.
    QTemporaryDir m_files;

    // Usable only between initTestCase and cleanupTestCase, while m_host is set.
    JK_LiveChatWiring& wiring() { return m_host->wiring; }

    // The chat button is a toggle, so it is clicked only when the chat is hidden; a click on an
    // open chat would close it. The result is null as long as the wiring has no chat window.
    JK_ChatViewController* openChat() {
        if (wiring().isChatVCHidden()) {
            m_host->messageBtn->click();
        }
        JK_ChatWindowController* window = wiring().chatWindowController();
        return window ? window->chatVC() : nullptr;
    }

    // Scrolls to the end first, so that the last row is in view when its cell is asked for. Gives
    // null when that row has no JK_MessageCell; the row would be -1 for an empty list.
    JK_MessageCell* lastCell(JK_ChatViewController* chat) {
        const int row = int(chat->historyMessageArray().size()) - 1;
        chat->tableView()->scrollToEndOfDocument();
        return qobject_cast<JK_MessageCell*>(chat->tableView()->viewAtRow(row));
    }

    // An empty group means the chat's own group. True says that the teacher's send succeeded, not
    // that the student already has the message, so callers still wait for the list to change.
    bool teacherSends(const QString& text, const QString& group = QString()) {
        return ImCalls::sendGroupText(*m_teacher.client, group.isEmpty() ? m_group : group, text).succeeded();
    }

private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase skips all the tests of the class, so a run without a server does
        // not fail.
        if (!ImTestServer::available()) {
            QSKIP("DOLMESK_PROSODY_PORT is not set: no Prosody in this run");
        }
        QVERIFY(
            m_student.setUp(QStringLiteral("student"), ImTestServer::settings(), ImTestServer::configPath()));
        QVERIFY(
            m_teacher.setUp(QStringLiteral("teacher"), ImTestServer::settings(), ImTestServer::configPath()));
        // Set before the host window is built and cleared after it is gone, so the shared client
        // is there for the whole life of the window and its wiring.
        ImClient::setSharedInstance(m_student.client.get());
        m_group = ImTestServer::uniqueName(QStringLiteral("chat"));
        m_otherGroup = ImTestServer::uniqueName(QStringLiteral("board"));
        // The student is left out of m_group on purpose: joining it is the work of initChatVC,
        // which the first test starts after the teacher has already talked.
        QVERIFY(ImCalls::joinGroup(*m_teacher.client, m_group).succeeded());
        QVERIFY(ImCalls::joinGroup(*m_teacher.client, m_otherGroup).succeeded());
        QVERIFY(ImCalls::joinGroup(*m_student.client, m_otherGroup).succeeded());

        m_model = std::make_shared<JK_LiveModel>();
        m_model->setChatGroupId(m_group);
        // Ties the teacher's messages to the name set next: the history test expects 王老师 as the
        // sender of what this account wrote.
        m_model->setOwnerAccount(m_teacher.user);
        m_model->setTeacherName(QStringLiteral("王老师"));
        m_host = std::make_unique<LiveHostWindow>(m_student.client.get());
        m_host->wiring.setModel(m_model);
        m_host->wiring.setType(2);
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void cleanupTestCase() {
        // The window goes first, while the client it was given is still the shared one.
        m_host.reset();
        ImClient::setSharedInstance(nullptr);
    }

    void historyOfAHundredInOrder() {
        // The teacher talked before the student came: 105 messages, of which the chat shows the
        // last 100, oldest at the top.
        for (int i = 1; i <= 105; ++i) {
            // Each send has to succeed before the next one starts, which makes the numbering the
            // order of the history.
            QVERIFY(teacherSends(QStringLiteral("消息 %1").arg(i)));
        }
        wiring().initChatVC();
        // The conversation arrives some time after initChatVC returns, so the test waits for it
        // before it asks for the window.
        QTRY_VERIFY_WITH_TIMEOUT(wiring().data(), 15000);
        JK_ChatWindowController* window = wiring().chatWindowController();
        QTRY_VERIFY(window->chatVC());
        QVERIFY(!window->window()->isVisible());
        // Prepared while closed: the history is there when the chat button shows it.
        QTRY_COMPARE_WITH_TIMEOUT(window->chatVC()->historyMessageArray().size(), 100, 15000);
        JK_ChatViewController* chat = openChat();
        QVERIFY(window->window()->isVisible());
        QStringList expected;
        // 105 messages less the 100 shown leaves out 1 to 5, so the list starts at 6.
        for (int i = 6; i <= 105; ++i) {
            expected << QStringLiteral("消息 %1").arg(i);
        }
        QCOMPARE(texts(*chat), expected);
        QCOMPARE(chat->historyMessageArray().first()->name, QStringLiteral("王老师"));
        JK_MessageCell* last = lastCell(chat);
        QVERIFY(last);
        QCOMPARE(last->message()->text, QStringLiteral("消息 105"));
        QVERIFY(last->isVisible());
    }

    void textsAndPicturesOfTheTeacher() {
        JK_ChatViewController* chat = openChat();
        // Also the index of the first new row: the text lands at `before` and the picture at
        // `before` + 1.
        const int before = int(chat->historyMessageArray().size());
        QVERIFY(teacherSends(QStringLiteral("看这张图")));
        const QString file = m_files.filePath(QStringLiteral("board.png"));
        QVERIFY(PictureServer::writePng(file, QColor(0x22, 0x88, 0xdd), QSize(300, 150)));
        const std::optional<ImMessage> picture = m_teacher.client->createImageMessage(file);
        QVERIFY(picture);
        ImOutcome sent;
        // No receiver but a group id: this addresses the group. The one-to-one message further
        // down fills these two arguments the other way round.
        m_teacher.client->sendMessage(*picture, QString(), m_group, ImPriority::Default, false, {}, sent.ok(),
                                      sent.fail());
        QVERIFY(sent.wait() && sent.succeeded());
        QTRY_COMPARE_WITH_TIMEOUT(chat->historyMessageArray().size(), before + 2, 15000);
        QCOMPARE(chat->historyMessageArray().at(before)->text, QStringLiteral("看这张图"));
        const JK_MessageModelPtr model = chat->historyMessageArray().last();
        QCOMPARE(model->elementType, JK_MessageModel::kPicture);
        // The model has to name the copy uploaded to the local server, not the teacher's file.
        QVERIFY(model->imageUrl.startsWith(QLatin1String("http://127.0.0.1:")));
        // The bubble is 150 wide and keeps the picture's ratio: 300 x 150 becomes 150 x 75.
        QCOMPARE(model->bubbleWidth, 150.0);
        QCOMPARE(model->bubbleHeight, 75.0);
        JK_MessageCell* cell = lastCell(chat);
        QVERIFY(cell);
        QTRY_VERIFY_WITH_TIMEOUT(!cell->messageImageV()->pixmap().isNull(), 15000);
        // Decoded at the size of its bubble.
        QCOMPARE(cell->messageImageV()->pixmap().size(),
                 (QSizeF(150, 75) * cell->messageImageV()->devicePixelRatioF()).toSize());
        // Clicked: the viewer opens above the class window with the same picture.
        cell->messageClickBtn()->click();
        JK_CheckBigImageWindowController* viewer = wiring().bigImageWindowController();
        QVERIFY(viewer);
        QVERIFY(ChildWindows::isAttached(m_host.get(), viewer->window()));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->imageView()->pixmap().isNull(), 15000);
        // PNG keeps colours exactly and the picture has one colour, so scaling does not change the
        // pixel and no tolerance is needed.
        QCOMPARE(viewer->imageView()->pixmap().toImage().pixelColor(10, 10), QColor(0x22, 0x88, 0xdd));
        viewer->backClick();
        // The viewer has to be closed again, since the window and its wiring go on to the next
        // test.
        QVERIFY(!wiring().isOpenNewWindow());
    }

    // A photo in the list costs the student its small copy only; the picture itself is loaded when
    // it is opened.
    void aPhotoShowsItsSmallCopy() {
        JK_ChatViewController* chat = openChat();
        const int before = int(chat->historyMessageArray().size());
        QStringList fetched; // every picture the student's loader finished fetching
        // Found as a QObject child of the loader; watching its finished signal counts real
        // requests, which the cells alone would not show.
        QNetworkAccessManager* network = ImageLoader::shared()->findChild<QNetworkAccessManager*>();
        QVERIFY(network);
        const QMetaObject::Connection counting =
            connect(network, &QNetworkAccessManager::finished, this, [&fetched](QNetworkReply* reply) {
                fetched << reply->url().toString(QUrl::FullyEncoded);
            });
        // The lambda writes to a local list while its context object outlives this function. The
        // guard also disconnects when a failed check returns early, so a later reply cannot write
        // to a list that is gone.
        const auto disconnectCounting = qScopeGuard([counting] { disconnect(counting); });

        const QString file = m_files.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(PhotoFiles::writeJpeg(file, QSize(4000, 2000)));
        QVERIFY(QFileInfo(file).size() > 1024 * 1024);
        const std::optional<ImMessage> picture = m_teacher.client->createImageMessage(file);
        QVERIFY(picture);
        ImOutcome sent;
        m_teacher.client->sendMessage(*picture, QString(), m_group, ImPriority::Default, false, {}, sent.ok(),
                                      sent.fail());
        QVERIFY(sent.wait(60000));
        QVERIFY2(sent.succeeded(), qPrintable(sent.description()));
        QTRY_COMPARE_WITH_TIMEOUT(chat->historyMessageArray().size(), before + 1, 15000);
        const JK_MessageModelPtr model = chat->historyMessageArray().last();
        QCOMPARE(model->elementType, JK_MessageModel::kPicture);
        // Two addresses: one for the small copy in the list, one for the picture as sent.
        QVERIFY(model->imageUrl != model->largeImageUrl);
        // The small copy keeps the 2:1 shape, 4000 x 2000 becoming 300 x 150, and the bubble
        // halves that to 150 x 75.
        QCOMPARE(QSize(model->picWidth, model->picHeight), QSize(300, 150));
        QCOMPARE(model->bubbleWidth, 150.0);
        QCOMPARE(model->bubbleHeight, 75.0);

        JK_MessageCell* cell = lastCell(chat);
        QVERIFY(cell);
        QCOMPARE(cell->messageImageV()->imageUrl(), model->imageUrl);
        QTRY_VERIFY_WITH_TIMEOUT(!cell->messageImageV()->pixmap().isNull(), 15000);
        QCOMPARE(cell->messageImageV()->pixmap().size(),
                 (QSizeF(150, 75) * cell->messageImageV()->devicePixelRatioF()).toSize());
        // Without its path the address is just scheme, host and port. Filtering by it leaves the
        // requests to the upload server, so pictures fetched from elsewhere do not disturb the
        // count.
        const QString uploads = QUrl(model->largeImageUrl).adjusted(QUrl::RemovePath).toString();
        QCOMPARE(fetched.filter(uploads), QStringList{model->imageUrl});

        // Opened: the viewer loads the picture as it was sent.
        cell->messageClickBtn()->click();
        JK_CheckBigImageWindowController* viewer = wiring().bigImageWindowController();
        QVERIFY(viewer);
        QCOMPARE(viewer->imageUrl(), model->largeImageUrl);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->imageView()->pixmap().isNull(), 30000);
        // The full list is compared, so this also shows that opening the viewer did not fetch the
        // small copy a second time.
        QCOMPARE(fetched.filter(uploads), (QStringList{model->imageUrl, model->largeImageUrl}));
        viewer->backClick();
        QVERIFY(!wiring().isOpenNewWindow());
    }

    void emojiBothWays() {
        JK_ChatViewController* chat = openChat();
        chat->msgTextFeild()->setText(QStringLiteral("你好"));
        chat->selectEmojiClick();
        JK_EmojiItem* smile = emojiNamed(chat->popover()->contentViewController(), QStringLiteral("[微笑]"));
        QVERIFY(smile);
        smile->imageV()->click();
        chat->popover()->hide();
        chat->sendMessageBtn()->click();
        QTRY_VERIFY_WITH_TIMEOUT(received(m_teacher, QStringLiteral("你好[微笑]")), 15000);
        // The teacher may have the message before the student's own row is added, so the row needs
        // a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(chat->historyMessageArray().last()->text, QStringLiteral("你好[微笑]"),
                                  15000);
        QVERIFY(chat->historyMessageArray().last()->isSelf);
        JK_MessageCell* own = lastCell(chat);
        // The token stays in the model's text, while the label draws it as a picture and shows
        // just the remaining characters.
        QCOMPARE(own->contentLabel()->pictureTokens(), QStringList{QStringLiteral("[微笑]")});
        QCOMPARE(own->contentLabel()->shownText(), QStringLiteral("你好"));

        QVERIFY(teacherSends(QStringLiteral("[大笑]好")));
        QTRY_COMPARE_WITH_TIMEOUT(chat->historyMessageArray().last()->text, QStringLiteral("[大笑]好"),
                                  15000);
        JK_MessageCell* theirs = lastCell(chat);
        QCOMPARE(theirs->contentLabel()->pictureTokens(), QStringList{QStringLiteral("[大笑]")});
        QCOMPARE(theirs->contentLabel()->shownText(), QStringLiteral("好"));
    }

    void otherGroupsAndOneToOneStayOut() {
        JK_ChatViewController* chat = openChat();
        m_host->messageBtn->click(); // closed: nothing of these counts either
        QVERIFY(wiring().isChatVCHidden());
        // Taken after closing, so that anything added from here on shows up as a difference.
        const QStringList before = texts(*chat);
        QVERIFY(teacherSends(QStringLiteral("白板组的消息"), m_otherGroup));
        ImMessage peer;
        peer.elementType = ImElementType::Text;
        peer.text = QStringLiteral("私聊的消息");
        ImOutcome sent;
        // A receiver and no group: a one-to-one message to the student.
        m_teacher.client->sendMessage(peer, m_student.user, QString(), ImPriority::Default, false, {},
                                      sent.ok(), sent.fail());
        QVERIFY(sent.wait() && sent.succeeded());
        // Waits until the student's client has both messages; otherwise an unchanged list could
        // just mean that they were still on their way.
        QTRY_VERIFY_WITH_TIMEOUT(received(m_student, QStringLiteral("白板组的消息")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(received(m_student, QStringLiteral("私聊的消息")), 15000);
        // Leaves the chat a moment to react after the client has recorded the messages, so a wrong
        // row or count would be seen.
        QTest::qWait(50);
        QCOMPARE(texts(*chat), before);
        QCOMPARE(wiring().unreadCout(), 0);
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(0)"));
    }

    void unreadWhileClosed() {
        // Relies on the test before, which leaves the chat closed and its window already made.
        QVERIFY(wiring().isChatVCHidden());
        JK_ChatViewController* chat = wiring().chatWindowController()->chatVC();
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(teacherSends(QStringLiteral("没看到的 %1").arg(i)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_host->messageCountLabel->text(), QStringLiteral("(3)"), 15000);
        QVERIFY(m_host->redPointView->isVisible());
        m_host->messageBtn->click();
        // Checked without waiting: the count has to be cleared by the time the click returns.
        QCOMPARE(m_host->messageCountLabel->text(), QStringLiteral("(0)"));
        QVERIFY(!m_host->redPointView->isVisible());
        QCOMPARE(texts(*chat).mid(texts(*chat).size() - 3),
                 (QStringList{QStringLiteral("没看到的 1"), QStringLiteral("没看到的 2"),
                              QStringLiteral("没看到的 3")}));
    }

    void aFailedSendKeepsItsText() {
        JK_ChatViewController* chat = openChat();
        // The server no longer has the student in the room: the send is refused.
        QVERIFY(ImCalls::joinGroup(*m_student.client, m_group).code() == ImCode::AlreadyGroupMember);
        ImOutcome left;
        // Leaves through the client directly, behind the chat's back, so the chat still takes
        // itself for joined and lets the send go out.
        m_student.client->quitGroup(m_group, left.ok(), left.fail());
        QVERIFY(left.wait() && left.succeeded());
        const int rows = int(chat->historyMessageArray().size());
        chat->msgTextFeild()->setText(QStringLiteral("发不出去[微笑]"));
        chat->sendMessageBtn()->click();
        // The input empties at once; the text comes back with the refusal, which is why the next
        // check waits.
        QCOMPARE(chat->msgTextFeild()->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(chat->msgTextFeild()->text(), QStringLiteral("发不出去[微笑]"), 15000);
        QWidget* window = wiring().chatWindowController()->window();
        QTRY_VERIFY(toastTexts(window).contains(ImErrorTable::textFor(ImCode::NotGroupMember, QString())));
        QCOMPARE(chat->historyMessageArray().size(), rows);
        // Joined again, the same text goes out.
        const TConversationCellDataPtr before = wiring().data();
        wiring().initChatVC();
        // data() already holds the first conversation, so a check for non-null would pass too
        // early; a different pointer shows that the new join is through.
        QTRY_VERIFY_WITH_TIMEOUT(wiring().data() != before, 15000);
        QVERIFY(wiring().chatWindowController()->window()->isVisible()); // the open chat stays open
        // Nothing is typed here: the text given back by the failed send is still in the input.
        chat->sendMessageBtn()->click();
        QTRY_VERIFY_WITH_TIMEOUT(received(m_teacher, QStringLiteral("发不出去[微笑]")), 15000);
    }
};

QTEST_MAIN(TestChatProsody)
#include "tst_chat_prosody.moc"
