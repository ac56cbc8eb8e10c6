// The board's tool bar, pen and shape panel, colour palette, text panel and page and zoom bar on
// their own: what each click reports and how each control shows its state.
#include "core/NSButton.h"
#include "platform/WidgetStyle.h"
#include "whiteboard/GH_BoarderControlView.h"
#include "whiteboard/GH_BoderTools.h"
#include "whiteboard/GH_ColorsSelectView.h"
#include "whiteboard/JK_GraffitiToolsViewController.h"
#include "whiteboard/JK_PicToolViewController.h"
#include "whiteboard/JK_TextToolsViewController.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

// The marked tools; a marked tool is also checked and has the accent background, an unmarked one
// neither (else the list holds -1).
QList<int> markedTools(const GH_BoderTools& bar) {
    // The list comes out in index order, so callers can compare it with a literal list such as {4,
    // 9}.
    QList<int> marked;
    for (int i = 0; i < bar.temp().size(); ++i) {
        const QPushButton* button = bar.temp()[i];
        const bool accent =
            WidgetStyle::get(button, QStringLiteral("background-color")) == QLatin1String("#4DC975");
        // The mark has to agree with both the checked state and the accent. The -1 can match no
        // tool index, so a half-marked tool fails the comparison even where the caller expects an
        // empty list.
        if (GH_BoderTools::isMarked(button) != button->isChecked() ||
            GH_BoderTools::isMarked(button) != accent) {
            marked.append(-1);
        } else if (GH_BoderTools::isMarked(button)) {
            marked.append(i);
        }
    }
    return marked;
}

// Reads the colour from a dynamic property of the dot. A missing property gives an invalid QColor,
// which equals none of the expected colours.
QColor dotColour(const QWidget* dot) {
    return dot->property("colour").value<QColor>();
}

// A swatch counts as framed only when it is checked and has the white border together, so the
// negated form already holds when one of the two is absent. The prefix test leaves the rest of the
// border value open.
bool framed(const QPushButton* swatch) {
    return swatch->isChecked() &&
           WidgetStyle::get(swatch, QStringLiteral("border")).startsWith("1px solid #FFFFFF");
}

} // namespace

// QtTest runs the private slots one by one, and a slot ending in _data fills the table for the
// slot of the same name. Every test builds its own widgets, so no state passes between them. A
// failing QCOMPARE returns from the function it stands in, which inside a callback means the
// lambda and not the test.
class TestWhiteboardPanels : public QObject {
    Q_OBJECT

private slots:
    // --- Tool bar ---
    void toolBarStartsWithThePenMarked() {
        GH_BoderTools bar;
        QCOMPARE(bar.temp().size(), 11);
        QCOMPARE(markedTools(bar), QList<int>{4});
        QCOMPARE(dotColour(bar.tuyaPoint()), QColor(QStringLiteral("#FD2C0A")));
        QCOMPARE(dotColour(bar.textPoint()), QColor(QStringLiteral("#FD2C0A")));
        for (int i = 0; i < 11; ++i) {
            // Tags run on from the base in tool order, so tool 3 has 202008060444. The base is too
            // large for 32 bits, so the sum is done in 64.
            QCOMPARE(GH_BoderTools::tagOf(bar.temp()[i]), 202008060441 + i);
            QCOMPARE(bar.temp()[i]->accessibleName(), bar.titleArray()[i]);
        }
        QCOMPARE(bar.titleArray().value(3), QStringLiteral("缩放移动"));
        QVERIFY(!bar.toolsButton()->accessibleName().isEmpty());
    }

    void toolBarPlacesToolsInTheirColumn() {
        GH_BoderTools bar;
        // Size first, then show: Qt holds back the resize event of a hidden widget until it is
        // shown, and the geometry below is read after that.
        bar.resize(40, 540);
        bar.show();
        // Tools are 42 apart, with 20 more before tools 4 and 7. Tool 4 is at 4 * 42 + 20 = 188
        // and tool 7 at 7 * 42 + 40 = 334.
        const QList<int> tops{0, 42, 84, 126, 188, 230, 272, 334, 376, 418, 460};
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(GH_BoderTools::topOf(i), tops[i]);
            QCOMPARE(bar.temp()[i]->geometry(), QRect(5, tops[i], 30, 30));
        }
        QCOMPARE(bar.toolsButton()->geometry(), QRect(0, 0, 40, 40));
        // The 40 high button and the 500 high column below it together fill the bar's 540.
        QCOMPARE(bar.toolsView()->geometry(), QRect(0, 40, 40, 500));
    }

    void radioToolsMarkTheClickedOneAndReportIt_data() {
        QTest::addColumn<int>("index");
        // Tools 6, 9 and 10 are left out; tool 9 has a test of its own below, because its mark
        // goes away by itself.
        for (int index : {0, 1, 2, 3, 4, 5, 7, 8}) {
            QTest::newRow(qPrintable(QString::number(index))) << index;
        }
    }
    void radioToolsMarkTheClickedOneAndReportIt() {
        QFETCH(int, index);
        GH_BoderTools bar;
        QList<qint64> reported;
        bar.setBoarderBlock([&](qint64 i, QAbstractButton* button) {
            // If this check fails, the lambda returns before the append, so the list of reports
            // stays empty and the comparison after the click fails too.
            QCOMPARE(button, bar.temp()[int(i)]);
            QCOMPARE(markedTools(bar), QList<int>{int(i)}); // marks change before the report
            reported.append(i);
        });
        QTest::mouseClick(bar.temp()[index], Qt::LeftButton);
        QCOMPARE(reported, QList<qint64>{index});
        QCOMPARE(markedTools(bar), QList<int>{index});
        auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(bar.temp()[index]->graphicsEffect());
        // The cast gives null when there is no effect or one of another kind, so this check has to
        // come before the opacity is read.
        QVERIFY(opacity);
        QCOMPARE(opacity->opacity(), 0.8);
        // Another tool: the earlier one keeps its opacity.
        const int other = index == 0 ? 1 : 0;
        QTest::mouseClick(bar.temp()[other], Qt::LeftButton);
        QCOMPARE(markedTools(bar), QList<int>{other});
        QVERIFY(bar.temp()[index]->graphicsEffect());
    }

    void momentaryToolsFlashForOneSecond() {
        GH_BoderTools bar;
        int reports = 0;
        bar.setBoarderBlock([&](qint64 i, QAbstractButton*) {
            QCOMPARE(i, 9);
            ++reports;
        });
        QTest::mouseClick(bar.temp()[9], Qt::LeftButton);
        // The wait is shorter than the one second flash, so the second click lands while the tool
        // is still marked. qWait keeps the event loop running, so timers go on counting.
        QTest::qWait(400);
        QTest::mouseClick(bar.temp()[9], Qt::LeftButton);
        // A click on a tool that is already flashing is reported like the first.
        QCOMPARE(reports, 2);
        QCOMPARE(markedTools(bar), (QList<int>{4, 9})); // the pen stays marked throughout
        // Unmarked one second after the first click, though clicked again since.
        QTRY_COMPARE_WITH_TIMEOUT(markedTools(bar), QList<int>{4}, 3000);
        // Here the effect goes away with the mark, whereas a radio tool keeps its effect after
        // losing the mark.
        QVERIFY(!bar.temp()[9]->graphicsEffect());
    }

    void marksSetFromOutside() {
        GH_BoderTools bar;
        bar.setToolsType(6);
        QCOMPARE(bar.toolsType(), 6);
        QCOMPARE(markedTools(bar), QList<int>{6});
        // The tag is turned into an index: 202008060444 less 202008060441 is 3. The mark moves
        // there from tool 6.
        bar.setSelectTag(202008060444);
        QCOMPARE(bar.selectTag(), 202008060444);
        QCOMPARE(markedTools(bar), QList<int>{3});
        // Indexes end at 10, so 11 is the first value past the last tool, and it clears the marks
        // without marking another.
        bar.setToolsType(11);
        QCOMPARE(markedTools(bar), QList<int>{});
        // Marks a tool first, so that the unknown tag 42 has a mark to clear.
        bar.setToolsType(3);
        bar.setSelectTag(42);
        QCOMPARE(markedTools(bar), QList<int>{});
        // Without a callback a click still marks.
        QTest::mouseClick(bar.temp()[2], Qt::LeftButton);
        QCOMPARE(markedTools(bar), QList<int>{2});
    }

    void dotsTakeTheColours() {
        GH_BoderTools bar;
        bar.setTuyaColor(QStringLiteral("#0098F0"));
        bar.setTextColor(QStringLiteral("#98CE46"));
        QCOMPARE(dotColour(bar.tuyaPoint()), QColor(QStringLiteral("#0098F0")));
        QCOMPARE(dotColour(bar.textPoint()), QColor(QStringLiteral("#98CE46")));
    }

    void hoverNamesTheToolUnderThePointer() {
        // The host is declared before the bar so that it is destroyed after it. The other way
        // round, the host would delete its child, which lives on the stack.
        QWidget host;
        host.resize(300, 600);
        GH_BoderTools bar(&host);
        bar.setSupView(&host);
        bar.setGeometry(5, 30, 40, 540);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Sends a made-up enter event with the position given relative to the button, the host and
        // the screen. sendEvent delivers it at once, so the label can be checked on the next line
        // without waiting.
        const auto enter = [&](int index, int yInButton) {
            QPushButton* button = bar.temp()[index];
            // The y may lie below the 30 high button. For tool 3, 126 + 45 = 171 falls between its
            // bottom at 156 and the top of tool 4 at 188; for tool 5, 230 + 15 = 245 is inside the
            // tool.
            const QPoint local(10, yInButton);
            QEnterEvent event(local, button->mapTo(&host, local), button->mapToGlobal(local));
            QCoreApplication::sendEvent(button, &event);
        };
        // Between tools 3 and 4 (the separator gap) the label shows the name it had: none yet.
        enter(3, 45);
        QVERIFY(bar.textLabel()->isVisible());
        QCOMPARE(bar.textLabel()->text(), QString());
        QCOMPARE(bar.textLabel()->parentWidget(), &host);
        enter(5, 15);
        QCOMPARE(bar.textLabel()->text(), QStringLiteral("文本工具"));
        // Measured in the host, where the bar spans 5 to 45, so the label begins 5 pixels before
        // the bar's right edge.
        QCOMPARE(bar.textLabel()->geometry().left(), 40);
        QCOMPARE(bar.textLabel()->size(), QSize(80, 20));
        // Back in the gap, the label keeps the last name instead of being emptied.
        enter(3, 45);
        QCOMPARE(bar.textLabel()->text(), QStringLiteral("文本工具"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar.temp()[3], &leave);
        QVERIFY(!bar.textLabel()->isVisible());
    }

    // --- Colour palette ---
    void paletteReportsThenFrames() {
        GH_ColorsSelectView palette;
        QCOMPARE(palette.temp().size(), 12);
        for (QPushButton* swatch : palette.temp()) {
            QVERIFY(!framed(swatch));
        }
        QCOMPARE(palette.colorArray().value(4), QStringLiteral("#FD2C0A"));
        QCOMPARE(palette.colorArray().value(11), QStringLiteral("#F8989A"));
        // Swatch 7 is in the second column of the second row, which puts it at 42 + 15 = 57 and 34
        // + 10 = 44.
        QCOMPARE(palette.temp()[7]->geometry(), QRect(42 * 1 + 15, 34 * 1 + 10, 24, 24));
        QCOMPARE(GH_ColorsSelectView::tagOf(palette.temp()[7]), 78654567858478 + 7);
        QStringList reported;
        palette.setColorSelectBlock([&](const QString& colour) {
            QVERIFY(!framed(palette.temp()[9])); // the report comes before the frame moves
            reported.append(colour);
        });
        QTest::mouseClick(palette.temp()[9], Qt::LeftButton);
        QVERIFY(framed(palette.temp()[9]));
        // The first callback insists that swatch 9 is not yet framed, which no longer holds on a
        // second click, so a plain one takes its place.
        palette.setColorSelectBlock([&](const QString& colour) { reported.append(colour); });
        QTest::mouseClick(palette.temp()[9], Qt::LeftButton); // the framed one again
        QCOMPARE(reported, (QStringList{QStringLiteral("#0098F0"), QStringLiteral("#0098F0")}));
        QVERIFY(framed(palette.temp()[9]));
        // An empty callback takes the report away, yet the click must still move the frame from
        // swatch 9 to swatch 0.
        palette.setColorSelectBlock({});
        QTest::mouseClick(palette.temp()[0], Qt::LeftButton);
        QVERIFY(framed(palette.temp()[0]));
        QVERIFY(!framed(palette.temp()[9]));
    }

    // --- Pen and shape panel ---
    void penPanelReportsShapes() {
        JK_GraffitiToolsViewController panel;
        // The result is dropped; the call is made for its effect, before the panel's controls are
        // touched. The other panel tests do the same.
        panel.view();
        QCOMPARE(panel.toolsArray().size(), 7);
        QVERIFY(panel.toolsArray()[0]->isChecked());
        QCOMPARE(panel.toolsLable()->text(), QStringLiteral("形式"));
        QCOMPARE(panel.sizeLable()->text(), QStringLiteral("大小"));
        QList<qint64> codes;
        panel.setToolSelectBlock([&](qint64 code) { codes.append(code); });
        // Shape 0 is already checked at the start, and clicking it still has to report.
        for (int i = 0; i < 7; ++i) {
            QTest::mouseClick(panel.toolsArray()[i], Qt::LeftButton);
            for (int j = 0; j < 7; ++j) {
                QCOMPARE(panel.toolsArray()[j]->isChecked(), i == j);
            }
        }
        QTest::mouseClick(panel.toolsArray()[6], Qt::LeftButton); // the chosen one again
        // The codes do not follow button order: button 3 reports 7, button 4 reports 6 and button
        // 6 reports 100. The last 100 comes from the repeated click.
        QCOMPARE(codes, (QList<qint64>{1, 4, 5, 7, 6, 8, 100, 100}));
        QStringList colours;
        panel.setToolColorSelectBlock([&](const QString& colour) { colours.append(colour); });
        // The click lands in the palette inside the panel, and the colour must come out through
        // the panel's own callback.
        QTest::mouseClick(panel.colorSelectTools()->temp()[5], Qt::LeftButton);
        QCOMPARE(colours, QStringList{QStringLiteral("#FF6E00")});
    }

    // Each row gives the slider position as a fraction, the size reported, the caption, and the
    // fraction the panel holds afterwards.
    void penPanelSizeSlider_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("after");
        // The size never falls to 0: the left end reports 1, and the held value is raised to 0.01
        // to match.
        QTest::newRow("left end") << 0.0 << qint64(1) << "1%" << 0.01;
        QTest::newRow("right end") << 1.0 << qint64(100) << "100%" << 1.0;
        // Only the report and the caption are rounded, 45.6 to 46; the held value stays at 0.456.
        QTest::newRow("0.456") << 0.456 << qint64(46) << "46%" << 0.456;
        QTest::newRow("0.005") << 0.005 << qint64(1) << "1%" << 0.01;
    }
    void penPanelSizeSlider() {
        QFETCH(double, value);
        QFETCH(qint64, reported);
        QFETCH(QString, caption);
        QFETCH(double, after);
        JK_GraffitiToolsViewController panel;
        panel.view();
        QCOMPARE(panel.progressValue(), 0.2);
        QCOMPARE(panel.progressValueLable()->text(), QStringLiteral("20%"));
        QList<qint64> sizes;
        panel.setToolSizeSelectBlock([&](qint64 size) { sizes.append(size); });
        // The slider holds whole steps, which must be fine enough for 0.456 to come back
        // unchanged. QSlider signals only a changed value, so a row has to move it away from its
        // starting place.
        panel.progressView()->setValue(qRound(value * JK_GraffitiToolsViewController::kSliderSteps));
        QCOMPARE(sizes, QList<qint64>{reported});
        QCOMPARE(panel.progressValueLable()->text(), caption);
        QCOMPARE(panel.progressValue(), after);
    }

    // --- Text panel ---
    void textPanelReportsSizes() {
        JK_TextToolsViewController panel;
        panel.view();
        QCOMPARE(panel.toolsArray().size(), 6);
        QStringList titles;
        for (QPushButton* button : panel.toolsArray()) {
            titles.append(button->text());
            // Unlike the pen panel, this one starts with nothing chosen.
            QCOMPARE(JK_TextToolsViewController::tintOf(button), QStringLiteral("#999999"));
            QVERIFY(!button->isChecked());
        }
        QCOMPARE(titles, (QStringList{"10", "14", "18", "24", "30", "36"}));
        QList<qint64> sizes;
        panel.setTextFontSelectBlock([&](qint64 size) { sizes.append(size); });
        QTest::mouseClick(panel.toolsArray()[5], Qt::LeftButton);
        QTest::mouseClick(panel.toolsArray()[5], Qt::LeftButton);
        QTest::mouseClick(panel.toolsArray()[1], Qt::LeftButton);
        // The reports are the sizes shown on the buttons, not their indexes, and the repeated
        // click on 36 is reported again.
        QCOMPARE(sizes, (QList<qint64>{36, 36, 14}));
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(JK_TextToolsViewController::tintOf(panel.toolsArray()[i]),
                     i == 1 ? QStringLiteral("#FEFEFE") : QStringLiteral("#999999"));
            QCOMPARE(panel.toolsArray()[i]->isChecked(), i == 1);
        }
        QStringList colours;
        panel.setToolColorSelectBlock([&](const QString& colour) { colours.append(colour); });
        QTest::mouseClick(panel.colorSelectTools()->temp()[0], Qt::LeftButton);
        QCOMPARE(colours, QStringList{QStringLiteral("#FFFFFF")});
    }

    void pictureChoicesReportTheirTags() {
        JK_PicToolViewController panel;
        panel.view();
        QList<qint64> tags;
        QTest::mouseClick(panel.button1(), Qt::LeftButton); // no callback: nothing
        panel.setPicToolSelect([&](qint64 tag) { tags.append(tag); });
        QTest::mouseClick(panel.button3(), Qt::LeftButton);
        QTest::mouseClick(panel.button1(), Qt::LeftButton);
        QTest::mouseClick(panel.button2(), Qt::LeftButton);
        // The tags count from 0, so button3 reports 2. The click made before the callback was set
        // leaves no entry.
        QCOMPARE(tags, (QList<qint64>{2, 0, 1}));
    }

    // --- Page and zoom bar ---
    void pageBarLaysOutItsParts() {
        GH_BoarderControlView bar;
        bar.resize(350, 30);
        bar.show();
        QCOMPARE(bar.forwardButton()->geometry().left(), 15);
        // QRect::right() is left + width - 1, so adding 1 gives the true edge, and 45 - 15 is a
        // width of 30.
        QCOMPARE(bar.forwardButton()->geometry().right() + 1, 45);
        QCOMPARE(bar.pageCountLable()->geometry().left(), 58);
        // The page text is 59 wide, with a gap of 13 on both sides: 45 to 58 and 117 to 130.
        QCOMPARE(bar.pageCountLable()->geometry().right() + 1, 117);
        QCOMPARE(bar.backButton()->geometry().left(), 130);
        QCOMPARE(bar.backButton()->geometry().right() + 1, 160);
        // The three zoom parts touch: 180 + 25 = 205 starts the ratio, and its right edge at 283
        // starts the narrow button.
        QCOMPARE(bar.amplificationButton()->geometry(), QRect(180, 3, 25, 25));
        QCOMPARE(bar.scaleRatioBtn()->geometry().left(), 205);
        QCOMPARE(bar.scaleRatioBtn()->geometry().right() + 1, 283);
        QCOMPARE(bar.narrowButton()->geometry(), QRect(283, 3, 25, 25));
    }

    void pageTextUnderlinesTheCurrentPage_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("underlined");
        // The slash is at position 3; less the two spaces before it, one character is underlined.
        // With 10 the slash is at 4, which leaves two.
        QTest::newRow("3 of 12") << "3  /  12" << 1;
        QTest::newRow("10 of 12") << "10  /  12" << 2;
        QTest::newRow("no slash") << "12" << 0;
        // The slash at position 1 has no room for two spaces before it, so the length must come
        // out as 0 and not as a negative number.
        QTest::newRow("short before the slash") << "1/2" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void pageTextUnderlinesTheCurrentPage() {
        QFETCH(QString, text);
        QFETCH(int, underlined);
        GH_BoarderControlView bar;
        bar.setPageCount(text);
        QCOMPARE(bar.pageCount(), text);
        QCOMPARE(GH_BoarderControlView::currentPageLength(text), underlined);
        const QString shown = bar.pageCountLable()->text();
        // With nothing to underline the label must be in plain text mode and show the string
        // untouched.
        if (underlined == 0) {
            QCOMPARE(bar.pageCountLable()->textFormat(), Qt::PlainText);
            QCOMPARE(shown, text);
        } else {
            QCOMPARE(bar.pageCountLable()->textFormat(), Qt::RichText);
            QVERIFY2(shown.contains(
                         QStringLiteral("<u style=\"color:#4DC975\">%1</u>").arg(text.left(underlined))),
                     qPrintable(shown));
            // The rest starts right after the page number, as in "  /  12", and its spaces must be
            // in the markup as they were given.
            QVERIFY(shown.contains(text.mid(underlined)));
        }
    }

    void pageBarClicksReportAndTextsShowAsGiven() {
        GH_BoarderControlView bar;
        bar.resize(350, 30);
        QTest::mouseClick(bar.forwardButton(), Qt::LeftButton); // no callbacks: nothing happens
        QStringList clicks;
        bar.setForwardBlock([&] { clicks << "forward"; });
        bar.setBackBlock([&] { clicks << "back"; });
        bar.setAmplificationBlock([&] { clicks << "in"; });
        bar.setNarrowBlcok([&] { clicks << "out"; });
        // The bar is never shown; QTest sends the clicks straight to the buttons, which works on
        // hidden widgets too.
        QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QTest::mouseClick(bar.amplificationButton(), Qt::LeftButton);
        QTest::mouseClick(bar.narrowButton(), Qt::LeftButton);
        // Four different words in click order prove that the buttons are not wired to one
        // another's callbacks.
        QCOMPARE(clicks, (QStringList{"forward", "back", "in", "out"}));
        // A text that is no ratio shows that the bar neither parses nor formats what it is given.
        bar.setScaleRatio(QStringLiteral("anything 7"));
        QCOMPARE(bar.scaleRatioBtn()->text(), QStringLiteral("anything 7"));
    }
};

// QTEST_MAIN creates the QApplication that widgets need before running the slots. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWhiteboardPanels)
#include "tst_whiteboard_panels.moc"
