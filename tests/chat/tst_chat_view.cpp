// The chat view against the fake messaging client: history, new messages, sizing, the listener's
// life, and the input side (texts, Return, emoji, pictures, the chat without a group).
#include "ChatTestSupport.h"
#include "chat/JK_ChatPictureFile.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_EmojiItem.h"
#include "chat/JK_EmojiPopover.h"
#include "chat/JK_MessageCell.h"
#include "chat/JK_SelectEmojiViewController.h"
#include "cloud/im/ImCode.h"
#include "cloud/im/ImErrorTable.h"
#include "core/Singleton.h"
#include "fakes/FakeImClient.h"
#include "platform/NotificationCenter.h"
#include "platform/QtTranslations.h"
#include "support/HostileMarkup.h"
#include "support/PhotoFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// Drives one chat controller in a window of its own, with a fake client in place of the service.
// Incoming messages go in through receive() and are in the list when it returns; history and the
// answers to sends come on a later turn of the event loop, so those checks wait. What the chat
// does outwards is read from the calls the fake records and from the notices in the window. Each
// test gets a fresh fake and calls makeChat itself, after preparing what the chat should find,
// such as a history.
const QString kGroup = QStringLiteral("g1");

// One roster entry. The id is what the chat matches with a message's sender to find the name and
// picture to show.
std::shared_ptr<JKHomeCourseStudentListModel> member(const QString& id, const QString& name,
                                                     const QString& pic) {
    auto entry = std::make_shared<JKHomeCourseStudentListModel>();
    entry->setStudentID(id);
    entry->setName(name);
    entry->setHeadPic(pic);
    return entry;
}

// One string per row, in row order, with a fixed mark for rows that are not texts, so a single
// comparison checks number, order and kind.
QStringList texts(const JK_ChatViewController& chat) {
    QStringList list;
    for (const JK_MessageModelPtr& model : chat.historyMessageArray()) {
        list << (model->elementType == JK_MessageModel::kText ? model->text : QStringLiteral("<picture>"));
    }
    return list;
}
} // namespace

class TestChatView : public QObject {
    Q_OBJECT

private:
    ChatSettings m_settings;
    HostileMarkup m_markup;
    // Declared before the window and the chat, so it outlives both when the members are destroyed.
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<JK_ChatViewController> m_chat;
    // Counts ResetShareView notifications. The observer is registered once for all tests, so
    // init() sets the count back to 0 for each of them.
    int m_resetShareView = 0;
    QObject m_observer;

    // A chat view of the group in a window of its own, 350 wide, its history loaded.
    void makeChat(const TConversationCellDataPtr& conversation = conversationOf(kGroup),
                  const JKHomeCourseStudentList& roster = {}) {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("聊天"));
        m_window->resize(350, 517);
        m_chat = std::make_unique<JK_ChatViewController>();
        // The roster goes in before the conversation, so the names are there when history rows are
        // made.
        m_chat->setStudentListArray(roster);
        m_chat->setWindow(m_window.get());
        m_chat->setConversation(conversation);
        QWidget* view = m_chat->view();
        // The view becomes a child of the test window, which from then on deletes it with itself.
        view->setParent(m_window.get());
        view->setGeometry(0, 0, 350, 517);
        m_chat->setWidth(350);
        m_window->show();
        // A failed check in a helper returns from the helper only: the test is marked as failed
        // but its remaining lines still run.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void waitForHistory(int loadsBefore) {
        QTRY_VERIFY(callCount(*m_im, QStringLiteral("loadGroupHistory")) > loadsBefore);
        QTest::qWait(20); // the fake answers on the next turn
    }

private Q_SLOTS:
    void initTestCase() {
        NotificationCenter::defaultCenter()->addObserver(&m_observer, QStringLiteral("ResetShareView"),
                                                         [this](const Notification&) { ++m_resetShareView; });
    }

    void init() {
        m_im = std::make_unique<FakeImClient>();
        // The user is a member of both groups, so messages of "board" are ones the client may well
        // deliver and the chat must sort out.
        QVERIFY(startFakeSession(*m_im, QStringLiteral("100232"), {kGroup, QStringLiteral("board")}));
        m_resetShareView = 0;
    }

    void cleanup() {
        // The chat goes before the window: the window owns the chat's view as a child and would
        // delete it under a living controller. The fake goes last, after it has stopped being the
        // shared client.
        m_chat.reset();
        m_window.reset();
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
    }

    void historyOldestFirstOnlySentTextsAndPictures() {
        QList<ImMessage> newestFirst;
        // Counts down because the fake's history is given newest first; the chat has to turn it
        // round. The last argument runs from 100 for the newest message to 199 for the oldest.
        for (int i = 100; i >= 1; --i) {
            ImMessage m =
                chatText(kGroup, QStringLiteral("100231"), QStringLiteral("消息 %1").arg(i), 200 - i);
            // Four messages are made unfit for the list: one failed, one still sending, one
            // custom, one of another group. Number 50 becomes a picture and has to stay.
            if (i == 40) {
                m.status = ImMessageStatus::Failed;
            } else if (i == 41) {
                m.status = ImMessageStatus::Sending;
            } else if (i == 42) {
                m.elementType = ImElementType::Custom;
            } else if (i == 43) {
                m.groupId = QStringLiteral("board");
            } else if (i == 50) {
                m = chatPicture(kGroup, QStringLiteral("t1001"), QStringLiteral("http://127.0.0.1:9/a.png"),
                                300, 150);
            }
            newestFirst << m;
        }
        m_im->setHistory(kGroup, newestFirst);
        makeChat(conversationOf(kGroup), {member(QStringLiteral("100231"), QStringLiteral("小明"),
                                                 QStringLiteral("http://127.0.0.1:9/xm.png"))});
        // 100 messages less the four unfit ones. The count also covers number 42, the custom
        // message, which has no check of its own below.
        QTRY_COMPARE(m_chat->historyMessageArray().size(), 96);
        const QStringList shown = texts(*m_chat);
        QCOMPARE(shown.first(), QStringLiteral("消息 1"));
        QCOMPARE(shown.last(), QStringLiteral("消息 100"));
        QVERIFY(!shown.contains(QStringLiteral("消息 40")) && !shown.contains(QStringLiteral("消息 41")));
        QVERIFY(!shown.contains(QStringLiteral("消息 43")));
        // The picture took the place of message 50, so it has to follow message 49 directly.
        QCOMPARE(shown.indexOf(QStringLiteral("<picture>")), shown.indexOf(QStringLiteral("消息 49")) + 1);
        // Names and pictures of roster members come from the roster.
        const JK_MessageModelPtr first = m_chat->historyMessageArray().first();
        QCOMPARE(first->name, QStringLiteral("小明"));
        QCOMPARE(first->headerUrl, QStringLiteral("http://127.0.0.1:9/xm.png"));
        // Scrolled to the end: the last row is in sight.
        JK_ChatTableView* table = m_chat->tableView();
        QCOMPARE(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());
        // With 96 rows the last index is 95.
        QVERIFY(table->visibleRows().contains(95));
        auto* last = qobject_cast<JK_MessageCell*>(table->viewAtRow(95));
        QVERIFY(last);
        QCOMPARE(last->message()->text, QStringLiteral("消息 100"));
    }

    void newMessagesOfTheGroupOnly() {
        makeChat(conversationOf(kGroup), {member(QStringLiteral("100231"), QStringLiteral("小明"),
                                                 QStringLiteral("http://127.0.0.1:9/xm.png"))});
        // Lets the answer to the history load come in first, so that it cannot mix with the
        // messages received below.
        QTest::qWait(20);
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("100231"), QStringLiteral("一")));
        m_im->receive(FakeImClient::groupImageMessage(kGroup, QStringLiteral("t1001"),
                                                      QStringLiteral("http://127.0.0.1:9/p.png"), 300, 150));
        m_im->receive(FakeImClient::groupTextMessage(QStringLiteral("board"), QStringLiteral("t1001"),
                                                     QStringLiteral("board group")));
        // A one-to-one message: no group id, but a peer.
        ImMessage peer =
            FakeImClient::groupTextMessage(QString(), QStringLiteral("t1001"), QStringLiteral("私聊"));
        peer.peerId = QStringLiteral("t1001");
        m_im->receive(peer);
        m_im->receive(
            FakeImClient::peerCustomMessage(QStringLiteral("t1001"), R"({"type":"mic","state":"0"})"));
        // Right group, wrong kind: this one has to be dropped for its kind, not for its group.
        ImMessage customInGroup = FakeImClient::groupTextMessage(kGroup, QStringLiteral("t1001"), QString());
        customInGroup.elementType = ImElementType::Custom;
        m_im->receive(customInGroup);
        // Six messages went in and two fit both the group and the kinds shown. No wait is needed,
        // since receive() hands them over directly.
        QCOMPARE(texts(*m_chat), (QStringList{QStringLiteral("一"), QStringLiteral("<picture>")}));
        const JK_MessageModelPtr text = m_chat->historyMessageArray().at(0);
        QCOMPARE(text->name, QStringLiteral("小明"));
        QCOMPARE(text->headerUrl, QStringLiteral("http://127.0.0.1:9/xm.png")); // the message carries none
        const JK_MessageModelPtr picture = m_chat->historyMessageArray().at(1);
        QCOMPARE(picture->imageUrl, QStringLiteral("http://127.0.0.1:9/p.png"));
        QCOMPARE(picture->bubbleWidth, 150.0);
        QCOMPARE(picture->bubbleHeight, 75.0);
        // 300 x 150 gives a bubble of 150 x 75, and the row adds 80 to the bubble's height: 155.
        QCOMPARE(picture->cellHeight(), 155.0);
        QVERIFY(m_chat->tableView()->visibleRows().contains(1));
    }

    // A classmate's name is shown as written in the cells: markup in it is shown as its
    // characters, a picture it names is neither read nor drawn.
    void namesShowAsWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("picture") << m_markup.pictureTag();
        QTest::newRow("bold") << HostileMarkup::boldTag();
    }

    void namesShowAsWritten() {
        QFETCH(QString, name);
        // The name reaches the cell through the roster, under the id of the sender used below.
        makeChat(conversationOf(kGroup), {member(QStringLiteral("100231"), name, QString())});
        QTest::qWait(20);
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("100231"), QStringLiteral("一")));
        QCOMPARE(m_chat->historyMessageArray().size(), 1);
        auto* cell = qobject_cast<JK_MessageCell*>(m_chat->tableView()->viewAtRow(0));
        QVERIFY(cell);
        QCOMPARE(cell->nameLabel()->text(), name);
        // The text alone proves little: a label returns its source text even when it draws it as
        // rich text. The plain format is what keeps the markup from being interpreted.
        QCOMPARE(cell->nameLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!HostileMarkup::showsThePicture(cell));
    }

    void pictureSizes_data() {
        QTest::addColumn<QList<ImImage>>("images");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("large"); // what a click opens
        QTest::addColumn<double>("bubbleWidth");
        QTest::addColumn<double>("bubbleHeight");
        const QString a = QStringLiteral("http://127.0.0.1:9/a.png");
        const QString c = QStringLiteral("http://127.0.0.1:9/c.png");
        using K = ImImage::Kind;
        // The list shows the thumbnail's address c at 150 wide: 150 x 150 / 300 = 75 high.
        QTest::newRow("three sizes: the third") << QList<ImImage>{{K::Original, a, 1200, 600, 0},
                                                                  {K::Large, a, 600, 300, 0},
                                                                  {K::Thumbnail, c, 300, 150, 0}}
                                                << c << a << 150.0 << 75.0;
        const QString b = QStringLiteral("http://127.0.0.1:9/b.png");
        // With three different addresses the expected b shows that a click opens the Large entry
        // and not the Original. The row above cannot tell, since both of those name a.
        QTest::newRow("three sizes, each its own address") << QList<ImImage>{{K::Original, a, 4000, 2000, 0},
                                                                             {K::Large, b, 1600, 800, 0},
                                                                             {K::Thumbnail, c, 300, 150, 0}}
                                                           << c << b << 150.0 << 75.0;
        // The entries differ in kind only and all state the full size; the ratio still gives 150 x
        // 2000 / 4000 = 75.
        QTest::newRow("three sizes, one address (earlier senders)")
            << QList<ImImage>{{K::Original, a, 4000, 2000, 0},
                              {K::Large, a, 4000, 2000, 0},
                              {K::Thumbnail, a, 4000, 2000, 0}}
            << a << a << 150.0 << 75.0;
        // One entry serves both the list and the click. An upright picture keeps the width of 150
        // and grows in height: 150 x 400 / 200 = 300.
        QTest::newRow("one size only")
            << QList<ImImage>{{K::Original, a, 200, 400, 0}} << a << a << 150.0 << 300.0;
        QTest::newRow("no size") << QList<ImImage>{} << QString() << QString() << 150.0 << 150.0;
        // A side that is zero or negative gives no usable ratio, so the bubble falls back to 150 x
        // 150; the address is used all the same.
        QTest::newRow("height 0") << QList<ImImage>{{K::Thumbnail, c, 300, 0, 0}} << c << c << 150.0 << 150.0;
        QTest::newRow("width 0") << QList<ImImage>{{K::Thumbnail, c, 0, 150, 0}} << c << c << 150.0 << 150.0;
        QTest::newRow("negative") << QList<ImImage>{{K::Thumbnail, c, -300, 150, 0}} << c << c << 150.0
                                  << 150.0;
    }

    void pictureSizes() {
        QFETCH(QList<ImImage>, images);
        QFETCH(QString, url);
        QFETCH(QString, large);
        QFETCH(double, bubbleWidth);
        QFETCH(double, bubbleHeight);
        makeChat();
        ImMessage message = FakeImClient::groupImageMessage(kGroup, QStringLiteral("t1001"), QString(), 0, 0);
        // Replaces the whole list the helper made, so that the "no size" row really has a message
        // without any entry.
        message.images = images;
        m_im->receive(message);
        QCOMPARE(m_chat->historyMessageArray().size(), 1);
        const JK_MessageModelPtr model = m_chat->historyMessageArray().first();
        QCOMPARE(model->imageUrl, url);
        QCOMPARE(model->largeImageUrl, large);
        QCOMPARE(model->bubbleWidth, bubbleWidth);
        QCOMPARE(model->bubbleHeight, bubbleHeight);
        // The row height follows the bubble: 155 for a height of 75, 380 for 300.
        QCOMPARE(model->cellHeight(), bubbleHeight + 80);
    }

    void textSizeFollowsTheWidth() {
        makeChat();
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("短")));
        // 6 characters repeated 12 times, 72 in all: too long for one line at either width.
        const QString longText = QString(QStringLiteral("很长的一段话")).repeated(12);
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), longText));
        const JK_MessageModelPtr shortOne = m_chat->historyMessageArray().at(0);
        const JK_MessageModelPtr longOne = m_chat->historyMessageArray().at(1);
        // The bounds allow for one line of text whatever the exact font height.
        QVERIFY(shortOne->bubbleHeight > 8 && shortOne->bubbleHeight < 24);
        QCOMPARE(shortOne->cellHeight(), shortOne->bubbleHeight + 80);
        // The widest text bubble depends on the list: 350 - 120 + 15 = 245 here, and 145 after the
        // change to 250.
        QVERIFY(longOne->bubbleWidth <= 350 - 120 + 15);
        // Kept as a number because setWidth recalculates the same model object, which would
        // overwrite the old height.
        const double heightAt350 = longOne->bubbleHeight;
        m_chat->setWidth(250);
        QCOMPARE(longOne->cellWidth, 250.0);
        QVERIFY(longOne->bubbleWidth <= 250 - 120 + 15);
        // The narrower bubble breaks the same text into more lines.
        QVERIFY(longOne->bubbleHeight > heightAt350);
        QScrollBar* bar = m_chat->tableView()->verticalScrollBar();
        // The rows have grown, yet the list has to stay scrolled to its end.
        QCOMPARE(bar->value(), bar->maximum());
    }

    void listenerGoesWithTheChat() {
        makeChat();
        // After the reset this pointer serves as a key for the question to the fake and is not
        // used to reach the object.
        JK_ChatViewController* first = m_chat.get();
        QVERIFY(m_im->hasMessageListener(first));
        m_chat.reset(); // a live window making its chat anew drops the old one
        QVERIFY(!m_im->hasMessageListener(first));
        // Sent while nobody listens, so it must not turn up in the chat made next.
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("没人听")));
        makeChat();
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("1"), QStringLiteral("一次")));
        // Exactly one row: a listener left over or registered twice would add the text again, and
        // the message from the time between must be missing.
        QCOMPARE(texts(*m_chat), QStringList{QStringLiteral("一次")});
    }

    void sendingTexts() {
        // The header picture of the user's own rows comes from this process-wide object, not from
        // the roster.
        Singleton::defaultSingleton()->setStudentHeaderImage(QStringLiteral("http://127.0.0.1:9/me.png"));
        makeChat();
        QLineEdit* input = m_chat->msgTextFeild();
        // Empty: refused with a notice.
        m_chat->sendMessageBtn()->click();
        QTRY_VERIFY(toastTexts(m_window.get()).contains(QStringLiteral("不能发送空消息哦~")));
        QCOMPARE(callCount(*m_im, QStringLiteral("sendGroupText")), 0);
        // Blanks are a message; the input empties at once and the row comes with the success.
        input->setText(QStringLiteral("   "));
        m_chat->sendMessageBtn()->click();
        QCOMPARE(input->text(), QString());
        // Still empty right after the click: the row is added when the send has succeeded, so a
        // failed text does not appear in the list.
        QVERIFY(m_chat->historyMessageArray().isEmpty());
        QTRY_COMPARE(m_chat->historyMessageArray().size(), 1);
        const JK_MessageModelPtr own = m_chat->historyMessageArray().first();
        QVERIFY(own->isSelf);
        QCOMPARE(own->text, QStringLiteral("   "));
        QCOMPARE(own->name, QStringLiteral("我"));
        QCOMPARE(own->headerUrl, QStringLiteral("http://127.0.0.1:9/me.png"));
        QCOMPARE(m_im->sent().last().groupId, kGroup);
        // A failed send gives the text back (before what was typed since) and says why.
        m_im->failNext(FakeImClient::Operation::SendGroupText, ImCode::Disconnected);
        input->setText(QStringLiteral("没发出去[微笑]"));
        m_chat->sendMessageBtn()->click();
        QCOMPARE(input->text(), QString());
        // Typed between the send and its failure. This works because the answer needs a turn of
        // the event loop and none has run since the click.
        input->setText(QStringLiteral("又打"));
        // The returned text is put in front of the new one; neither replaces the other.
        QTRY_COMPARE(input->text(), QStringLiteral("没发出去[微笑]又打"));
        QTRY_VERIFY(
            toastTexts(m_window.get()).contains(ImErrorTable::textFor(ImCode::Disconnected, QString())));
        // Still the single row of the blanks sent before.
        QCOMPARE(m_chat->historyMessageArray().size(), 1);
    }

    void returnSendsOnlyWhileShown() {
        makeChat();
        m_window->activateWindow();
        // Key events and focus need an active window; without this the key press could go nowhere
        // and the first half would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QLineEdit* input = m_chat->msgTextFeild();
        input->setFocus();
        // Only the controller is told that it is hidden. The test leaves its window open and the
        // input focused, so it is this state that has to stop the key.
        m_chat->setIsHidden(true);
        input->setText(QStringLiteral("藏着"));
        QTest::keyClick(input, Qt::Key_Return);
        // Gives a wrong send time to show before its absence is checked.
        QTest::qWait(150);
        QCOMPARE(callCount(*m_im, QStringLiteral("sendGroupText")), 0);
        QCOMPARE(input->text(), QStringLiteral("藏着"));
        m_chat->setIsHidden(false);
        // The text was left alone while hidden, so the same key press now sends it.
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(callCount(*m_im, QStringLiteral("sendGroupText")), 1);
        QCOMPARE(m_im->sent().last().message.text, QStringLiteral("藏着"));
    }

    void everyInputActionResetsTheShareView() {
        makeChat();
        QList<bool> openNewWindow;
        m_chat->setOpenNewWindow([&openNewWindow](bool open) { openNewWindow << open; });
        // Set to 0 after makeChat, so that just the actions below count.
        m_resetShareView = 0;
        QTest::keyClicks(m_chat->msgTextFeild(), QStringLiteral("ab"));
        // Two keys, two notifications: each edit counts, not just the first.
        QCOMPARE(m_resetShareView, 2);
        m_chat->sendMessageBtn()->click();
        QCOMPARE(m_resetShareView, 3);
        m_chat->emojiBtn()->click();
        QCOMPARE(m_resetShareView, 4);
        QVERIFY(m_chat->popover()->isVisible());
        m_chat->popover()->hide();
        // Has to be arranged before the click, which returns only after the file dialog has
        // closed.
        answerNextFileDialog(QString()); // cancelled
        m_chat->picBtn()->click();
        QCOMPARE(m_resetShareView, 5);
        // The callback hears true when the dialog opens and false when it closes, and a cancelled
        // dialog has to send both.
        QCOMPARE(openNewWindow, (QList<bool>{true, false}));
        QCOMPARE(callCount(*m_im, QStringLiteral("sendMessage")), 0);
    }

    // The picture picker opens in the Pictures folder (the home folder when there is none) with
    // the filter named in Chinese, and with Qt's translations loaded (as the program loads them at
    // start) Qt's own labels and buttons are Chinese too.
    void picturePickerSpeaksChinese_data() {
        QTest::addColumn<bool>("picturesFolder");
        QTest::newRow("in the Pictures folder") << true;
        QTest::newRow("no Pictures folder: at home") << false;
    }

    void picturePickerSpeaksChinese() {
        QFETCH(bool, picturesFolder);
        QTemporaryDir home;
        const QByteArray ownHome = qgetenv("HOME");
        // Later tests run in the same process, so HOME is put back even when a check returns
        // early. The guard is declared after the temporary folder and therefore runs before that
        // folder is deleted.
        const auto restore = qScopeGuard([&ownHome] { qputenv("HOME", ownHome); });
        qputenv("HOME", home.path().toUtf8());
        // Without this folder the picker has to fall back to the home folder itself.
        if (picturesFolder) {
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
        }
        QCOMPARE(QtTranslations::install(qApp), 2);
        makeChat();

        QString folder;
        QStringList labels;
        QStringList filters;
        // The click below blocks in the dialog's own event loop, so the dialog can be examined
        // only from inside that loop; a timer is what still runs there.
        auto* poll = new QTimer(m_window.get());
        connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The dialog may not be up yet; the next tick, 20 ms later, looks again.
            if (!dialog || !dialog->isVisible()) {
                return;
            }
            // Stopped before anything else, so that no further tick examines the dialog again.
            poll->stop();
            folder = dialog->directory().absolutePath();
            for (const auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                     QFileDialog::Accept, QFileDialog::Reject}) {
                labels << dialog->labelText(label);
            }
            filters = dialog->nameFilters();
            // Closes the dialog without a choice, which ends the loop and lets the click return
            // with the collected values filled in.
            dialog->reject();
        });
        poll->start(20);
        m_chat->picBtn()->click();
        const QString expected = picturesFolder ? home.filePath(QStringLiteral("Pictures")) : home.path();
        // Canonical paths, because a temporary folder may be reached through a symbolic link and
        // then has two spellings.
        QCOMPARE(QDir(folder).canonicalPath(), QDir(expected).canonicalPath());
        // In the order of the loop above: look in, file name, file type, accept, reject.
        QCOMPARE(labels, (QStringList{QStringLiteral("查找范围："), QStringLiteral("文件名称(&N)："),
                                      QStringLiteral("文件类型："), QStringLiteral("打开(&O)"),
                                      QStringLiteral("取消")}));
        QCOMPARE(filters, QStringList{QStringLiteral("图片 (*.jpg *.jpeg *.png)")});
        QCOMPARE(callCount(*m_im, QStringLiteral("sendMessage")), 0);
    }

    void emojiGoesToTheEndOfTheInput() {
        makeChat();
        QLineEdit* input = m_chat->msgTextFeild();
        input->setText(QStringLiteral("你好"));
        // The cursor is put in front, so an emoji inserted at the cursor would give a different
        // text from one added at the end.
        input->setCursorPosition(0);
        m_chat->selectEmojiClick();
        JK_SelectEmojiViewController* picker = m_chat->popover()->contentViewController();
        // The picker fills its items some time after it is opened, so they are waited for before
        // one is looked up.
        QTRY_VERIFY(!picker->items().isEmpty());
        JK_EmojiItem* smile = emojiNamed(picker, QStringLiteral("[微笑]"));
        QVERIFY(smile);
        smile->click();
        smile->click();
        QCOMPARE(input->text(), QStringLiteral("你好[微笑][微笑]"));
        QVERIFY(m_chat->popover()->isVisible()); // several in a row
        // The popover stands above the emoji button.
        const QPoint button = m_chat->emojiBtn()->mapToGlobal(QPoint(0, 0));
        // Both positions are in screen coordinates, where y grows downwards: the popover's lower
        // edge has to be less than the button's top.
        QVERIFY(m_chat->popover()->geometry().bottom() < button.y());
    }

    void sendingPictures() {
        makeChat();
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("photo.jpg"));
        QImage(40, 30, QImage::Format_RGB32).save(picture, "JPG");
        // The name ends like a picture's, so the refusal has to come from the content.
        const QString fake = dir.filePath(QStringLiteral("fake.png"));
        QFile notes(fake);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("these are notes, not a picture");
        // Closing flushes the bytes to disk before the chat reads the file.
        notes.close();
        const QDir cache(JK_ChatPictureFile::folder());

        // Bytes that are no picture: a notice, nothing sent, nothing left in the cache.
        answerNextFileDialog(fake);
        m_chat->picBtn()->click();
        QTRY_VERIFY(toastTexts(m_window.get()).contains(QStringLiteral("所选文件不是图片，未发送")));
        // The file is refused before a message is even created.
        QCOMPARE(callCount(*m_im, QStringLiteral("createImageMessage")), 0);
        QCOMPARE(callCount(*m_im, QStringLiteral("sendMessage")), 0);

        // A picture the service takes as it is: the chosen file itself goes to the group (nothing
        // is written, the student's file stays), and the list is reloaded from the group's history.
        const int loads = callCount(*m_im, QStringLiteral("loadGroupHistory"));
        answerNextFileDialog(picture);
        m_chat->picBtn()->click();
        // The fake records the target with the call, so this also checks the group.
        QTRY_COMPARE(callCount(*m_im, QStringLiteral("sendMessage:g1")), 1);
        const FakeImClient::Sent sent = m_im->sent().last();
        QCOMPARE(sent.groupId, kGroup);
        QCOMPARE(sent.message.elementType, ImElementType::Image);
        QCOMPARE(sent.message.images.first().width, 40);
        // The path is that of the chosen file itself, which shows that no copy was made for
        // sending.
        QCOMPARE(sent.message.localImagePath, QFileInfo(picture).absoluteFilePath());
        // More loads than before the click: the send was followed by a fresh load of the history.
        QTRY_VERIFY(callCount(*m_im, QStringLiteral("loadGroupHistory")) > loads);
        QTRY_COMPARE(texts(*m_chat), QStringList{QStringLiteral("<picture>")});
        QVERIFY(QFileInfo::exists(picture));
        QVERIFY(cache.entryList(QDir::Files).isEmpty());

        // A failed send removes the file too and says why.
        m_im->failNext(FakeImClient::Operation::SendMessage, ImCode::UploadFailed);
        answerNextFileDialog(picture);
        m_chat->picBtn()->click();
        // The notice tells that the failure has been handled, so the folder is looked at after it.
        QTRY_VERIFY(
            toastTexts(m_window.get()).contains(ImErrorTable::textFor(ImCode::UploadFailed, QString())));
        QTRY_VERIFY(cache.entryList(QDir::Files).isEmpty());
    }

    // Photos as cameras make them: what the service takes goes as it is; a larger one is scaled
    // down and sent as JPEG; one that no decoder takes is "too large", not "no picture".
    void photos_data() {
        QTest::addColumn<QString>("kind");
        // The size the sent message has to state, which is not always that of the file.
        QTest::addColumn<QSize>("sentSize");
        QTest::addColumn<bool>("asChosen");
        QTest::newRow("12-megapixel JPEG") << "jpeg12" << QSize(4000, 3000) << true;
        // Under the limit in pixels but over it in bytes: the size stays 4000 x 3000 and the file
        // is written anew as JPEG.
        QTest::newRow("12-megapixel PNG over 10 MB") << "png12" << QSize(4000, 3000) << false;
        // The source is 8000 x 6000. Brought to a width of 4096 it is 6000 x 4096 / 8000 = 3072
        // high.
        QTest::newRow("48-megapixel JPEG over 10 MB") << "jpeg48" << QSize(4096, 3072) << false;
    }

    void photos() {
        QFETCH(QString, kind);
        QFETCH(QSize, sentSize);
        QFETCH(bool, asChosen);
        makeChat();
        QTemporaryDir dir;
        const QString photo =
            dir.filePath(kind == "png12" ? QStringLiteral("photo.png") : QStringLiteral("photo.jpg"));
        if (kind == "jpeg12") {
            QVERIFY(PhotoFiles::writeJpeg(photo, QSize(4000, 3000)));
            QVERIFY(QFileInfo(photo).size() > 2 * 1024 * 1024); // as large as a camera's
        } else if (kind == "png12") {
            QVERIFY(PhotoFiles::writePng(photo, QSize(4000, 3000)));
        } else {
            QVERIFY(PhotoFiles::writeJpeg(photo, QSize(8000, 6000), 95));
        }
        if (!asChosen) {
            // Checks the test's own file: at 10 MB or less it could be sent as chosen, and the
            // scaling would not be tested.
            QVERIFY(QFileInfo(photo).size() > 10 * 1024 * 1024);
        }
        const QDir cache(JK_ChatPictureFile::folder());
        answerNextFileDialog(photo);
        m_chat->picBtn()->click();
        // The long wait leaves time to decode, scale and encode the picture before the send.
        QTRY_COMPARE_WITH_TIMEOUT(callCount(*m_im, QStringLiteral("sendMessage:g1")), 1, 30000);
        const ImMessage sent = m_im->sent().last().message;
        QCOMPARE(QSize(sent.images.first().width, sent.images.first().height), sentSize);
        // Scaling down is not announced: any notice here would mean that something failed.
        QVERIFY(toastTexts(m_window.get()).isEmpty());
        if (asChosen) {
            QCOMPARE(sent.localImagePath, QFileInfo(photo).absoluteFilePath());
        } else {
            // The scaled copy is written to the chat's own folder, not beside the student's photo.
            QCOMPARE(QFileInfo(sent.localImagePath).absolutePath(),
                     QFileInfo(cache.path()).absoluteFilePath());
            // Read directly after the wait, without another turn of the event loop: the copy is
            // removed once the send is answered, as the check below expects.
            QImageReader reader(sent.localImagePath);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), sentSize);
            QVERIFY(sent.images.first().size <= 10 * 1024 * 1024);
            QTRY_VERIFY(!QFileInfo::exists(sent.localImagePath)); // gone after the send
        }
        // Whichever way it was sent, the student's own file must remain.
        QVERIFY(QFileInfo::exists(photo));
    }

    void aPictureNoDecoderTakesIsTooLarge() {
        makeChat();
        QTemporaryDir dir;
        const QString huge = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(PhotoFiles::writeHugePng(huge, 30000));
        answerNextFileDialog(huge);
        m_chat->picBtn()->click();
        // Waits for the right notice first; the absence of the other one means something only once
        // the file has been judged.
        QTRY_VERIFY(
            toastTexts(m_window.get()).contains(ImErrorTable::textFor(ImCode::FileTooLarge, QString())));
        QVERIFY(!toastTexts(m_window.get()).contains(QStringLiteral("所选文件不是图片，未发送")));
        QCOMPARE(callCount(*m_im, QStringLiteral("sendMessage")), 0);
    }

    // A chat that goes while its picture is being made ready sends nothing and leaves no file.
    void aPictureReadyAfterTheChatWentIsDropped() {
        makeChat();
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("photo.png"));
        // Big enough to need work in the background, so the chat can go while it runs.
        QVERIFY(PhotoFiles::writePng(photo, QSize(4000, 3000)));
        answerNextFileDialog(photo);
        m_chat->picBtn()->click();
        // Straight after the click, before the event loop can deliver a result to the chat.
        m_chat.reset();
        m_window.reset();
        // The order matters: first the background work has to end, then the results it posted have
        // to be delivered. Before both have happened, the checks below would pass even if a late
        // result could still send.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(callCount(*m_im, QStringLiteral("createImageMessage")), 0);
        QCOMPARE(callCount(*m_im, QStringLiteral("sendMessage")), 0);
        QVERIFY(QDir(JK_ChatPictureFile::folder()).entryList(QDir::Files).isEmpty());
    }

    void pictureFilesHaveNamesOfTheirOwn() {
        QImage image(4, 4, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before it is saved.
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            // The same bytes and the same ending each time, so the names cannot come from the
            // content alone.
            paths << JK_ChatPictureFile::write(png, QStringLiteral("png"));
        }
        // A set drops duplicates: five entries mean five different paths.
        QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), 5);
        for (const QString& path : paths) {
            // Reads the file back, which shows that the bytes arrived whole.
            QVERIFY(QImage(path).size() == QSize(4, 4));
            JK_ChatPictureFile::remove(path);
            QVERIFY(!QFileInfo::exists(path));
        }
        // Only files of its own folder are removed.
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("keep.png"));
        QVERIFY(image.save(other));
        // The path lies outside the chat's folder, so the call has to leave the file alone. This
        // is what protects a student's own picture when it was sent without a copy.
        JK_ChatPictureFile::remove(other);
        QVERIFY(QFileInfo::exists(other));
    }

    void withoutAGroupNothingIsSentOrLoaded() {
        // No conversation at all, as when joining the group has failed.
        makeChat(nullptr);
        QTest::qWait(20);
        QCOMPARE(callCount(*m_im, QStringLiteral("loadGroupHistory")), 0);
        // The send button takes on a second role: without a group it asks to join again.
        QCOMPARE(m_chat->sendMessageBtn()->text(), QStringLiteral("重新加入"));
        QCOMPARE(m_chat->sendMessageBtn()->toolTip(), QStringLiteral("未加入聊天室"));
        QVERIFY(!m_chat->picBtn()->isEnabled());
        m_chat->msgTextFeild()->setText(QStringLiteral("等一等"));
        m_chat->sendMessageBtn()->click(); // no retry handler: it says why
        QTRY_VERIFY(toastTexts(m_window.get()).contains(QStringLiteral("未加入聊天室")));
        int retries = 0;
        m_chat->setRetryJoinBlock([&retries] { ++retries; });
        m_chat->sendMessageBtn()->click();
        // With a handler set, a click calls it once and leaves the rest to it.
        QCOMPARE(retries, 1);
        QCOMPARE(callCount(*m_im, QStringLiteral("sendGroupText")), 0);
        // Neither click took the text, so it can still be sent once there is a group.
        QCOMPARE(m_chat->msgTextFeild()->text(), QStringLiteral("等一等"));
        // A group given later: the button sends again.
        m_chat->setConversation(conversationOf(kGroup));
        // Checked at once: the button and the picture button change within setConversation.
        QCOMPARE(m_chat->sendMessageBtn()->text(), QStringLiteral("发送"));
        QVERIFY(m_chat->picBtn()->isEnabled());
    }
};

QTEST_MAIN(TestChatView)
#include "tst_chat_view.moc"
