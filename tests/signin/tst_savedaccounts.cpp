// The saved accounts: five newest first, one per phone, passwords only in the secret store, and the
// desktop keychain itself (Secret Service) when the test run provides one.
#include "MemorySecretStore.h"
#include "core/Singleton.h"
#include "platform/KeychainSecretStore.h"
#include "platform/SettingsArchive.h"
#include "platform/UserDefaults.h"
#include "signin/SavedAccounts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// The defaults describe the common case, a remembered account without automatic sign-in, so a test
// names only the flags it is about.
QVariantMap entry(const QString& phone, bool remember = true, bool autoLogin = false) {
    return SavedAccounts::signInEntry("+86", phone, remember, autoLogin);
}

// Reads the list back from the settings instead of trusting what SavedAccounts returned. A list
// that was never saved and an empty one look the same here; a test that needs the difference asks
// loginUsers() itself.
QVariantList stored() {
    return Singleton::defaultSingleton()->loginUsers().value_or(QVariantList());
}

// Waits for the answers of the store's jobs.
void settle() {
    // qWait runs the event loop, so answers that are delivered through it arrive before the checks
    // that follow.
    QTest::qWait(20);
}

} // namespace

// Most tests share one MemorySecretStore with a SavedAccounts object, pass the list returned by
// one call into the next as the working list, and then compare two places: the list in the
// settings and the passwords in the store. The list must keep order and flags but no password; the
// store must hold passwords of remembered accounts only. The last test leaves SavedAccounts out
// and runs the keychain store against a real Secret Service.
class TestSavedAccounts : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counts up over the whole run, so no two tests get the same settings file name.
    int m_file = 0;

private slots:
    void init() {
        // QtTest calls init() before each test and each data row. Every one therefore starts with
        // a file that does not exist yet and sees no accounts of the test before it.
        qputenv("DOLMESK_SETTINGS_FILE", m_dir.filePath(QString("s%1.ini").arg(++m_file)).toUtf8());
    }

    void newestFirstAtMostFive() {
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        QVariantList working;
        // Records 13800000001 to 13800000006 with the passwords pw1 to pw6. The sixth sign-in
        // exceeds the limit of five and pushes out the first.
        for (int i = 1; i <= 6; ++i) {
            working =
                accounts.recordSignIn(working, entry(QString("1380000000%1").arg(i)), QString("pw%1").arg(i));
        }
        settle();
        QCOMPARE(SavedAccounts::phones(stored()),
                 (QStringList{"13800000006", "13800000005", "13800000004", "13800000003", "13800000002"}));
        // The returned list has to equal the saved one, since the caller goes on working with it
        // and passes it into the next call.
        QCOMPARE(working, stored());
        // The oldest left the list and its password left the keychain.
        QVERIFY(!secrets->secrets.contains("13800000001"));
        QCOMPARE(secrets->secrets.value("13800000004"), QString("pw4"));
    }

    void signingInAgainMovesTheEntryFirst() {
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        QVariantList working;
        for (const QString& phone : {"1", "2", "3", "4", "5"}) {
            working = accounts.recordSignIn(working, entry(phone), "old");
        }
        // Before this call the order is 5, 4, 3, 2, 1. Phone 2 is taken from its old place and put
        // in front, so the list stays at five and no other account is pushed out.
        working = accounts.recordSignIn(working, entry("2", true, true), "new");
        settle();
        QCOMPARE(SavedAccounts::phones(stored()), (QStringList{"2", "5", "4", "3", "1"}));
        // The entry is replaced and not merely moved: the earlier sign-in had automatic sign-in
        // off.
        QCOMPARE(stored().first().toMap().value("isSelectAuto").toBool(), true);
        QCOMPARE(secrets->secrets.value("2"), QString("new"));
    }

    // The settings file never holds a password; the entry keeps its shape with an empty one.
    void passwordsStayOutOfTheSettingsFile() {
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        accounts.recordSignIn({}, entry("13900139000"), "Abc12345");
        settle();
        const QVariantMap saved = stored().first().toMap();
        // QVariantMap returns its keys sorted, so this compares the set of fields, whatever the
        // order in which they were written.
        QCOMPARE(saved.keys(),
                 (QStringList{"areaCode", "isSelectAuto", "isSelectRemember", "password", "phone"}));
        QCOMPARE(saved.value("password").toString(), QString(""));
        QFile file(UserDefaults::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY(!contents.contains("Abc12345"));
        // The password must not appear in encoded form either, so its base64 text is searched for
        // as well.
        QVERIFY(!contents.contains(QString("Abc12345").toUtf8().toBase64()));
        QCOMPARE(secrets->secrets.value("13900139000"), QString("Abc12345"));
    }

    void notRememberedForgetsThePassword() {
        auto secrets = std::make_shared<MemorySecretStore>();
        // A password is already stored for this phone. The test thus shows that signing in without
        // remembering removes it, and not just that the typed one is not written.
        secrets->secrets.insert("5", "earlier");
        SavedAccounts accounts(secrets);
        accounts.recordSignIn({}, entry("5", false), "typed");
        settle();
        QVERIFY(!secrets->secrets.contains("5"));
        QCOMPARE(stored().first().toMap().value("isSelectRemember").toBool(), false);
    }

    void withoutAKeychainNothingIsRemembered() {
        auto secrets = std::make_shared<MemorySecretStore>();
        // Makes the store act as if there were no keychain. The account itself still has to be
        // saved, only without its password.
        secrets->available = false;
        SavedAccounts accounts(secrets);
        accounts.recordSignIn({}, entry("7"), "secret");
        settle();
        // The starting text tells an empty answer from no answer at all: the callback must run and
        // replace it.
        QString read = "unset";
        accounts.readPassword("7", this, [&](const QString& p) { read = p; });
        QTRY_COMPARE(read, QString());
        QCOMPARE(stored().first().toMap().value("password").toString(), QString(""));
    }

    // An entry written by an older version with its password in the file: the password moves to the
    // keychain and the file forgets it.
    void passwordsFoundInTheFileMoveToTheKeychain() {
        // Writes the list straight to the settings, past SavedAccounts, because recordSignIn would
        // never leave a password in it.
        Singleton::defaultSingleton()->setLoginUsers({QVariantMap{
            {"areaCode", "+86"}, {"phone", "8"}, {"password", "plain"}, {"isSelectRemember", true}}});
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        // Loading is what triggers the move. Both the returned list and the saved one must have an
        // empty password afterwards.
        const QVariantList loaded = accounts.load();
        settle();
        QCOMPARE(loaded.first().toMap().value("password").toString(), QString(""));
        QCOMPARE(stored().first().toMap().value("password").toString(), QString(""));
        QCOMPARE(secrets->secrets.value("8"), QString("plain"));
    }

    void registrationAddsOnlyANewPhone() {
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        QVariantList working;
        for (const QString& phone : {"1", "2", "3"}) {
            working = accounts.recordSignIn(working, entry(phone), "p");
        }
        // Phone 2 is known, so nothing changes, not even its position. This differs from signing
        // in again, which moves the entry to the front.
        accounts.recordRegistration(SavedAccounts::registrationEntry("+86", "2"));
        QCOMPARE(SavedAccounts::phones(stored()), (QStringList{"3", "2", "1"}));
        accounts.recordRegistration(SavedAccounts::registrationEntry("+852", "9"));
        QCOMPARE(SavedAccounts::phones(stored()), (QStringList{"9", "3", "2", "1"}));
        const QVariantMap registered = stored().first().toMap();
        // A registration entry has no remember or automatic sign-in flag. Code that reads them
        // with toBool() gets false.
        QCOMPARE(registered, (QVariantMap{{"areaCode", "+852"}, {"phone", "9"}, {"password", ""}}));
    }

    void removingAnEntryForgetsItsPassword() {
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        QVariantList working = accounts.recordSignIn({}, entry("1"), "p1");
        working = accounts.recordSignIn(working, entry("2"), "p2");
        settle();
        // The newest account is first, so last() is phone 1, the one recorded first.
        working = accounts.remove(working, working.last().toMap());
        settle();
        QCOMPARE(SavedAccounts::phones(stored()), QStringList{"2"});
        QVERIFY(!secrets->secrets.contains("1"));
        working = accounts.remove(working, working.first().toMap());
        QVERIFY(stored().isEmpty());
        QVERIFY(Singleton::defaultSingleton()->loginUsers().has_value()); // an empty list, not nothing
    }

    // An empty expected value means that the store holds nothing for the phone, since value()
    // gives an empty string for a missing key.
    void passwordResetUpdatesOrClears_data() {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("remembered account takes the new password") << true << true << "new-pass";
        QTest::newRow("account without remember keeps none") << true << false << "";
        QTest::newRow("unknown phone keeps none") << false << false << "";
    }

    void passwordResetUpdatesOrClears() {
        QFETCH(bool, saved);
        QFETCH(bool, remembered);
        QFETCH(QString, expected);
        auto secrets = std::make_shared<MemorySecretStore>();
        SavedAccounts accounts(secrets);
        if (saved) {
            accounts.recordSignIn({}, entry("13700137000", remembered), "old-pass");
        }
        secrets->secrets.insert("13700137000", "stale"); // whatever was stored before
        // Where the account is unknown or not remembered, the stale password must go as well:
        // after the reset it would no longer be valid.
        accounts.passwordWasReset("13700137000", "new-pass");
        settle();
        QCOMPARE(secrets->secrets.value("13700137000"), expected);
    }

    // The real desktop keychain: write, read back, remove. Skipped only where no Secret Service runs.
    void desktopKeychainRoundTrip() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("no D-Bus session: the test run starts one with a keychain");
        }
        KeychainSecretStore keychain(QStringLiteral("Dolmesk tests"));
        // The random part keeps the key apart from entries of other runs in the same keychain.
        const QString key = "phone-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
        // Three states in one number: -1 while there is no answer, 0 for a failed write, 1 for
        // success.
        int written = -1;
        keychain.writeSecret(key, "Abc12345", this, [&](bool ok) { written = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(written != -1, 10000);
        // A session bus may run without a keychain behind it. A failed first write is taken as
        // that case and skips the test.
        if (!written) {
            QSKIP("no Secret Service on this session bus");
        }
        QString read;
        bool found = false;
        // Counts answers because the value of found alone cannot show whether a callback has run.
        // The second read waits for 2, so it does not take the first answer for its own.
        int answers = 0;
        keychain.readSecret(key, this, [&](bool f, const QString& s) {
            found = f;
            read = s;
            ++answers;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 10000);
        QVERIFY(found);
        QCOMPARE(read, QString("Abc12345"));
        int removed = -1;
        keychain.removeSecret(key, this, [&](bool ok) { removed = ok; });
        // Waits for 1 and not just for an answer, so a failed removal fails the test.
        QTRY_COMPARE_WITH_TIMEOUT(removed, 1, 10000);
        keychain.readSecret(key, this, [&](bool f, const QString&) {
            found = f;
            ++answers;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 10000);
        // found was still true from the first read, so false here can only come from the read
        // after the removal.
        QVERIFY(!found);
    }
};

QTEST_GUILESS_MAIN(TestSavedAccounts)
#include "tst_savedaccounts.moc"
