// The country picker: the shipped country file, its popular section and letter sections, the search
// by pinyin, by name and by dialling code, network mode over the service's list, and the panel's
// clicks.
#include "core/AreaModel.h"
#include "signin/CountryList.h"
#include "signin/JK_SelectCountryCollectionViewItem.h"
#include "signin/JK_SelectCountryController.h"
#include "signin/JK_SelectCountryHeaderView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lists one label per entry in list order and keeps duplicates, so a result can be compared with
// an exact expected list. Entries from the country file carry chinese_name; entries built by
// networkCountry() have only cname, and the fallback lets both kinds go through the same
// comparison.
QStringList names(const QList<AreaModel>& list) {
    QStringList result;
    for (const AreaModel& m : list) {
        result << (m.chinese_name().isEmpty() ? m.cname() : m.chinese_name());
    }
    return result;
}

// Sets id and cname and nothing else. The phone code stays unset, which
// networkModeGroupsTheServiceList relies on when it expects an empty code label.
AreaModel networkCountry(const QString& id, const QString& name) {
    AreaModel m;
    m.setId(id);
    m.setCname(name);
    return m;
}

// The eight names start with eight different pinyin letters: Z, M, J, Y, A, X, D and R in list
// order. Each letter section therefore holds exactly one country, and since the list is not in
// letter order, a sorted index shows that the picker did the sorting.
QList<AreaModel> serviceList() {
    return {networkCountry("1", "中国"), networkCountry("2", "美国"),     networkCountry("3", "加拿大"),
            networkCountry("4", "英国"), networkCountry("5", "澳大利亚"), networkCountry("6", "新加坡"),
            networkCountry("7", "德国"), networkCountry("8", "日本")};
}

} // namespace

// Each test builds its own controller, so search text and mode do not carry over. The temporary
// directory is shared, which is why the tests that write a country file use different file names.
class TestCountryPicker : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The mode and the list are set before view() is first called, just as the file tests set
    // their path before view(). The data argument has an effect only when network is true.
    std::unique_ptr<JK_SelectCountryController> picker(bool network = false,
                                                       const QList<AreaModel>& data = {}) {
        auto p = std::make_unique<JK_SelectCountryController>();
        if (network) {
            p->setIsNewWork(true);
            p->setNetworkData(data);
        }
        // This is the size the panel has inside the sign-in form, where tst_loginview.cpp expects
        // 320 by 234 as well.
        p->view()->resize(320, 234);
        return p;
    }

private slots:
    // The shipped file: every country once, with names, a two-letter code and digits for dialling.
    void countryFileIsComplete() {
        const QList<AreaModel> all = CountryList::load();
        QVERIFY(all.size() >= 200);
        QSet<QString> codes;
        QSet<QString> chinese;
        // One to four digits with no leading zero and no plus sign: "1" and "852" match, while
        // "+86", "086" and an empty code do not. The plus is added for display only.
        const QRegularExpression digits("^[1-9][0-9]{0,3}$");
        for (const AreaModel& c : all) {
            QVERIFY2(!c.english_name().isEmpty() && !c.chinese_name().isEmpty(),
                     qPrintable(c.country_code()));
            QVERIFY2(c.country_code().size() == 2 && c.country_code() == c.country_code().toUpper(),
                     qPrintable(c.country_code()));
            QVERIFY2(digits.match(c.phone_code()).hasMatch(), qPrintable(c.chinese_name()));
            // Both duplicate checks come before the inserts below; the other way round, each entry
            // would be reported as its own duplicate.
            QVERIFY2(!codes.contains(c.country_code()), qPrintable(c.country_code()));
            QVERIFY2(!chinese.contains(c.chinese_name()), qPrintable(c.chinese_name()));
            codes.insert(c.country_code());
            chinese.insert(c.chinese_name());
        }
        // A spot check against well-known dialling codes. It catches codes that are well formed
        // but attached to the wrong country, which the pattern above cannot see.
        const QHash<QString, QString> known{{"CN", "86"}, {"US", "1"},  {"GB", "44"}, {"JP", "81"},
                                            {"SG", "65"}, {"AU", "61"}, {"DE", "49"}, {"BR", "55"}};
        for (const AreaModel& c : all) {
            if (known.contains(c.country_code())) {
                QCOMPARE(c.phone_code(), known.value(c.country_code()));
            }
        }
    }

    void popularFirstThenLettersThenHash() {
        auto p = picker();
        QCOMPARE(p->indexDataSource().first(), CountryList::popularKey());
        // A popular name missing from the file is left out of the section, so equality with the
        // complete table also proves that the shipped file contains each popular name.
        QCOMPARE(names(p->allDataSource().value(CountryList::popularKey())), CountryList::popularNames());
        const QStringList letters = p->indexDataSource().mid(1);
        QStringList sorted = letters;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(letters, sorted);
        // Popular countries stand in their letter section too.
        QVERIFY(names(p->allDataSource().value("Z")).contains("中国"));
        // The popular section repeats countries from the letter sections, but this list counts
        // each country once and so has the size of the file.
        QCOMPARE(p->originalDataSource().size(), CountryList::load().size());
    }

    void popularSectionFollowsTheFile() {
        const QString path = m_dir.filePath("countries.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            R"([{"english_name":"United States","chinese_name":"美国","country_code":"US","phone_code":"1"},
                    {"english_name":"China","chinese_name":"中国","country_code":"CN","phone_code":"86"},
                    {"english_name":"China","chinese_name":"中国","country_code":"CN","phone_code":"86"}])");
        // Closing flushes the buffered text to disk; before that, the controller could read an
        // empty or partial file.
        f.close();
        JK_SelectCountryController p;
        p.setCountryFilePath(path);
        // Called for its effect: the lists checked below are read right after it, with the path
        // already in place.
        p.view();
        // Table order, a name twice in the file twice, a missing name missing.
        QCOMPARE(names(p.allDataSource().value(CountryList::popularKey())),
                 (QStringList{"中国", "中国", "美国"}));
    }

    // With no usable entries the popular key stays in the index over an empty list, so one header
    // is still drawn. Network mode differs: an empty service list gives no header at all, see
    // emptyNetworkListShowsNothing.
    void unreadableFileShowsOnlyThePopularHeader() {
        const QString path = m_dir.filePath("broken.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not json");
        f.close();
        JK_SelectCountryController p;
        p.setCountryFilePath(path);
        p.view();
        QCOMPARE(p.indexDataSource(), QStringList{CountryList::popularKey()});
        QVERIFY(p.allDataSource().value(CountryList::popularKey()).isEmpty());
        const auto headers = p.collectionView()->widget()->findChildren<JK_SelectCountryHeaderView*>();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->title(), CountryList::popularKey());
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("mustFind");
        QTest::addColumn<QStringList>("mustNotFind");
        // Upper bound on the hits. With 1 the required name must be the only hit, with 0 nothing
        // may be found, and the larger bounds leave room for other countries that match the same
        // text.
        QTest::addColumn<int>("atMost");
        QTest::newRow("pinyin initials") << "zg" << QStringList{"中国"} << QStringList{"美国"} << 10;
        QTest::newRow("initials any case") << "ZG" << QStringList{"中国"} << QStringList{} << 10;
        QTest::newRow("full pinyin") << "xinjiapo" << QStringList{"新加坡"} << QStringList{} << 1;
        // The character 埔 can be read bu or pu. In this name it is pu, so the search has to find
        // jian-pu-zhai.
        QTest::newRow("corrected reading") << "jianpuzhai" << QStringList{"柬埔寨"} << QStringList{} << 1;
        // 86 is the whole code of the first name and the tail of 886 for the second, so a code
        // matches anywhere inside it and not just from its start.
        QTest::newRow("dialling code")
            << "86" << QStringList{"中国", "中国台湾"} << QStringList{"美国"} << 20;
        // Items display "+65", but the codes searched hold digits alone, so text with a plus
        // matches none of them.
        QTest::newRow("plus finds none") << "+86" << QStringList{} << QStringList{"中国"} << 0;
        QTest::newRow("chinese part")
            << "几内亚" << QStringList{"几内亚", "赤道几内亚", "巴布亚新几内亚", "几内亚比绍"}
            << QStringList{"中国"} << 4;
        // The text has to match as a whole: 中国 alone would be found, but no name, pinyin or code
        // contains 中国1.
        QTest::newRow("mixed text") << "中国1" << QStringList{} << QStringList{"中国"} << 0;
    }

    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, mustFind);
        QFETCH(QStringList, mustNotFind);
        QFETCH(int, atMost);
        auto p = picker();
        // The result is read straight after setText(), without a turn of the event loop, so
        // filtering has to happen inside the text change itself.
        p->searchTF()->setText(text);
        const QStringList found = names(p->dataSource());
        for (const QString& n : mustFind) {
            QVERIFY2(found.contains(n), qPrintable(n + " in " + found.join(',')));
        }
        for (const QString& n : mustNotFind) {
            QVERIFY2(!found.contains(n), qPrintable(n));
        }
        QVERIFY(found.size() <= atMost);
        QCOMPARE(found.size(), QSet<QString>(found.cbegin(), found.cend()).size()); // each country once
        // Holds for the rows without hits too: any search text removes the popular section, which
        // would otherwise show its countries a second time.
        QVERIFY(!p->indexDataSource().contains(CountryList::popularKey()));
    }

    void clearingTheSearchBringsThePopularSectionBack() {
        auto p = picker();
        p->searchTF()->setText("mg");
        QVERIFY(!p->indexDataSource().contains(CountryList::popularKey()));
        p->searchTF()->clear();
        QCOMPARE(p->indexDataSource().first(), CountryList::popularKey());
        QCOMPARE(p->dataSource().size(), p->originalDataSource().size());
    }

    void itemsShowNameAndCodeAndReportTheirCountry() {
        auto p = picker();
        AreaModel picked;
        int clicks = 0;
        p->setSelectCountryClick([&](const AreaModel& m) {
            picked = m;
            ++clicks;
        });
        // The full pinyin leaves a single country, so the first item below is known to be the one
        // searched for.
        p->searchTF()->setText("xinjiapo");
        const auto items = p->collectionView()->widget()->findChildren<JK_SelectCountryCollectionViewItem*>();
        // No event loop turn has passed since the search, so items of the full list merely waiting
        // for deleteLater() would still be counted here.
        QCOMPARE(items.size(), 1);
        // The texts come on the next turn of the event loop.
        QVERIFY(items.first()->countryNameLabel()->text().isEmpty());
        QTRY_COMPARE(items.first()->countryNameLabel()->text(), QString("新加坡"));
        QCOMPARE(items.first()->countryCodeLabel()->text(), QString("+65"));
        QCOMPARE(items.first()->clickBtn()->accessibleName(), QString("新加坡 +65"));
        items.first()->clickBtn()->click();
        QCOMPARE(clicks, 1);
        QCOMPARE(picked.phone_code(), QString("65"));
        QCOMPARE(picked.country_code(), QString("SG"));
    }

    void networkModeGroupsTheServiceList() {
        auto p = picker(true, serviceList());
        QCOMPARE(p->indexDataSource(), (QStringList{"A", "D", "J", "M", "R", "X", "Y", "Z"}));
        QCOMPARE(names(p->allDataSource().value("J")), QStringList{"加拿大"});
        // The list read from the file stays empty in network mode; the service's countries are
        // kept apart from it.
        QVERIFY(p->originalDataSource().isEmpty());
        const auto items = p->collectionView()->widget()->findChildren<JK_SelectCountryCollectionViewItem*>();
        QCOMPARE(items.size(), 8);
        QTRY_COMPARE(items.first()->countryNameLabel()->text(), QString("澳大利亚"));
        // Without a code the label is empty rather than showing a lone plus.
        QCOMPARE(items.first()->countryCodeLabel()->text(), QString()); // no dialling code
    }

    // The service's list is searched like the file, and clearing shows it again.
    void networkModeSearch() {
        auto p = picker(true, serviceList());
        p->searchTF()->setText("yg");
        QCOMPARE(names(p->dataSource()), QStringList{"英国"});
        // The text changes from one search to another without being cleared. Four hits instead of
        // just 英国 show that each search starts from the whole service list, not from the previous
        // result.
        p->searchTF()->setText("国");
        const QStringList found = names(p->dataSource());
        QCOMPARE(QSet<QString>(found.cbegin(), found.cend()),
                 (QSet<QString>{"中国", "美国", "英国", "德国"}));
        p->searchTF()->clear();
        QCOMPARE(p->dataSource().size(), 8);
        QVERIFY(!p->indexDataSource().contains(CountryList::popularKey()));
    }

    void emptyNetworkListShowsNothing() {
        auto p = picker(true, {});
        QVERIFY(p->indexDataSource().isEmpty());
        QVERIFY(p->collectionView()->widget()->findChildren<JK_SelectCountryHeaderView*>().isEmpty());
    }

    void closeButtonRemovesThePanelAndTellsTheOpener() {
        QWidget host;
        auto p = picker();
        // The panel needs a parent first, otherwise the null parent checked after the click would
        // prove nothing.
        p->view()->setParent(&host);
        int told = 0;
        p->setCloseAction([&] { ++told; });
        p->closeButton()->click();
        // The view is still readable after closing, so the close detaches the panel and does not
        // delete it.
        QVERIFY(p->view()->parentWidget() == nullptr);
        QCOMPARE(told, 1);
        QCOMPARE(p->closeButton()->accessibleName(), QString("关闭"));
        QCOMPARE(p->searchTF()->accessibleName(), QString("搜索国家或地区"));
    }
};

QTEST_MAIN(TestCountryPicker)
#include "tst_countrypicker.moc"
