// Chinese names to pinyin (ICU with the reviewed corrections) and the grouping of names under their
// initials, as the country picker lists them.
#include "core/AreaModel.h"
#include "platform/PinyinConverter.h"
#include "signin/CountryList.h"
#include "signin/HCSortString.h"

#include <QtTest>

namespace {

// Only the name is set, because the tests group by the property "chinese_name" and read nothing
// else from the model.
AreaModel country(const QString& chinese) {
    AreaModel m;
    m.setChinese_name(chinese);
    return m;
}

// Keeps the order of the list, so a comparison of the result checks the sorting as well as the
// members.
QStringList names(const QList<AreaModel>& list) {
    QStringList result;
    for (const AreaModel& m : list) {
        result << m.chinese_name();
    }
    return result;
}

} // namespace

// The slots come in two kinds: a slot with a matching _data slot runs once for each row of that
// table, the others run once. The first half checks PinyinConverter directly through its shared
// instance; the second half checks HCSortString, whose initials have to agree with those readings.
// countryFileInitials joins the two by running the real country list through the grouping. The
// class holds no state, so the tests do not depend on their order.
class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    // The expected spelling is lower case with one blank between syllables, and the initials are
    // the first letter of each blank-separated part: "ma lai xi ya" gives "mlxy".
    void spelling_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<QString>("initials");
        QTest::newRow("plain") << "中国"
                               << "zhong guo"
                               << "zg";
        QTest::newRow("tones stripped") << "马来西亚"
                                        << "ma lai xi ya"
                                        << "mlxy";
        QTest::newRow("ICU knows the word") << "秘鲁"
                                            << "bi lu"
                                            << "bl";
        // Only a blank starts a new part. The apostrophe does not, so the initials are "cd" and
        // not "cdi", while the accent on the o is dropped.
        QTest::newRow("latin passes") << "Côte d'Ivoire"
                                      << "cote d'ivoire"
                                      << "cd";
        // Empty text stays empty here. The "#" for a name without an initial belongs to the
        // grouping, not to the converter.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // Corrections of the reviewed table.
        QTest::newRow("柬埔寨") << "柬埔寨"
                                << "jian pu zhai"
                                << "jpz";
        QTest::newRow("尼泊尔") << "尼泊尔"
                                << "ni bo er"
                                << "nbe";
        QTest::newRow("克罗地亚") << "克罗地亚"
                                  << "ke luo di ya"
                                  << "kldy";
        QTest::newRow("奥地利") << "奥地利"
                                << "ao di li"
                                << "adl";
        QTest::newRow("危地马拉") << "危地马拉"
                                  << "wei di ma la"
                                  << "wdml";
        QTest::newRow("海地") << "海地"
                              << "hai di"
                              << "hd";
        QTest::newRow("佛得角") << "佛得角"
                                << "fo de jiao"
                                << "fdj";
        QTest::newRow("洪都拉斯") << "洪都拉斯"
                                  << "hong du la si"
                                  << "hdls";
        QTest::newRow("巴勒斯坦") << "巴勒斯坦"
                                  << "ba le si tan"
                                  << "blst";
        // 长 has two readings, chang and zhang. This row and the next fix the rule that the
        // correction applies only where 长 begins the text: 长沙 gives "chang sha", but 部长 stays "bu
        // zhang".
        QTest::newRow("长 at the start") << "长沙"
                                         << "chang sha"
                                         << "cs";
        QTest::newRow("长 inside keeps ICU") << "部长"
                                             << "bu zhang"
                                             << "bz";
        QTest::newRow("厦门") << "厦门"
                              << "xia men"
                              << "xm";
        QTest::newRow("西藏") << "西藏"
                              << "xi zang"
                              << "xz";
        // A corrected word is also found after other characters, so 西藏 reads "xi zang" behind 中国
        // and the rest of the name keeps its normal reading.
        QTest::newRow("correction within a name") << "中国西藏"
                                                  << "zhong guo xi zang"
                                                  << "zgxz";
    }

    void spelling() {
        QFETCH(QString, text);
        QFETCH(QString, spelled);
        QFETCH(QString, initials);
        PinyinConverter* pinyin = PinyinConverter::shared();
        QCOMPARE(pinyin->spelled(text), spelled);
        QCOMPARE(pinyin->initials(text), initials);
        // The full form has to be the spelling without its blanks, "zhong guo" becoming
        // "zhongguo", so it is derived here instead of having its own column.
        QCOMPARE(pinyin->full(text), QString(spelled).remove(' '));
    }

    // Every correction is needed: ICU alone reads the word otherwise.
    void everyCorrectionDiffersFromIcu() {
        PinyinConverter* pinyin = PinyinConverter::shared();
        for (const auto& o : PinyinConverter::overrides()) {
            // Blanks between the characters (and before the first) keep the table from matching, which
            // shows ICU's own reading.
            QString apart;
            // For 西藏 this builds " 西 藏". The loop steps through UTF-16 units, which is one step
            // per character for words like those in the table.
            for (QChar c : o.word) {
                apart += QLatin1Char(' ') + c;
            }
            const QString icuOwn = pinyin->spelled(apart);
            // A failure names a word that ICU now reads the same way as the table, for example
            // after an ICU update; its entry then no longer changes anything.
            QVERIFY2(icuOwn != o.reading, qPrintable(o.word));
        }
    }

    // Each name of the country list reads as expected under its initial: the table covers every name
    // ICU gets wrong at the first syllable.
    void countryFileInitials() {
        const QList<AreaModel> all = CountryList::load();
        // An empty list would pass the "#" check at the end without proving anything, so the size
        // is checked first.
        QVERIFY(all.size() > 200);
        // A sample of names where a wrong first syllable would move the country to another letter:
        // 秘 can also be read mi, which would put 秘鲁 under M, and 朝 can be read zhao, which would
        // put 朝鲜 under Z.
        const QHash<QString, QString> expected{{"中国", "Z"},     {"秘鲁", "B"},   {"柬埔寨", "J"},
                                               {"尼泊尔", "N"},   {"佛得角", "F"}, {"阿富汗", "A"},
                                               {"厄瓜多尔", "E"}, {"朝鲜", "C"}};
        const auto groups = HCSortString::sortAndGroupForArray(all, "chinese_name");
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // value() gives an empty list for an initial without a group, so a missing group fails
            // here with the name of the country.
            QVERIFY2(names(groups.value(it.value())).contains(it.key()), qPrintable(it.key()));
        }
        // "#" collects the names that get no letter. A single such name in the country file fails
        // the test.
        QVERIFY(!groups.contains("#"));
    }

    // The rows cover the three ways to match: by initials, by a part of the full pinyin, and by a
    // part of the name itself.
    void matching_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<bool>("matches");
        QTest::newRow("initials") << "中国"
                                  << "zg" << true;
        QTest::newRow("initials upper case") << "中国"
                                             << "ZG" << true;
        // The letters may start anywhere in the joined pinyin: "jiapo" lies inside "xinjiapo".
        QTest::newRow("full pinyin inside") << "新加坡"
                                            << "jiapo" << true;
        QTest::newRow("corrected full") << "柬埔寨"
                                        << "jianpu" << true;
        // A correction replaces ICU's reading and is not added beside it, so searching by the old
        // reading finds nothing.
        QTest::newRow("ICU's wrong reading is not found") << "柬埔寨"
                                                          << "jianbu" << false;
        QTest::newRow("corrected initials") << "尼泊尔"
                                            << "nbe" << true;
        QTest::newRow("latin compared directly") << "Aruba"
                                                 << "rub" << true;
        QTest::newRow("no match") << "中国"
                                  << "mg" << false;
    }

    void matching() {
        QFETCH(QString, text);
        QFETCH(QString, letters);
        QFETCH(bool, matches);
        QCOMPARE(PinyinConverter::shared()->matches(text, letters), matches);
    }

    // The initial is one upper-case Latin letter, or "#" when the first character leads to none.
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty") << ""
                               << "#";
        QTest::newRow("lower-case latin") << "aruba"
                                          << "A";
        QTest::newRow("upper-case latin") << "Aruba"
                                          << "A";
        QTest::newRow("accented latin by transliteration") << "Åland"
                                                           << "A";
        QTest::newRow("É") << "Écosse"
                           << "E";
        QTest::newRow("digit") << "1 Place"
                               << "#";
        // The name is not trimmed. The leading blank decides, so the result is "#" although a C
        // follows.
        QTest::newRow("blank first") << " China"
                                     << "#";
        // Accented Latin letters are reduced to their base letter, but a Greek first letter is not
        // turned into a Latin one.
        QTest::newRow("other script") << "Ελλάδα"
                                      << "#";
        QTest::newRow("chinese") << "美国"
                                 << "M";
        QTest::newRow("长") << "长岛"
                            << "C";
    }

    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        HCSortString item;
        item.string = name;
        // The input carries only the string; the initial is read from the returned copy. With one
        // item in the list, first() is that item.
        const QList<HCSortString> sorted = HCSortString::sortAsInitialWithArray({item});
        QCOMPARE(sorted.first().initial, initial);
    }

    void groupsSortByInitialThenTransliteration() {
        // The input is out of order on purpose. It includes an empty name, which belongs under
        // "#", and 长岛, which reaches C only through the correction of 长.
        const QList<AreaModel> list{country("德国"), country("丹麦"), country("澳大利亚"), country("阿根廷"),
                                    country("长岛"), country("巴西"), country(""),         country("Åland")};
        const auto groups = HCSortString::sortAndGroupForArray(list, "chinese_name");
        // The keys are sorted in a separate step, so the test relies on no order of the groups
        // themselves. By character code "#" would come before "A"; here it has to come last.
        QCOMPARE(HCSortString::sortForStringAry(groups.keys()), (QStringList{"A", "B", "C", "D", "#"}));
        // Within a group by the transliteration: "A GEN TING" < "ALAND" < "AO DA LI YA".
        QCOMPARE(names(groups.value("A")), (QStringList{"阿根廷", "Åland", "澳大利亚"}));
        // 德国 comes before 丹麦 in the input, so this order can only come from sorting: "DAN MAI" is
        // before "DE GUO".
        QCOMPARE(names(groups.value("D")), (QStringList{"丹麦", "德国"}));
        QCOMPARE(names(groups.value("#")), (QStringList{""}));
    }

    // An unknown property gives no groups at all, unlike an empty name, which still gets its place
    // under "#".
    void groupingByAMissingPropertyIsEmpty() {
        QVERIFY(HCSortString::sortAndGroupForArray(QList<AreaModel>{country("中国")}, "nosuch").isEmpty());
        QVERIFY(HCSortString::sortAndGroupForArray(QList<AreaModel>{}, "chinese_name").isEmpty());
    }

    // Other keys follow the letters, and "#" stays behind even those: 中 comes after Z but before
    // "#".
    void keyOrder() {
        QCOMPARE(HCSortString::sortForStringAry({"#", "Z", "中", "A"}), (QStringList{"A", "Z", "中", "#"}));
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
