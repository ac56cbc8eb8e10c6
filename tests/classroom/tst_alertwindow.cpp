/*
 * Tests the alert window's two buttons: which of them a type shows and where the confirming one
 * sits, when a type takes effect, and which number an answer reports. The confirming button
 * reports 1 and the cancelling one 0; closing from the title bar reports 0 for type 1 and 1 for
 * type 0. The tests wait for the title text before they look at the buttons, so they do not rely
 * on it appearing at once.
 */
#include "TitleBarClose.h"
#include "classroom/JK_AlertWindowController.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestAlertWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeDecidesButtons_data();
    void typeDecidesButtons();
    void typeAloneDoesNotRestyle();
    void buttonsReportTheirChoice();
};

void TestAlertWindow::typeDecidesButtons_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("cancelShown");
    QTest::addColumn<int>("offset");
    // The offset is measured between the centres of button and window: at a width of 300 the
    // button's centre is at 150 - 45 = 105, leaving room for the cancel button.
    QTest::newRow("confirmation") << qint64(1) << true << -45;
    QTest::newRow("notice 0") << qint64(0) << false << 0;
    QTest::newRow("notice 2") << qint64(2) << false << 0;
    QTest::newRow("notice -1") << qint64(-1) << false << 0;
}

void TestAlertWindow::typeDecidesButtons() {
    QFETCH(qint64, type);
    QFETCH(bool, cancelShown);
    QFETCH(int, offset);
    JK_AlertWindowController alert;
    // The opener's order: title, then type; the type still decides the buttons.
    alert.setTitle(QStringLiteral("是否退出课堂？"));
    alert.setType(type);
    alert.window()->show();
    QTRY_COMPARE(alert.textLabel()->text(), QStringLiteral("是否退出课堂？"));
    QCOMPARE(alert.cancelBtn()->isVisible(), cancelShown);
    QCOMPARE(alert.sureBtnCenterConstant(), offset);
    const QRect sure = alert.sureBtn()->geometry();
    QCOMPARE(sure.x() + sure.width() / 2, alert.window()->width() / 2 + offset);
}

void TestAlertWindow::typeAloneDoesNotRestyle() {
    JK_AlertWindowController alert;
    alert.setType(0);
    alert.setTitle(QStringLiteral("您已被老师移出课堂"));
    alert.window()->show();
    QTRY_COMPARE(alert.textLabel()->text(), QStringLiteral("您已被老师移出课堂"));
    alert.setType(1);
    // A restyling might come only from the event loop, so it gets 20 ms before the old look is
    // confirmed.
    QTest::qWait(20);
    QVERIFY(!alert.cancelBtn()->isVisible());
    QCOMPARE(alert.sureBtnCenterConstant(), 0);
}

void TestAlertWindow::buttonsReportTheirChoice() {
    JK_AlertWindowController alert;
    alert.setType(1);
    alert.setTitle(QStringLiteral("是否退出课堂？"));
    alert.window()->show();
    // Without a callback the buttons do nothing and the window stays.
    alert.sureBtn()->click();
    QVERIFY(alert.window()->isVisible());
    QList<qint64> choices;
    alert.setClickAction([&choices](qint64 choice) { choices << choice; });
    QTRY_VERIFY(alert.cancelBtn()->isVisible());
    alert.sureBtn()->click();
    alert.cancelBtn()->click();
    QCOMPARE(choices, (QList<qint64>{1, 0}));

    // The title bar's close button answers like "取消" of a confirmation and "确定" of a notice; the
    // window does not close itself.
    choices.clear();
    closeFromTitleBar(alert.window());
    QVERIFY(alert.window()->isVisible());
    QTRY_COMPARE(choices, QList<qint64>{0});
    // No title follows, so this is not a restyling, yet the close button already answers by the
    // new type: 1 is added after the earlier 0.
    alert.setType(0);
    closeFromTitleBar(alert.window());
    QTRY_COMPARE(choices, (QList<qint64>{0, 1}));
}

QTEST_MAIN(TestAlertWindow)
#include "tst_alertwindow.moc"
