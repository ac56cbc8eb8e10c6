// The message cells: bubbles, emoji pictures in the text, picture messages, badges and avatars.
#include "ChatTestSupport.h"
#include "chat/JK_EmojiLabel.h"
#include "chat/JK_EmojiList.h"
#include "chat/JK_EmojiText.h"
#include "chat/JK_MyMessageCell.h"
#include "chat/JK_ReceiverMessageCell.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "platform/UserDefaults.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {
// Builds a text message as the list would hand it to a cell. The default sender, 100231, differs
// from the teacher t1001 stored in initTestCase, so it stands for a classmate. The cell width of
// 350 matches the width the tests resize their cells to; a test that needs a particular bubble
// width sets it on the returned model before calling setMessage.
JK_MessageModelPtr textModel(const QString& text, const QString& sender = QStringLiteral("100231")) {
    auto model = std::make_shared<JK_MessageModel>();
    model->elementType = JK_MessageModel::kText;
    model->text = text;
    model->sender = sender;
    model->name = sender;
    model->cellWidth = 350;
    model->bubbleWidth = 999; // what the list measured; the emoji pass measures again
    model->bubbleHeight = 16;
    model->timestamp = QDateTime::currentDateTime();
    return model;
}

// Compares pixels rather than pixmap handles. A null first pixmap counts as different, so two
// missing pictures do not pass for a match. Both sides are brought to one format first, because
// QImage's comparison would otherwise also depend on how each picture is stored.
bool sameImage(const QPixmap& a, const QPixmap& b) {
    return !a.isNull() && a.toImage().convertToFormat(QImage::Format_ARGB32) ==
                              b.toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// Each test hands a hand-built model to a cell through setMessage and reads the result from the
// cell's child widgets, with no chat view or messaging client involved. The tests share the stored
// "ownerAccount", which decides who counts as the teacher; a test that changes it has to put t1001
// back.
class TestChatCells : public QObject {
    Q_OBJECT

private:
    // A member, so it is constructed with the test object and is in place before initTestCase
    // stores the first value.
    ChatSettings m_settings;

private Q_SLOTS:
    void initTestCase() {
        // The rows of emojiPass rely on these two tokens having a picture and the third having
        // none. If the emoji list changes, the run stops here with a clear cause instead of
        // failing row by row.
        QVERIFY(JK_EmojiList::shared().hasPicture(QStringLiteral("[微笑]")));
        QVERIFY(JK_EmojiList::shared().hasPicture(QStringLiteral("[大笑]")));
        QVERIFY(!JK_EmojiList::shared().hasPicture(QStringLiteral("[不存在]")));
        UserDefaults::setValue(QStringLiteral("ownerAccount"), QStringLiteral("t1001"));
        UserDefaults::setValue(QStringLiteral("teacherHeadPic"), QString());
    }

    // Each row gives the message text, the text left once the drawn tokens are taken out, and the
    // tokens drawn as pictures in reading order.
    void emojiPass_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("two characters and a token") << "你好[微笑]"
                                                    << "你好" << QStringList{"[微笑]"};
        // Neighbouring tokens must not merge into one, and their order is kept. Only the "!"
        // remains as text.
        QTest::newRow("two tokens side by side") << "[大笑][微笑]!"
                                                 << "!" << QStringList{"[大笑]", "[微笑]"};
        // Repeats count each time, so the same token is listed twice. The text left over is empty
        // although the label still has content to draw.
        QTest::newRow("the same token twice") << "[微笑][微笑]"
                                              << "" << QStringList{"[微笑]", "[微笑]"};
        // Both brackets occur, but in the wrong order, so there is no token. The text still goes
        // through the second measurement, which is why its bubble does not keep the model's 999.
        QTest::newRow("closing bracket first") << "a]b[c"
                                               << "a]b[c" << QStringList{};
        // A space between the brackets keeps this from being a token, although without it the text
        // would be one that has a picture.
        QTest::newRow("words with a space") << "[微 笑]"
                                            << "[微 笑]" << QStringList{};
        // A token without a picture must not stop the pass: it stays as typed, and the later one
        // is still replaced.
        QTest::newRow("token of no picture stays text") << "看[不存在]和[微笑]"
                                                        << "看[不存在]和" << QStringList{"[微笑]"};
        // What stands between the brackets is not resolved like a path, so ending in the name of a
        // real emoji does not help it.
        QTest::newRow("path-like token") << "[/../微笑]"
                                         << "[/../微笑]" << QStringList{};
    }

    void emojiPass() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QStringList, pictures);
        JK_ReceiverMessageCell cell;
        cell.resize(350, 120);
        cell.setMessage(textModel(text));
        QCOMPARE(cell.contentLabel()->shownText(), shown);
        QCOMPARE(cell.contentLabel()->pictureTokens(), pictures);
        // Every text with both brackets is measured again, with its pictures.
        const QSizeF measured = cell.contentLabel()->contentSize();
        // The bubble is the measured content plus 15 pixels. The model's 999 would fail here, so
        // this also proves that the cell replaced the list's figure.
        QCOMPARE(cell.bubbleWidthConstant(), measured.width() + 15);
        // The constant keeps its fraction while the widget has whole pixels: content 60.4 wide
        // gives a constant of 75.4 and a bubble of 75.
        QCOMPARE(cell.bubbleView()->width(), qRound(measured.width() + 15));
    }

    void emojiPictureStandsAboveTheBaseline() {
        // Only the picture is drawn (the text is transparent): its lowest row is 5 pixels above
        // the baseline of the line, and it is 17 pixels wide.
        const auto doc =
            JK_EmojiText::document(QStringLiteral("你好[微笑]"), 230, true, JK_EmojiList::shared());
        // The canvas starts fully transparent, so any pixel with alpha after drawing belongs to
        // the picture.
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QAbstractTextDocumentLayout::PaintContext context;
            context.palette.setColor(QPalette::Text, Qt::transparent);
            doc->documentLayout()->draw(&p, context);
        }
        // The bounding box of the drawn pixels; -1 means none found yet. Rows are visited from top
        // to bottom, so the first hit fixes top and the latest one is bottom, while left and right
        // need a comparison on each hit.
        int top = -1, bottom = -1, left = -1, right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Counts only pixels more than half opaque, so that faint smoothed edges do not
                // widen the box.
                if (qAlpha(image.pixel(x, y)) > 128) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    left = left < 0 ? x : qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        // Tells "nothing was drawn" apart from "drawn in the wrong place" before the box is used.
        QVERIFY(top >= 0);
        const QTextLine line = doc->begin().layout()->lineAt(0);
        const qreal baseline = line.y() + line.ascent();
        // Allows three rows for the picture's lower edge. With the baseline at 20, a bottom of 13,
        // 14 or 15 passes and 16 is too low.
        QVERIFY2(bottom < baseline - 4 && bottom >= baseline - 7,
                 qPrintable(QStringLiteral("picture bottom %1, baseline %2").arg(bottom).arg(baseline)));
        // The full picture is 17 wide, but its shape may leave faint or empty columns at the
        // sides, so up to three fewer are accepted.
        QVERIFY2(right - left + 1 >= 14 && right - left + 1 <= 17,
                 qPrintable(QString::number(right - left + 1)));
        QVERIFY(left > 0); // after the two characters
    }

    // One cell shows several messages in turn, so setMessage has to undo whatever the previous one
    // left: pictures, text, measured width and the picture button.
    void reusedCellShowsOnlyTheNewMessage() {
        JK_MyMessageCell cell;
        cell.resize(350, 120);
        cell.setMessage(textModel(QStringLiteral("[微笑][微笑]")));
        QCOMPARE(cell.contentLabel()->pictureTokens().size(), 2);
        auto plain = textModel(QStringLiteral("plain words"));
        // Without brackets there is no second measurement, so the cell must take the model's width
        // as it is, neither remeasured nor widened by 15.
        plain->bubbleWidth = 80;
        cell.setMessage(plain);
        QVERIFY(cell.contentLabel()->pictureTokens().isEmpty());
        QCOMPARE(cell.contentLabel()->shownText(), QStringLiteral("plain words"));
        QCOMPARE(cell.bubbleWidthConstant(), 80.0);
        // The cell is never shown here, so isVisible() would be false for every child. isHidden()
        // tells whether the child itself was hidden.
        QVERIFY(cell.messageClickBtn()->isHidden());
        QVERIFY(!cell.contentLabel()->isHidden());
    }

    void pictureMessageOpensItsPicture() {
        JK_ReceiverMessageCell cell;
        cell.resize(350, 235);
        QString opened;
        int calls = 0;
        auto picture = std::make_shared<JK_MessageModel>();
        picture->elementType = JK_MessageModel::kPicture;
        // The test never waits for this address to answer. All it checks follows from the model,
        // not from a loaded picture.
        picture->imageUrl = QStringLiteral("http://127.0.0.1:9/p.png");
        picture->bubbleWidth = 150;
        picture->bubbleHeight = 75;
        picture->sender = QStringLiteral("100231");
        cell.setMessage(picture);
        QVERIFY(!cell.messageClickBtn()->isHidden());
        QVERIFY(!cell.messageImageV()->isHidden());
        // A picture bubble takes the model's size exactly, without the 15 pixels added around
        // measured text.
        QCOMPARE(cell.bubbleView()->size(), QSize(150, 75));
        // The button covers the whole bubble, in the bubble's own coordinates, so a click anywhere
        // on the picture opens it.
        QCOMPARE(cell.messageClickBtn()->geometry(), QRect(0, 0, 150, 75));
        cell.messageClickBtn()->click(); // no callback: nothing
        cell.setImageClickAction([&](const QString& url) {
            opened = url;
            ++calls;
        });
        cell.messageClickBtn()->click();
        // Exactly one call also shows that the click made before the handler was set has not been
        // kept for later.
        QCOMPARE(calls, 1);
        QCOMPARE(opened, picture->imageUrl);
        // With a small copy of its own the bubble shows the copy and opens the picture itself.
        picture->imageUrl = QStringLiteral("http://127.0.0.1:9/p-small.jpg");
        picture->largeImageUrl = QStringLiteral("http://127.0.0.1:9/p.png");
        // The same model object is handed over again after being changed in place, so the cell
        // must read it afresh even though the pointer is equal.
        cell.setMessage(picture);
        QCOMPARE(cell.messageImageV()->imageUrl(), picture->imageUrl);
        cell.messageClickBtn()->click();
        // The handler was set once and still answers after a new setMessage: it belongs to the
        // cell, not to the message.
        QCOMPARE(calls, 2);
        QCOMPARE(opened, picture->largeImageUrl);
        // A text in the same cell hides the button again.
        cell.setMessage(textModel(QStringLiteral("文字")));
        QVERIFY(cell.messageClickBtn()->isHidden());
        QVERIFY(cell.messageImageV()->isHidden());
    }

    // The colour is that of the badge's text and the background the one behind it; the avatar is
    // the name under which the expected image is looked up.
    void badgeAndAvatar_data() {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("badge"); // empty: hidden
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("avatar");
        QTest::newRow("auditor") << "t1001"
                                 << "audit_12"
                                 << "旁听生"
                                 << "#379af3"
                                 << "#def3ff"
                                 << "Student_Default";
        QTest::newRow("patrolling teacher") << "t1001"
                                            << "patrol_3"
                                            << "巡课老师"
                                            << "#df6a02"
                                            << "#f1e6d3"
                                            << "Student_Default";
        QTest::newRow("classmate") << "t1001"
                                   << "100231"
                                   << "正式生"
                                   << "#4dc975"
                                   << "#d8f4e1"
                                   << "Student_Default";
        // The sender equals the stored owner, so there is no badge, and the avatar is the
        // teacher's instead of the student's.
        QTest::newRow("teacher") << "t1001"
                                 << "t1001"
                                 << ""
                                 << ""
                                 << ""
                                 << "老师默认头像";
        // Guards against matching by prefix: t10011 starts with t1001 but is another person, so it
        // gets the classmate's badge and avatar.
        QTest::newRow("id that only begins like the teacher's") << "t1001"
                                                                << "t10011"
                                                                << "正式生"
                                                                << "#4dc975"
                                                                << "#d8f4e1"
                                                                << "Student_Default";
        // Ids are compared as text: the same number written otherwise is somebody else.
        QTest::newRow("same number, other text") << "00123"
                                                 << "123"
                                                 << "正式生"
                                                 << "#4dc975"
                                                 << "#d8f4e1"
                                                 << "Student_Default";
        QTest::newRow("no teacher stored") << ""
                                           << "abc"
                                           << "正式生"
                                           << "#4dc975"
                                           << "#d8f4e1"
                                           << "Student_Default";
    }

    void badgeAndAvatar() {
        QFETCH(QString, owner);
        QFETCH(QString, sender);
        QFETCH(QString, badge);
        QFETCH(QString, color);
        QFETCH(QString, background);
        QFETCH(QString, avatar);
        // Set before the message is handed over, since the badge and avatar depend on who the
        // owner is.
        UserDefaults::setValue(QStringLiteral("ownerAccount"), owner);
        JK_ReceiverMessageCell cell;
        cell.resize(350, 120);
        // isVisible() is true only when the parents are shown too, so without this the badge check
        // would fail in every row that expects one.
        cell.show();
        cell.setMessage(textModel(QStringLiteral("hi"), sender));
        QCOMPARE(cell.roleLabel()->isVisible(), !badge.isEmpty());
        if (!badge.isEmpty()) {
            QCOMPARE(cell.roleLabel()->text(), badge);
            // name() writes a colour as lower-case "#rrggbb", so the colours in the rows must be
            // spelled that way.
            QCOMPARE(cell.roleLabel()->palette().color(QPalette::WindowText).name(), color);
            QCOMPARE(cell.roleLabel()->palette().color(QPalette::Window).name(), background);
            QVERIFY(cell.roleLabel()->x() > cell.timeLabel()->geometry().right());
        }
        QVERIFY(sameImage(cell.headerImageV()->pixmap(), NSImage::imageNamed(avatar)));
        UserDefaults::setValue(QStringLiteral("ownerAccount"), QStringLiteral("t1001"));
    }

    void sendTime() {
        JK_MyMessageCell cell;
        auto model = textModel(QStringLiteral("早"));
        // The model holds UTC while the cell shows local time, so the cell has to convert back.
        // The 42 seconds show that the time is cut to the minute, not rounded: 08:07, not 08:08.
        model->timestamp = QDateTime(QDate(2024, 3, 5), QTime(8, 7, 42), Qt::LocalTime).toUTC();
        cell.setMessage(model);
        QCOMPARE(cell.timeLabel()->text(), QStringLiteral("2024/03/05 08:07"));
    }

    void ownCellSitsOnTheRight() {
        JK_MyMessageCell own;
        own.resize(350, 120);
        auto model = textModel(QStringLiteral("我的"));
        model->bubbleWidth = 60;
        own.setMessage(model);
        QVERIFY(own.headerImageV()->geometry().right() > 300);
        // QRect::right() is the last pixel inside, hence the + 1, and 8 is the gap. A bubble 60
        // wide at x 200 ends at 259, which puts the avatar at 268.
        QCOMPARE(own.bubbleView()->geometry().right() + 1 + 8, own.headerImageV()->x());
        JK_ReceiverMessageCell other;
        other.resize(350, 120);
        // The same model, sender included, now lands on the left: the side comes from the kind of
        // cell, not from the message.
        other.setMessage(model);
        QVERIFY(other.headerImageV()->x() < 20);
        QVERIFY(other.bubbleView()->x() > other.headerImageV()->geometry().right());
    }
};

// The cells are widgets and need the application object this creates. The .moc include has to
// follow, because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestChatCells)
#include "tst_chat_cells.moc"
