/*
 * Checks the arithmetic and the texts of the class clock with tables of rows: seconds into the
 * lesson, button text and colour, the strip, the share clock, and adding seconds to a time. Points
 * in time are in milliseconds, at first as decimal text that millisOf() turns into numbers, and
 * durations are in seconds. Rows at the integer limits require results to stop at the limit
 * instead of wrapping round. No window is involved, so the tests run without a GUI application.
 */
#include "classroom/ClassClockTexts.h"

#include <QtTest>
#include <limits>

class TestClassClockTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lessonSecondsTruncate_data();
    void lessonSecondsTruncate();
    void texts_data();
    void texts();
    void stripColoursTheClockOnly();
    void shareClock_data();
    void shareClock();
    void millisAfter_data();
    void millisAfter();
};

void TestClassClockTexts::lessonSecondsTruncate_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("start");
    QTest::addColumn<qint64>("seconds");
    // 1718416709500 - 1718416800000 = -90500 ms, cut towards zero to -90 and not down to -91.
    QTest::newRow("90.5 s before") << "1718416709500"
                                   << "1718416800000" << qint64(-90);
    QTest::newRow("at the start") << "1718416800000"
                                  << "1718416800000" << qint64(0);
    QTest::newRow("2.9 s in") << "1718416802900"
                              << "1718416800000" << qint64(2);
    // A start that is empty or not a number counts as 0, so 5000 ms are simply 5 s.
    QTest::newRow("no start") << "5000"
                              << "" << qint64(5);
    QTest::newRow("start not a number") << "5000"
                                        << "abc" << qint64(5);
    // Times too far apart for any integer give the nearest one.
    QTest::newRow("server time below every integer")
        << "-99999999999999999999"
        << "1718416800000" << std::numeric_limits<qint64>::min() / 1000;
    // The start is negative so that the difference overflows as well: limiting the server time
    // alone would not be enough. The expected value is 9223372036854775 s.
    QTest::newRow("server time above every integer")
        << "99999999999999999999"
        << "-1718416800000" << std::numeric_limits<qint64>::max() / 1000;
}

void TestClassClockTexts::lessonSecondsTruncate() {
    QFETCH(QString, server);
    QFETCH(QString, start);
    QFETCH(qint64, seconds);
    QCOMPARE(
        ClassClockTexts::lessonSeconds(ClassClockTexts::millisOf(server), ClassClockTexts::millisOf(start)),
        seconds);
}

void TestClassClockTexts::texts_data() {
    QTest::addColumn<qint64>("liveSeconds");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("colour");
    // Well after the now of 0 in the rows that use it, so the end is not reached and the sign of
    // liveSeconds decides the text.
    const qint64 later = 10'000'000;
    // 89 s are 1 min 29 s. The minus sign picks the wording and colour for the time before the
    // start and is not shown.
    QTest::newRow("first tick 90.5 s before")
        << qint64(-89) << qint64(0) << later << "即将开课：01:29" << QColor("#FF8D31");
    QTest::newRow("one second before")
        << qint64(-1) << qint64(0) << later << "即将开课：00:01" << QColor("#FF8D31");
    QTest::newRow("start") << qint64(0) << qint64(0) << later << "已经开课：00:00" << QColor("#4DC975");
    QTest::newRow("first tick at the start")
        << qint64(1) << qint64(0) << later << "已经开课：00:01" << QColor("#4DC975");
    // 125 * 60 + 30 = 7530 s. There is no field for hours, so the minutes run on past 59.
    QTest::newRow("minutes not wrapped")
        << qint64(125 * 60 + 30) << qint64(0) << later << "已经开课：125:30" << QColor("#4DC975");
    // now equal to end already counts as overrun, although liveSeconds alone would give the
    // running lesson's text.
    QTest::newRow("end reached") << qint64(3000) << qint64(5000) << qint64(5000) << "拖堂时间：00:00"
                                 << QColor(0xFF, 0x3B, 0x30);
    // 61999 ms are cut to 61 s, which gives 01:01 and not 01:02.
    QTest::newRow("overrun") << qint64(3000) << qint64(5000 + 61'999) << qint64(5000) << "拖堂时间：01:01"
                             << QColor(0xFF, 0x3B, 0x30);
    // An end of 0 is taken as a time long past: 1000000 ms are 1000 s, or 16:40. It also wins over
    // liveSeconds, which at -30 would say that the lesson has yet to begin.
    QTest::newRow("no end time") << qint64(-30) << qint64(1'000'000) << qint64(0) << "拖堂时间：16:40"
                                 << QColor(0xFF, 0x3B, 0x30);
    // An overrun beyond every integer reads as the longest one.
    QTest::newRow("end below every integer")
        << qint64(0) << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::min()
        << "拖堂时间：153722867280912:55" << QColor(0xFF, 0x3B, 0x30);
}

void TestClassClockTexts::texts() {
    QFETCH(qint64, liveSeconds);
    QFETCH(qint64, now);
    QFETCH(qint64, end);
    QFETCH(QString, button);
    QFETCH(QColor, colour);
    const ClassClockTexts::Texts t = ClassClockTexts::texts(liveSeconds, now, end, QStringLiteral("阅读"));
    QCOMPARE(t.button, button);
    QCOMPARE(t.colour, colour);
    // The strip is the title, four spaces and the very text of the button, before, during and
    // after the lesson.
    QCOMPARE(t.strip.string(), QStringLiteral("阅读    ") + button);
}

void TestClassClockTexts::stripColoursTheClockOnly() {
    const ClassClockTexts::Texts t = ClassClockTexts::texts(307, 0, 1'000'000, QStringLiteral("阅读"));
    QCOMPARE(t.strip.string(), QStringLiteral("阅读    已经开课：05:07"));
    QCOMPARE(t.strip.runs().size(), 1);
    // From the seventh character on.
    QCOMPARE(t.strip.runs().first().start, 6);
    QCOMPARE(t.strip.runs().first().length, int(QStringLiteral("已经开课：05:07").size()));
    QCOMPARE(t.strip.runs().first().color, QColor("#4DC975"));
}

void TestClassClockTexts::shareClock_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "00:00:00";
    QTest::newRow("3599") << qint64(3599) << "00:59:59";
    QTest::newRow("3600") << qint64(3600) << "01:00:00";
    // 360061 s are 100 h, 1 min and 1 s: the hours grow to a third digit instead of starting
    // again.
    QTest::newRow("100 h") << qint64(360000 + 61) << "100:01:01";
}

void TestClassClockTexts::shareClock() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(ClassClockTexts::shareClockText(seconds), text);
}

void TestClassClockTexts::millisAfter_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("later");
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    QTest::newRow("ordinary") << qint64(1718416800000) << qint64(90) << qint64(1718416890000);
    QTest::newRow("no time yet") << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("time at the largest integer") << kMax << qint64(1) << kMax;
    // Here the seconds overflow as soon as they are multiplied by 1000, before anything is added,
    // so limiting the sum alone would come too late.
    QTest::newRow("seconds beyond every millisecond") << qint64(5) << kMax / 10 << kMax;
}

void TestClassClockTexts::millisAfter() {
    QFETCH(qint64, ms);
    QFETCH(qint64, seconds);
    QFETCH(qint64, later);
    QCOMPARE(ClassClockTexts::millisAfter(ms, seconds), later);
}

QTEST_GUILESS_MAIN(TestClassClockTexts)
#include "tst_classclocktexts.moc"
