// Unread counts, read marks and deletions kept per account; the Chinese texts of the codes.
#include "cloud/im/ImCode.h"
#include "cloud/im/ImConversationStore.h"
#include "cloud/im/ImErrorTable.h"

#include <QTest>

// Each store test builds its own ImConversationStore and names an account before anything else, so
// no slot depends on what another left behind. The last two tests need no store: they ask the
// static functions of ImErrorTable.
class StoreTest : public QObject {
    Q_OBJECT

private:
    // No server id is set, so several messages of one peer differ only in what the store writes
    // into them when it records them. The deletion tests rely on that.
    static ImMessage peerMessage(const QString& peer, bool self = false) {
        ImMessage message;
        message.elementType = ImElementType::Custom;
        message.peerId = peer;
        message.isSelf = self;
        return message;
    }

    static ImMessage groupMessage(const QString& group, const QString& serverId) {
        ImMessage message;
        message.elementType = ImElementType::Text;
        message.groupId = group;
        message.serverId = serverId;
        return message;
    }

private Q_SLOTS:
    void unreadCountsAndReadMarks() {
        ImConversationStore store;
        store.setAccount(QStringLiteral("student1"));
        // Asking for a conversation must not make it: an unknown id gives an empty optional until
        // ensureConversation is called.
        QVERIFY(!store.conversation(ImConversationType::Group, QStringLiteral("chat")).has_value());
        store.ensureConversation(ImConversationType::Group, QStringLiteral("chat"));
        QCOMPARE(store.conversation(ImConversationType::Group, QStringLiteral("chat"))->unreadCount, 0);

        // The server ids are "0", "1" and "2". They differ, so none of the three can pass for a
        // repeat of another, and the count below has to be 3.
        for (int i = 0; i < 3; ++i) {
            ImMessage message = groupMessage(QStringLiteral("chat"), QString::number(i));
            store.recordIncoming(message);
            // recordIncoming writes the id it gives out into its argument, which is why the
            // message is a named variable and not const. Zero means that no id was given.
            QVERIFY(message.localId != 0);
        }
        ImMessage command = peerMessage(QStringLiteral("teacher1"));
        store.recordIncoming(command);
        ImMessage own = peerMessage(QStringLiteral("teacher1"), true);
        store.recordIncoming(own);

        QCOMPARE(store.conversation(ImConversationType::Group, QStringLiteral("chat"))->unreadCount, 3);
        // A copy, not a reference: the optional returned here is gone at the end of the statement.
        const ImConversation peer = *store.conversation(ImConversationType::Peer, QStringLiteral("teacher1"));
        QCOMPARE(peer.unreadCount, 1); // the own message counts nothing
        QCOMPARE(peer.type, ImConversationType::Peer);
        // The same id as a group and as a peer: two conversations.
        QVERIFY(!store.conversation(ImConversationType::Group, QStringLiteral("teacher1")).has_value());

        store.markRead(ImConversationType::Group, QStringLiteral("chat"));
        QCOMPARE(store.conversation(ImConversationType::Group, QStringLiteral("chat"))->unreadCount, 0);
        store.markRead(ImConversationType::Peer,
                       QStringLiteral("new-peer")); // a read mark makes the conversation
        QCOMPARE(store.conversation(ImConversationType::Peer, QStringLiteral("new-peer"))->unreadCount, 0);
    }

    // The account goes from "a" to "b" and back. Under "b" the message of "a" can be neither seen
    // nor removed, and returning to "a" finds the unread count of 1 as it was.
    void accountsKeepTheirOwn() {
        ImConversationStore store;
        store.setAccount(QStringLiteral("a"));
        ImMessage message = peerMessage(QStringLiteral("teacher1"));
        store.recordIncoming(message);
        store.setAccount(QStringLiteral("b"));
        QVERIFY(!store.conversation(ImConversationType::Peer, QStringLiteral("teacher1")).has_value());
        // The message carries the local id it got under "a". This call must return 0 and also
        // leave the copy of "a" in place, or the last check would not get its 1.
        QCOMPARE(store.remove({message}), 0);
        store.setAccount(QStringLiteral("a"));
        QCOMPARE(store.conversation(ImConversationType::Peer, QStringLiteral("teacher1"))->unreadCount, 1);
        QCOMPARE(store.remove({message}), 1);
    }

    // remove() returns how many of the given messages it really took out, so a repeated or unknown
    // message lowers the result instead of counting as an error.
    void deletions() {
        ImConversationStore store;
        store.setAccount(QStringLiteral("student1"));
        QList<ImMessage> commands;
        for (int i = 0; i < 29; ++i) {
            ImMessage message = peerMessage(QStringLiteral("teacher1"));
            // Recording comes before appending: the list keeps a copy, and a copy made earlier
            // would lack the local id by which remove() finds the message.
            store.recordIncoming(message);
            commands.append(message);
        }
        ImMessage sent = peerMessage(QStringLiteral("teacher1"), true);
        store.recordOutgoing(sent);
        QVERIFY(sent.localId != 0);
        QCOMPARE(store.remove(commands), 29);
        QCOMPARE(store.remove(commands.mid(0, 1)), 0);                        // gone already
        QCOMPARE(store.remove({peerMessage(QStringLiteral("teacher1"))}), 0); // never handed out
        QCOMPARE(store.remove({sent}), 1);

        // A message from the history has a server id, and removing it must leave a mark under that
        // id: isDeleted turns from false to true.
        ImMessage archived = groupMessage(QStringLiteral("chat"), QStringLiteral("archive-7"));
        store.recordHistory(archived);
        QVERIFY(!store.isDeleted(QStringLiteral("archive-7")));
        QCOMPARE(store.remove({archived}), 1);
        QVERIFY(store.isDeleted(QStringLiteral("archive-7")));
        // The 30 peer messages removed above had no server id. If their empty id had been marked
        // as deleted, every message without one would now count as deleted.
        QVERIFY(!store.isDeleted(QString()));
    }

    // One message and then kMaxMessagesPerConversation more make one too many, so exactly the
    // first has to go. Its local id is still in `first`, yet remove() finds nothing under it.
    void keepsABoundedNumber() {
        ImConversationStore store;
        store.setAccount(QStringLiteral("student1"));
        ImMessage first = peerMessage(QStringLiteral("teacher1"));
        store.recordIncoming(first);
        for (int i = 0; i < ImConversationStore::kMaxMessagesPerConversation; ++i) {
            ImMessage message = peerMessage(QStringLiteral("teacher1"));
            store.recordIncoming(message);
        }
        QCOMPARE(store.remove({first}), 0); // the oldest made room
    }

    void errorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("not logged in")
            << int(ImCode::NotLoggedIn) << QStringLiteral("尚未登录消息服务，请先登录");
        QTest::newRow("already a member")
            << int(ImCode::AlreadyGroupMember) << QStringLiteral("已经是群组成员");
        QTest::newRow("disconnected")
            << int(ImCode::Disconnected) << QStringLiteral("网络连接已断开，消息未发送");
        // This code is not in the table, so the text comes from the description passed along with
        // it.
        QTest::newRow("unknown code: the description") << 424242 << QStringLiteral("server said no");
    }

    void errorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        // Every row passes the same description. For the known codes this shows that the table's
        // own text wins over what the server said.
        QCOMPARE(ImErrorTable::textFor(code, QStringLiteral("server said no")), text);
    }

    // Every failure code the layer produces has a Chinese text.
    void everyCodeHasAText() {
        // Written out by hand with 23 different codes. Equal sizes and contains() for each entry
        // together mean that the table holds these codes and no others, so a new code has to be
        // added both here and there. A code listed twice would spoil that reasoning.
        const QList<int> produced{
            ImCode::ConnectFailed,    ImCode::Timeout,        ImCode::NotInitialised,
            ImCode::NotLoggedIn,      ImCode::Disconnected,   ImCode::AccountBusy,
            ImCode::InvalidParameter, ImCode::InvalidPayload, ImCode::InvalidImage,
            ImCode::MessageTooLong,   ImCode::UploadFailed,   ImCode::FileTooLarge,
            ImCode::MessageNotFound,  ImCode::Cancelled,      ImCode::AuthFailed,
            ImCode::KickedOffline,    ImCode::ServerError,    ImCode::PermissionDenied,
            ImCode::NotGroupMember,   ImCode::GroupNotFound,  ImCode::AlreadyGroupMember,
            ImCode::NicknameConflict, ImCode::PeerUnavailable};
        QCOMPARE(ImErrorTable::codes().size(), produced.size());
        for (const int code : produced) {
            QVERIFY2(ImErrorTable::contains(code), qPrintable(QString::number(code)));
            // With an empty description the fallback has nothing to offer, so a text found here
            // can only be the table's.
            const QString text = ImErrorTable::textFor(code, QString());
            QVERIFY(!text.isEmpty());
            // One character between U+4E00 and U+9FFF, the main block of Chinese characters, is
            // enough. Latin letters and digits may stand beside it.
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"))),
                     qPrintable(text));
        }
        QVERIFY(!ImErrorTable::contains(ImCode::Ok));
    }
};

QTEST_GUILESS_MAIN(StoreTest)
#include "tst_im_store.moc"
