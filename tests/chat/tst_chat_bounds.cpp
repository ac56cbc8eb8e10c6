// The chat against hostile messages: absurd stated picture sizes, rows that would overflow the
// list's heights, texts full of emoji, and more messages than the list keeps. What one message
// costs stays bounded: clamped bubbles, pictures scaled once to what is shown, measurements kept
// per width, a bounded number of emoji pictures, at most 500 rows.
#include "ChatTestSupport.h"
#include "chat/JK_ChatTableView.h"
#include "chat/JK_ChatViewController.h"
#include "chat/JK_EmojiLabel.h"
#include "chat/JK_EmojiList.h"
#include "chat/JK_EmojiText.h"
#include "chat/JK_MessageCell.h"
#include "chat/JK_MessageSizer.h"
#include "core/RoundImageView.h"
#include "fakes/FakeImClient.h"

#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {
const QString kGroup = QStringLiteral("g1");

// 1,500 "[微笑]" tokens: 12 KB, as long as a message text may be.
QString smiles(int count = 1500) {
    return QStringLiteral("[微笑]").repeated(count);
}
} // namespace

class TestChatBounds : public QObject {
    Q_OBJECT

private:
    ChatSettings m_settings;
    std::unique_ptr<FakeImClient> m_im;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<JK_ChatViewController> m_chat;

    void makeChat() {
        m_window = std::make_unique<QWidget>();
        m_chat = std::make_unique<JK_ChatViewController>();
        QVERIFY(showChat(*m_window, *m_chat, kGroup));
    }

    JK_MessageCell* lastCell() const {
        JK_ChatTableView* table = m_chat->tableView();
        return qobject_cast<JK_MessageCell*>(table->viewAtRow(table->rowCount() - 1));
    }

private Q_SLOTS:
    void init() {
        m_im = std::make_unique<FakeImClient>();
        QVERIFY(startFakeSession(*m_im, QStringLiteral("100232"), {kGroup}));
    }

    void cleanup() {
        m_chat.reset();
        m_window.reset();
        ImClient::setSharedInstance(nullptr);
        m_im.reset();
    }

    void pictureBubblesAreClamped_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("bubbleHeight");
        QTest::newRow("ordinary") << 300 << 150 << 75.0;
        QTest::newRow("tall but fair") << 200 << 400 << 300.0;
        QTest::newRow("150 x 20000") << 150 << 20000 << JK_MessageSizer::kMaxPictureHeight;
        QTest::newRow("1 x 65535") << 1 << 65535 << JK_MessageSizer::kMaxPictureHeight;
        QTest::newRow("65535 x 1") << 65535 << 1 << JK_MessageSizer::kMinPictureHeight;
        QTest::newRow("20000 x 150") << 20000 << 150 << JK_MessageSizer::kMinPictureHeight;
        QTest::newRow("65535 x 65535") << 65535 << 65535 << 150.0;
        QTest::newRow("no size") << 0 << 0 << 150.0;
    }

    // The bubble stays within bounds, and its picture is scaled once, to the bubble.
    void pictureBubblesAreClamped() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, bubbleHeight);
        PictureServer pictures;
        QVERIFY(pictures.listen());
        makeChat();
        m_im->receive(FakeImClient::groupImageMessage(
            kGroup, QStringLiteral("t1001"), pictures.pictureUrl(Qt::red, QSize(30, 4000)), width, height));
        const JK_MessageModelPtr model = m_chat->historyMessageArray().first();
        QCOMPARE(model->bubbleWidth, 150.0);
        QCOMPARE(model->bubbleHeight, bubbleHeight);
        QCOMPARE(model->cellHeight(), bubbleHeight + 80);
        JK_MessageCell* cell = lastCell();
        QVERIFY(cell);
        RoundImageView* picture = cell->messageImageV();
        QCOMPARE(picture->size(), QSize(150, int(bubbleHeight)));
        QTRY_VERIFY(!picture->pixmap().isNull());
        picture->grab();
        const QSize shown = (QSizeF(picture->size()) * picture->devicePixelRatioF()).toSize();
        QCOMPARE(picture->shownPixmap().size(), shown);
        QCOMPARE(picture->shownPixmap().toImage().pixelColor(shown.width() / 2, shown.height() / 2),
                 QColor(Qt::red));
    }

    // A picture far larger than its view is scaled once per picture and size, never on each paint.
    void pictureScaledOncePerSize() {
        RoundImageView view;
        view.resize(150, 300);
        QPixmap tall(30, 6000);
        tall.fill(Qt::blue);
        view.setPixmap(tall);
        view.grab();
        const QPixmap first = view.shownPixmap();
        QCOMPARE(first.size(), (QSizeF(150, 300) * view.devicePixelRatioF()).toSize());
        view.grab();
        QCOMPARE(view.shownPixmap().cacheKey(), first.cacheKey());
        view.resize(150, 100);
        view.grab();
        QCOMPARE(view.shownPixmap().size(), (QSizeF(150, 100) * view.devicePixelRatioF()).toSize());
        QPixmap other(10, 10);
        other.fill(Qt::green);
        view.setPixmap(other);
        view.grab();
        QCOMPARE(view.shownPixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
    }

    // Rows stating 1 x 65535 used to add up past the range of the list's int heights.
    void rowHeightsNeverOverflow() {
        JK_ChatTableView table;
        table.resize(350, 500);
        const int rows = 230;
        table.numberOfRows = [] { return rows; };
        table.heightOfRow = [](int) { return 150.0 * 65535 + 80; };
        table.viewForRow = [](int) { return nullptr; };
        table.reloadData();
        QVERIFY(table.documentHeight() <= QWIDGETSIZE_MAX);
        QVERIFY(table.verticalScrollBar()->maximum() >= 0);
        int top = 0;
        for (int row = 0; row < rows; ++row) {
            const QRect r = table.rectOfRow(row);
            QVERIFY2(r.top() >= top && r.height() >= 0, qPrintable(QString::number(row)));
            top = r.top();
        }
        table.scrollToEndOfDocument();
        QCOMPARE(table.verticalScrollBar()->value(), table.verticalScrollBar()->maximum());

        // Through the chat the same rows are clamped bubbles.
        makeChat();
        for (int i = 0; i < rows; ++i) {
            m_im->receive(FakeImClient::groupImageMessage(
                kGroup, QStringLiteral("t1001"), QStringLiteral("http://127.0.0.1:9/p.png"), 1, 65535));
        }
        QCOMPARE(m_chat->tableView()->documentHeight(), rows * (JK_MessageSizer::kMaxPictureHeight + 80));
    }

    // A 12 KB text of emoji tokens draws a bounded number of them as pictures; the rest stays text.
    void emojiPicturesPerMessageAreBounded() {
        makeChat();
        m_im->receive(FakeImClient::groupTextMessage(kGroup, QStringLiteral("t1001"), smiles()));
        JK_MessageCell* cell = lastCell();
        QVERIFY(cell);
        const QStringList drawn = cell->contentLabel()->pictureTokens();
        QCOMPARE(drawn.size(), JK_EmojiText::kMaxPictures);
        QCOMPARE(drawn.first(), QStringLiteral("[微笑]"));
        QCOMPARE(cell->contentLabel()->shownText(), smiles(1500 - JK_EmojiText::kMaxPictures));
        // The model's measurement is that of the same bounded layout.
        const QSizeF laidOut = JK_EmojiText::measure(smiles(), 350 - 120, true, JK_EmojiList::shared());
        QCOMPARE(cell->message()->bubbleHeight, laidOut.height());
    }

    // Each text is laid out once per width: not again on a history load or a return to a width.
    void measurementsKeptPerWidth() {
        QList<ImMessage> newestFirst;
        for (int i = 0; i < 20; ++i) {
            ImMessage m = chatText(kGroup, QStringLiteral("t1001"), smiles(200) + QString::number(i), i);
            newestFirst << m;
        }
        m_im->setHistory(kGroup, newestFirst);
        makeChat();
        QTRY_COMPARE(m_chat->historyMessageArray().size(), 20);
        const int atFirstWidth = m_chat->sizer().layoutCount();
        QCOMPARE(atFirstWidth, 20);
        m_chat->setWidth(350);
        QCOMPARE(m_chat->sizer().layoutCount(), atFirstWidth);
        m_chat->setWidth(300);
        QCOMPARE(m_chat->sizer().layoutCount(), atFirstWidth + 20);
        m_chat->setWidth(350);
        QCOMPARE(m_chat->sizer().layoutCount(), atFirstWidth + 20);
        const double height = m_chat->historyMessageArray().first()->bubbleHeight;
        m_chat->loadMessage();
        QTRY_COMPARE(m_chat->historyMessageArray().size(), 20);
        QCOMPARE(m_chat->sizer().layoutCount(), atFirstWidth + 20);
        QCOMPARE(m_chat->historyMessageArray().first()->bubbleHeight, height);
    }

    // The list keeps the newest 500 messages, as the messaging store does.
    void listKeepsTheNewest500() {
        makeChat();
        const int sent = JK_ChatViewController::kMaxMessages + 20;
        for (int i = 1; i <= sent; ++i) {
            m_im->receive(
                FakeImClient::groupTextMessage(kGroup, QStringLiteral("t1001"), QString::number(i)));
        }
        const QList<JK_MessageModelPtr>& shown = m_chat->historyMessageArray();
        QCOMPARE(shown.size(), 500);
        QCOMPARE(shown.first()->text, QStringLiteral("21"));
        QCOMPARE(shown.last()->text, QString::number(sent));
        QCOMPARE(m_chat->tableView()->rowCount(), 500);
        QCOMPARE(qobject_cast<JK_MessageCell*>(m_chat->tableView()->viewAtRow(499))->message()->text,
                 QString::number(sent));
    }
};

QTEST_MAIN(TestChatBounds)
#include "tst_chat_bounds.moc"
