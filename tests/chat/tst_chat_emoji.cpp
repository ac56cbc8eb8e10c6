// The emoji list, its pictures and the picker.
#include "chat/JK_EmojiItem.h"
#include "chat/JK_EmojiList.h"
#include "chat/JK_EmojiText.h"
#include "chat/JK_PlistReader.h"
#include "chat/JK_SelectEmojiViewController.h"

#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// The tests climb from the plist reader through the emoji list and its tokens to the picker built
// on them, so a fault low down shows in its own test as well as in those above.
class TestChatEmoji : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers each kind of value the reader accepts, nested as in a real list. The line breaks and
    // indentation between elements must not turn into values, which the expected count of 2
    // checks.
    void plistValues() {
        const QVariant root = JK_PlistReader::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>face_name</key><string>[微笑]</string><key>n</key><integer>-3</integer>
        <key>r</key><real>1.5</real><key>on</key><true/><key>off</key><false/>
        <key>list</key><array><string>a</string><dict/></array></dict>
  <string>&lt;b&gt;</string>
</array></plist>)");
        QCOMPARE(root.typeId(), QMetaType::QVariantList);
        const QVariantList list = root.toList();
        QCOMPARE(list.size(), 2);
        const QVariantMap dict = list.at(0).toMap();
        QCOMPARE(dict.value("face_name").toString(), QStringLiteral("[微笑]"));
        QCOMPARE(dict.value("n").toLongLong(), -3);
        QCOMPARE(dict.value("r").toDouble(), 1.5);
        QCOMPARE(dict.value("on").toBool(), true);
        // A missing key would also read as false, so the type is checked to prove that the value
        // was really there.
        QCOMPARE(dict.value("off").typeId(), QMetaType::Bool);
        // The empty dictionary still counts as an element next to "a".
        QCOMPARE(dict.value("list").toList().size(), 2);
        QCOMPARE(list.at(1).toString(), QStringLiteral("<b>"));
    }

    // Every row must give an empty list, never the part read before the error.
    void unreadableListsAreEmpty_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not xml") << QByteArray("face_name = [微笑]");
        // Well-formed, but readArray hands out only a root that is an array.
        QTest::newRow("root is a dictionary") << QByteArray("<plist><dict/></plist>");
        QTest::newRow("unclosed") << QByteArray("<plist><array><dict><key>a</key><string>b</string>");
        // A dictionary is a run of key and value pairs; this row and the next break the pair from
        // either side.
        QTest::newRow("key without value")
            << QByteArray("<plist><array><dict><key>a</key></dict></array></plist>");
        QTest::newRow("value without key")
            << QByteArray("<plist><array><dict><string>b</string></dict></array></plist>");
        // Dates exist in the plist format, but this reader treats the element as unknown and
        // rejects the whole text.
        QTest::newRow("unknown element") << QByteArray("<plist><array><date>2024</date></array></plist>");
        QTest::newRow("bad integer") << QByteArray("<plist><array><integer>x</integer></array></plist>");
        QTest::newRow("two roots") << QByteArray("<plist><array/><array/></plist>");
        QByteArray deep = "<plist>";
        for (int i = 0; i < 100; ++i) {
            deep += "<array>";
        }
        QTest::newRow("nested too deeply") << deep;
    }

    void unreadableListsAreEmpty() {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("emoji.plist"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing writes out the buffered text before the reader opens the same path by itself.
        file.close();
        QVERIFY(JK_PlistReader::readArray(path).isEmpty());
        // A missing file gives the same empty result as an unreadable one, so callers need only
        // one check.
        QVERIFY(JK_PlistReader::readArray(dir.filePath(QStringLiteral("missing.plist"))).isEmpty());
    }

    void everyEmojiOfTheListIsATokenWithAPicture() {
        const JK_EmojiList& list = JK_EmojiList::shared();
        // A lower bound, so the list may grow, while an empty list cannot pass by leaving the loop
        // below with nothing to check.
        QVERIFY(list.count() >= 24);
        QSet<QString> tokens;
        for (const QVariant& entry : list.entries()) {
            const QString token = entry.toMap().value(QStringLiteral("face_name")).toString();
            const auto found = JK_EmojiText::tokens(token);
            // The token pass must find exactly one token and it must be the whole name. Otherwise
            // a chosen emoji would stay text in the message.
            QVERIFY2(found.size() == 1 && found.first().text == token, qPrintable(token));
            QVERIFY2(list.hasPicture(token), qPrintable(token));
            // Asks for a picture 17 wide with 5 empty rows below, at a pixel ratio of 2. That is
            // 17 x 22 in layout units but 34 x 44 real pixels, so the picture proper ends at row
            // 34.
            const QPixmap picture = list.imageNamed(token, 17, 5, 2);
            QCOMPARE(picture.deviceIndependentSize(), QSizeF(17, 22));
            // Drawn: some pixels of the top 17 rows are not transparent, none of the 5 below.
            const QImage image = picture.toImage();
            int opaqueTop = 0, opaqueBelow = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 0) {
                        (y < 34 ? opaqueTop : opaqueBelow)++;
                    }
                }
            }
            // At least 101 of the 34 x 34 = 1156 pixels must be marked, enough to rule out a stray
            // dot, and the space below must stay empty.
            QVERIFY2(opaqueTop > 100 && opaqueBelow == 0, qPrintable(token));
            tokens.insert(token);
        }
        // Equal only if no two entries share a name; a set drops duplicates.
        QCOMPARE(tokens.size(), list.count());
    }

    void tokensNameOnlyEntriesOfTheList() {
        // A list of the test's own: one entry with a shape that can be drawn, and one that is
        // listed but whose shape cannot.
        const JK_EmojiList list({QVariantMap{{"face_name", "[笑]"}, {"shape", "heart"}},
                                 QVariantMap{{"face_name", "[无图]"}, {"shape", "unknown"}}});
        QVERIFY(!list.imageNamed(QStringLiteral("[笑]"), 17).isNull());
        QVERIFY(list.imageNamed(QStringLiteral("[无图]"), 17).isNull());
        QVERIFY(list.imageNamed(QStringLiteral("[微笑]"), 17).isNull()); // not in this list
        QVERIFY(list.imageNamed(QStringLiteral(":/emoji.plist"), 17).isNull());
        QCOMPARE(list.indexOf(QStringLiteral("[笑]")), 0);
        // The match is on the full token, so a missing closing bracket finds nothing and gives -1.
        QCOMPARE(list.indexOf(QStringLiteral("[笑")), -1);
    }

    void pickerShowsTheListInOrderAndHandsOverTheChosenEntry() {
        JK_SelectEmojiViewController picker;
        picker.view();
        const QVariantList entries = JK_EmojiList::shared().entries();
        QCOMPARE(picker.numberOfSectionsInCollectionView(), 1);
        QCOMPARE(picker.numberOfItemsInSection(0), entries.size());
        QCOMPARE(picker.items().size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            // Compares whole dictionaries position by position, so both the order and the extra
            // keys of each entry are covered.
            QCOMPARE(picker.items().at(i)->emojiDic(), entries.at(i).toMap());
        }
        // The pictures come one turn later.
        QVERIFY(picker.items().first()->imageV()->icon().isNull());
        // The wait runs the event loop, which lets the delayed loading happen. The check before it
        // holds only because no events were processed since view().
        QTRY_VERIFY(!picker.items().first()->imageV()->icon().isNull());
        // The name is the token without its brackets: mid(1) drops the "[" and chopped(1) the "]",
        // so "[微笑]" becomes "微笑".
        QCOMPARE(picker.items().at(1)->imageV()->accessibleName(),
                 entries.at(1).toMap().value("face_name").toString().mid(1).chopped(1));

        picker.items().at(1)->imageV()->click(); // no handler: nothing
        QList<QVariantMap> chosen;
        picker.setSelectEmojiClick([&chosen](const QVariantMap& emoji) { chosen << emoji; });
        picker.items().at(1)->imageV()->click();
        picker.items().at(1)->imageV()->click();
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.first(), entries.at(1).toMap()); // its other keys included
        // Makes sure the comparison above means something: the entry holds more than its name, so
        // handing over only the name would have failed.
        QVERIFY(chosen.first().size() > 1);
        QCOMPARE(chosen.last(), chosen.first());
    }

    void theGridFitsItsEmoji() {
        JK_SelectEmojiViewController picker;
        QWidget* view = picker.view();
        // Items fill the grid in order, so if the last one lies inside the view, the rows above it
        // fit as well.
        const QRect last = picker.items().last()->geometry();
        QVERIFY(view->rect().contains(last));
        // Up to eight emoji take one row, and an empty grid keeps that height too. The ninth
        // starts a second row, so the height must grow there.
        QCOMPARE(JK_SelectEmojiViewController::gridSize(0).height(),
                 JK_SelectEmojiViewController::gridSize(8).height());
        QVERIFY(JK_SelectEmojiViewController::gridSize(9).height() >
                JK_SelectEmojiViewController::gridSize(8).height());
    }
};

QTEST_MAIN(TestChatEmoji)
#include "tst_chat_emoji.moc"
