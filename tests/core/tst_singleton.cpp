// The session and settings store: keys, storage styles, reading rules, the settings file.
#include "core/Singleton.h"
#include "platform/SettingsArchive.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// All tests share one Singleton and one settings file in a temporary directory. The instance lives
// on through the whole run while init() removes the file, so the tests that expect nothing stored
// also require the getters to follow the file instead of keeping an earlier value.
class TestSingleton : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;
    Singleton* store() { return Singleton::defaultSingleton(); }
    // Reads past the accessors through a separate QSettings on the same file, so a test can see
    // the exact key, the untrimmed text and the stored type. An absent key gives an invalid
    // QVariant.
    QVariant raw(const QString& key) { return QSettings(m_file, QSettings::IniFormat).value(key); }

private slots:
    // Runs once ahead of the tests: the path has to be in the environment before a test first
    // calls store().
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath("dolmesk.ini");
        qputenv("DOLMESK_SETTINGS_FILE", m_file.toUtf8());
    }

    // Qt Test calls this before each test function and again for each data row. Values left behind
    // would break the first checks of textKeys, flagsAndIntegers, archivedTexts and
    // loginUsersRoundTrip, which expect an empty store.
    void init() { QFile::remove(m_file); }

    // The property picks the accessor pair in textKeys(), and the key is where the text must land
    // in the file. They can differ in the first letter: UserName is stored as userName. A key is
    // part of the stored format, so under a changed one texts saved earlier would no longer be
    // found.
    void textKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("property");
        QTest::newRow("token") << "token"
                               << "token";
        QTest::newRow("UserName") << "userName"
                                  << "UserName";
        QTest::newRow("UserNickName") << "userNickName"
                                      << "UserNickName";
        QTest::newRow("UserPhone") << "userPhone"
                                   << "UserPhone";
        QTest::newRow("UserEmail") << "userEmails"
                                   << "UserEmail";
        QTest::newRow("userID") << "userID"
                                << "userID";
        QTest::newRow("UserHeaderImage") << "userHeaderImage"
                                         << "UserHeaderImage";
        QTest::newRow("UserSignature") << "userSignature"
                                       << "UserSignature";
        QTest::newRow("UserSex") << "userSex"
                                 << "UserSex";
        QTest::newRow("studentToken") << "studentToken"
                                      << "studentToken";
        QTest::newRow("studentID") << "studentID"
                                   << "studentID";
        QTest::newRow("StudentHeaderImage") << "studentHeaderImage"
                                            << "StudentHeaderImage";
        QTest::newRow("studentName") << "studentName"
                                     << "studentName";
        QTest::newRow("studentSex") << "studentSex"
                                    << "studentSex";
        QTest::newRow("password") << "password"
                                  << "password";
        QTest::newRow("selectItem") << "selectItem"
                                    << "selectItem";
        QTest::newRow("selectName") << "selectName"
                                    << "selectName";
    }

    // Every text property writes under its own key, reads back trimmed, and is empty, never null,
    // when nothing is stored.
    void textKeys() {
        QFETCH(QString, key);
        QFETCH(QString, property);
        using Getter = QString (Singleton::*)() const;
        using Setter = void (Singleton::*)(const QString&);
        // Maps a row's property to its getter and setter as member pointers. A new row needs an
        // entry here too: value() returns a pair of null pointers for an unknown property, and
        // calling through those is undefined.
        static const QHash<QString, std::pair<Getter, Setter>> accessors = {
            {"token", {&Singleton::token, &Singleton::setToken}},
            {"UserName", {&Singleton::UserName, &Singleton::setUserName}},
            {"UserNickName", {&Singleton::UserNickName, &Singleton::setUserNickName}},
            {"UserPhone", {&Singleton::UserPhone, &Singleton::setUserPhone}},
            {"UserEmail", {&Singleton::UserEmail, &Singleton::setUserEmail}},
            {"userID", {&Singleton::userID, &Singleton::setUserID}},
            {"UserHeaderImage", {&Singleton::UserHeaderImage, &Singleton::setUserHeaderImage}},
            {"UserSignature", {&Singleton::UserSignature, &Singleton::setUserSignature}},
            {"UserSex", {&Singleton::UserSex, &Singleton::setUserSex}},
            {"studentToken", {&Singleton::studentToken, &Singleton::setStudentToken}},
            {"studentID", {&Singleton::studentID, &Singleton::setStudentID}},
            {"StudentHeaderImage", {&Singleton::StudentHeaderImage, &Singleton::setStudentHeaderImage}},
            {"studentName", {&Singleton::studentName, &Singleton::setStudentName}},
            {"studentSex", {&Singleton::studentSex, &Singleton::setStudentSex}},
            {"password", {&Singleton::password, &Singleton::setPassword}},
            {"selectItem", {&Singleton::selectItem, &Singleton::setSelectItem}},
            {"selectName", {&Singleton::selectName, &Singleton::setSelectName}},
        };
        const auto [get, set] = accessors.value(property);
        // The file has just been removed, so this reads an absent key. Null and empty are checked
        // apart because a null QString also counts as empty.
        const QString empty = (store()->*get)();
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
        (store()->*set)(QStringLiteral("  值 1 \n"));
        // The blanks and the newline are still in the file: trimming happens on reading, not on
        // writing.
        QCOMPARE(raw(key).toString(), QStringLiteral("  值 1 \n"));
        QCOMPARE((store()->*get)(), QStringLiteral("值 1"));
        (store()->*set)(QString()); // nothing: keeps the value
        QCOMPARE((store()->*get)(), QStringLiteral("值 1"));
        (store()->*set)(QStringLiteral(""));
        // An empty text that is not null does overwrite the value, unlike the null one above. This
        // is how a caller clears a setting.
        QCOMPARE((store()->*get)(), QString(""));
    }

    // The stored key is a plural although the accessor is not. The second check makes sure that no
    // copy appears under the singular key.
    void emailIsStoredUnderUserEmails() {
        store()->setUserEmail("a@b.c");
        QCOMPARE(raw("userEmails").toString(), QString("a@b.c"));
        QVERIFY(!raw("userEmail").isValid());
    }

    // The placeholder is compared after trimming, so " (null) " reads as empty, and it must be the
    // whole text: "x(null)" comes back unchanged.
    void nullTextsReadEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("(null)") << "(null)"
                                << "";
        QTest::newRow("<null>") << "<null>"
                                << "";
        QTest::newRow("blank (null) blank") << " (null) "
                                            << "";
        QTest::newRow("blanks only") << " \n\t "
                                     << "";
        QTest::newRow("x(null)") << "x(null)"
                                 << "x(null)";
    }

    void nullTextsReadEmpty() {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        store()->setStudentName(stored);
        QCOMPARE(store()->studentName(), read);
    }

    void flagsAndIntegers() {
        QCOMPARE(store()->isMirror(), false);
        QCOMPARE(store()->isFollow(), false);
        QCOMPARE(store()->timeDifference(), qint64(0));
        store()->setIsMirror(true);
        store()->setIsFollow(true);
        store()->setIsLogin(true);
        // Needs more than 32 bits, whose signed range ends near -2.1 billion, and is negative, so
        // a narrowed or unsigned value would show up here.
        store()->setTimeDifference(-1234567890123LL);
        QCOMPARE(store()->isMirror(), true);
        QCOMPARE(store()->isFollow(), true);
        QCOMPARE(store()->isLogin(), true);
        QCOMPARE(store()->timeDifference(), -1234567890123LL);
        // Goes back from true, since a false that was never written would look the same as the
        // default.
        store()->setIsMirror(false);
        QCOMPARE(store()->isMirror(), false);
    }

    // Unlike the plain text keys, these settings are stored as a byte array and read as a null
    // QString when absent. QCOMPARE treats null and empty as equal, hence the separate isNull
    // check.
    void archivedTexts() {
        QCOMPARE(store()->selectMicId(), QString());
        QVERIFY(store()->selectMicId().isNull());
        store()->setSelectMicId("mic-1");
        store()->setSelectCameraId("cam-1");
        store()->setSelectLoudSpeakerId("spk-1");
        store()->setMicVoiceValue("62");
        store()->setLoudSpeakerVoiceValue("80");
        QCOMPARE(raw("selectMicId").typeId(), int(QMetaType::QByteArray));
        QCOMPARE(store()->selectMicId(), QString("mic-1"));
        QCOMPARE(store()->selectCameraId(), QString("cam-1"));
        QCOMPARE(store()->selectLoudSpeakerId(), QString("spk-1"));
        QCOMPARE(store()->micVoiceValue(), QString("62"));
        QCOMPARE(store()->loudSpeakerVoiceValue(), QString("80"));
    }

    void loginUsersRoundTrip() {
        // Nothing stored gives an optional without a value, which differs from a stored list that
        // is empty.
        QVERIFY(!store()->loginUsers().has_value());
        const QVariantList users{
            QVariantMap{
                {"phone", "13800000000"}, {"password", ""}, {"areaCode", "+86"}, {"isRemember", true}},
            QVariantMap{
                {"phone", "13900000000"}, {"password", ""}, {"areaCode", "+1"}, {"isRemember", false}},
        };
        store()->setLoginUsers(users);
        QCOMPARE(store()->loginUsers().value(), users);
    }

    // A tampered or foreign value reads as nothing, never a crash.
    void tamperedArchivesReadNothing_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage", 9);
        QTest::newRow("truncated")
            << SettingsArchive::archive(QVariantList{QVariantMap{{"a", "b"}}}).chopped(3);
        // A well-formed list, but its entries are numbers instead of maps, so intact bytes alone
        // are not enough.
        QTest::newRow("another shape") << SettingsArchive::archive(QVariantList{1, 2, 3});
        QTest::newRow("nested map") << SettingsArchive::archive(
            QVariantList{QVariantMap{{"a", QVariantMap{{"b", "c"}}}}});
        // Patches a valid archive at offset 10, so it depends on the layout that archive() writes.
        // The bytes 7f ff ff ff make 2147483647, far more than this short array can hold, and the
        // reader must refuse it instead of trying to allocate that much.
        QByteArray huge = SettingsArchive::archive(QString("x"));
        huge.replace(10, 4, QByteArray("\x7f\xff\xff\xff", 4));
        QTest::newRow("huge length") << huge;
        // 14 bytes stating a list of some 4.3 billion entries.
        const QByteArray claim("DLMA\x01\x00\x00\x00\x09\x00\xff\xff\xff\xf0", 14);
        QTest::newRow("list claiming billions of entries") << claim;
        QByteArray record = SettingsArchive::archive(QVariantList{QVariantMap{{"a", "b"}}});
        record.replace(14, 4, QByteArray("\x7f\xff\xff\xff", 4));
        QTest::newRow("record claiming billions of keys") << record;
    }

    // The reader checks each type before it reads a value: a value of another type is never built
    // (an unknown one would have been reported by the stream).
    void otherTypesAreNotBuilt_data() {
        QTest::addColumn<QByteArray>("data");
        // The sizes are given because the literals contain zero bytes, where a plain C string
        // would end. The second piece has 14 bytes: four in front and the ten letters of the name.
        QByteArray user("DLMA\x01\x00\x01\x00\x00\x00", 10);
        user += QByteArray("\x00\x00\x00\x0aNoSuchType", 14);
        QTest::newRow("unknown type") << user;
        QByteArray listOfUnknown("DLMA\x01\x00\x00\x00\x09\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00", 19);
        listOfUnknown += QByteArray("\x00\x00\x00\x0aNoSuchType", 14);
        QTest::newRow("list of an unknown type") << listOfUnknown;
    }

    void otherTypesAreNotBuilt() {
        QFETCH(QByteArray, data);
        // Must come before the reads: from here to the end of this test function, a matching
        // warning fails the test. That catches a reader which returns nothing but has already let
        // the stream try to build the value.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QVariant")));
        UserDefaults::setValue("loginUsers", data);
        UserDefaults::setValue("selectMicId", data);
        QVERIFY(!store()->loginUsers().has_value());
        QVERIFY(store()->selectMicId().isNull());
    }

    void tamperedArchivesReadNothing() {
        QFETCH(QByteArray, data);
        // Writes the bytes directly, past the setters, under both a list key and a text key. Each
        // row thus meets both readers, and an archive that suits one of them is still the wrong
        // kind for the other.
        UserDefaults::setValue("loginUsers", data);
        UserDefaults::setValue("selectMicId", data);
        QVERIFY(!store()->loginUsers().has_value());
        QVERIFY(store()->selectMicId().isNull());
    }

    // The write comes first because init() has removed the file. Only the group and other bits are
    // masked in, so the owner's permissions do not affect the result.
    void settingsFileIsPrivate() {
        store()->setStudentToken("t");
        QVERIFY(QFile::exists(m_file));
        QCOMPARE(QFile::permissions(m_file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // No sync stands between the setter and this independent read, so the setter itself must have
    // flushed the value before returning.
    void writesAreOnDiskAtOnce() {
        store()->setUserPhone("13700000000");
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("13700000000"));
    }

    void oneInstanceAcrossThreads() {
        // Sized in advance so that each thread writes only its own element and the list never
        // reallocates; no lock is needed.
        QList<Singleton*> seen(8, nullptr);
        QList<QThread*> threads;
        for (int i = 0; i < 8; ++i) {
            threads << QThread::create([&seen, i] { seen[i] = Singleton::defaultSingleton(); });
        }
        for (QThread* t : threads) {
            t->start();
        }
        // Waiting for every thread makes the results complete before they are compared below, and
        // a QThread must not be deleted while it runs.
        for (QThread* t : threads) {
            t->wait();
            delete t;
        }
        for (Singleton* s : seen) {
            QCOMPARE(s, Singleton::defaultSingleton());
        }
    }
};

// Creates a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestSingleton)
#include "tst_singleton.moc"
