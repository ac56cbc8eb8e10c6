// Text, colour, time and formatter helpers, the decryption helper and the shared models.
#include "core/AgeFormatter.h"
#include "core/AppConfig.h"
#include "core/AreaModel.h"
#include "core/GHUploadImageModel.h"
#include "core/GH_Tools.h"
#include "core/JKHomeCourseStudentListModel.h"
#include "core/JK_LiveModel.h"
#include "core/NSColor.h"
#include "core/NSString.h"
#include "core/OnlyIntegerValueFormatter.h"
#include "core/OutgoingPicture.h"
#include "platform/JsonMapper.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <openssl/evp.h>

namespace {

// Counterpart of NSString::decrypt: AES-128 in ECB mode with OpenSSL's default padding, then
// Base64. OpenSSL reads 16 bytes from the key pointer whatever the array's length, so callers must
// pass at least 16 bytes. Three bytes of text give one padded block of 16 bytes and 24 Base64
// characters.
QString encrypt(const QByteArray& plain, const QByteArray& key) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 32, '\0');
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()), nullptr);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    // The last padded block goes behind the n bytes already written. For a text shorter than one
    // block n is 0 and the whole output comes from this call.
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(n + tail);
    return QString::fromLatin1(out.toBase64());
}

} // namespace

class TestCoreHelpers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Fixed zone with a DST change for the time helpers.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library take up the changed TZ before a test converts a time; the expected
        // times further down depend on this zone.
        tzset();
    }

    void textHelpers() {
        QVERIFY(NSString::isEmptyString(QString()));
        QVERIFY(NSString::isEmptyString(""));
        QVERIFY(NSString::isEmptyString("(null)"));
        QVERIFY(NSString::isEmptyString("<null>"));
        QVERIFY(!NSString::isEmptyString(" (null)"));
        QVERIFY(!NSString::isEmptyString(" "));
        QCOMPARE(NSString::trimString(" \n\t \r\n"), QString(""));
        QCOMPARE(NSString::trimString("  a b \n"), QString("a b"));
    }

    void lettersOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("notOnlyLetters");
        // The result is true when the text holds something other than the letters A to Z in either
        // case, so an empty text gives false and Chinese characters give true.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "China" << false;
        QTest::newRow("digit") << "abc1" << true;
        QTest::newRow("blank") << "a b" << true;
        QTest::newRow("plus") << "+86" << true;
        QTest::newRow("chinese") << "中国" << true;
    }

    void lettersOnly() {
        QFETCH(QString, text);
        QFETCH(bool, notOnlyLetters);
        QCOMPARE(NSString::deptPassInputShouldAlpha(text), notOnlyLetters);
    }

    void changeColor() {
        // Start 0 and length 2 cover the first two characters, and the rest stays outside the
        // single run.
        const AttributedString s = NSString::changeColor("上课ID: 12", QColor(Qt::red), 0, 2);
        QCOMPARE(s.runs().size(), 1);
        QVERIFY(s.toHtml().contains("<span style=\"color:#ff0000\">上课</span>"));
        QVERIFY(NSString::changeColor("<b>", QColor(), 0, 1).toHtml() == "&lt;b&gt;");
    }

    void decrypt() {
        const QString key = AppConfig::replayKey();
        QCOMPARE(key, QString("KtqbNmZeRuyAfWjc"));
        const QByteArray url = "https://media.example.com/replay/课堂-1.mp4?x=1&y=2";
        const QString cipher = encrypt(url, key.toUtf8());
        QCOMPARE(NSString::decrypt(cipher, key), QString::fromUtf8(url));
        // Line breaks and blanks inside the Base64 are skipped.
        QString broken = cipher;
        broken.insert(8, "\n ");
        QCOMPARE(NSString::decrypt(broken, key), QString::fromUtf8(url));
        QCOMPARE(NSString::decryptChecked(cipher, key).value(), QString::fromUtf8(url));
        // A short key is zero-filled.
        QCOMPARE(NSString::decrypt(encrypt("abc", QByteArray("short").leftJustified(16, '\0')), "short"),
                 QString("abc"));
    }

    void decryptFailures_data() {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("key");
        const QString good = encrypt("https://a.example/v.mp4", "KtqbNmZeRuyAfWjc");
        QTest::newRow("wrong key") << good << "AAAAAAAAAAAAAAAA";
        QTest::newRow("not base64") << "!!!***"
                                    << "KtqbNmZeRuyAfWjc";
        QTest::newRow("empty") << ""
                               << "KtqbNmZeRuyAfWjc";
        // The 23-byte text is padded to 32 bytes, which is 44 Base64 characters. Eight fewer leave
        // 36 characters or 27 bytes, no whole number of 16-byte blocks.
        QTest::newRow("truncated") << good.left(good.size() - 8) << "KtqbNmZeRuyAfWjc";
    }

    void decryptFailures() {
        QFETCH(QString, cipher);
        QFETCH(QString, key);
        const QString plain = NSString::decrypt(cipher, key);
        QVERIFY(plain.isEmpty() || plain.isNull());
        QVERIFY(!NSString::decryptChecked(cipher, key).has_value() || plain.isNull());
    }

    void decryptNonUtf8GivesNothing() {
        // Decryption itself succeeds here, with the right key and padding; the result is dropped
        // because 0xFF cannot occur in UTF-8.
        const QString cipher = encrypt(QByteArray("\xff\xfe\xfd", 3), "KtqbNmZeRuyAfWjc");
        QVERIFY(NSString::decrypt(cipher, "KtqbNmZeRuyAfWjc").isNull());
        QVERIFY(!NSString::decryptChecked(cipher, "KtqbNmZeRuyAfWjc").has_value());
    }

    void hexColours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("accent") << "#4DC975" << QColor(0x4D, 0xC9, 0x75);
        QTest::newRow("no hash lower") << "4dc975" << QColor(0x4D, 0xC9, 0x75);
        QTest::newRow("three digits") << "#999" << QColor(0x99, 0x99, 0x99);
        QTest::newRow("two hashes three digits") << "##abc" << QColor(0xAA, 0xBB, 0xCC);
        // Of eight digits the first two are dropped, and the alpha stays 255 whatever they say.
        QTest::newRow("eight digits") << "FF336699" << QColor(0x33, 0x66, 0x99);
        QTest::newRow("too many digits") << "123456789" << QColor(255, 255, 255);
        // Six characters, but reading ends at the G, so the value is 0x12 and lands in the blue
        // part. With no digit at all the value is 0, which is black, while too many digits give
        // white.
        QTest::newRow("stops at non-hex") << "12G456" << QColor(0, 0, 0x12);
        QTest::newRow("no digits") << "zz" << QColor(0, 0, 0);
        QTest::newRow("empty") << "" << QColor(0, 0, 0);
    }

    void hexColours() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const QColor c = NSColor::colorWithHexString(text);
        QCOMPARE(c, colour);
        QCOMPARE(c.alpha(), 255);
    }

    void ageFormatter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("check");
        const int accept = int(AgeFormatter::Check::Accept);
        const int silent = int(AgeFormatter::Check::RefuseSilently);
        const int beep = int(AgeFormatter::Check::RefuseWithBeep);
        // An empty field must pass, or the user could not clear it to type another age.
        QTest::newRow("empty") << "" << accept;
        QTest::newRow("7") << "7" << accept;
        QTest::newRow("99") << "99" << accept;
        QTest::newRow("blank 42") << " 42" << accept;
        QTest::newRow("-5") << "-5" << accept;
        QTest::newRow("0") << "0" << silent;
        QTest::newRow("100") << "100" << silent;
        QTest::newRow("250") << "250" << silent;
        QTest::newRow("5a") << "5a" << beep;
        QTest::newRow("minus") << "-" << beep;
    }

    void ageFormatter() {
        QFETCH(QString, text);
        QFETCH(int, check);
        QCOMPARE(int(AgeFormatter::checkPartialString(text)), check);
    }

    void integerFormatter() {
        QVERIFY(OnlyIntegerValueFormatter::isPartialStringValid(""));
        QVERIFY(OnlyIntegerValueFormatter::isPartialStringValid("123"));
        QVERIFY(!OnlyIntegerValueFormatter::isPartialStringValid("12.5"));
        QVERIFY(!OnlyIntegerValueFormatter::isPartialStringValid("abc"));
    }

    void timeText_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        // 2026-03-29 01:30:00 UTC is 03:30 CEST, just after the change to summer time.
        QTest::newRow("seconds") << qint64(1774747800) << ""
                                 << "2026-03-29 03:30:00";
        // The 13-digit value is cut down to seconds, so its 999 ms do not show; an empty pattern
        // means yyyy-MM-dd HH:mm:ss.
        QTest::newRow("milliseconds") << qint64(1774747800999) << ""
                                      << "2026-03-29 03:30:00";
        QTest::newRow("pattern") << qint64(1774747800000) << "HH:mm"
                                 << "03:30";
        // One hour earlier in UTC but two on the clock, 01:30 against 03:30, since the hour from
        // 02:00 to 03:00 is skipped that day.
        QTest::newRow("before the change") << qint64(1774744200000) << "HH:mm"
                                           << "01:30";
        // The digit count decides the unit: 12 digits are taken as milliseconds, 11 as seconds. So
        // 100000000000 is 10^8 seconds, in March 1973, while the smaller 10000000000 lands in
        // 2286.
        QTest::newRow("12 digits are ms") << qint64(100000000000) << "yyyy-MM-dd"
                                          << "1973-03-03";
        QTest::newRow("11 digits are s") << qint64(10000000000) << "yyyy"
                                         << "2286";
    }

    void timeText() {
        QFETCH(qint64, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(GH_Tools::transToTimeStemp(value, pattern), text);
    }

    void dateTextToMilliseconds() {
        // Local midnight, also on the day the clocks change.
        QCOMPARE(GH_Tools::DateStringToTimeStemp("2026-03-29", "yyyy-MM-dd"), qint64(1774738800000));
        // The two midnights lie 82800000 ms apart, 23 hours and not 24, because the 29th loses an
        // hour; adding a fixed day length would miss it.
        QCOMPARE(GH_Tools::DateStringToTimeStemp("2026-03-30", "yyyy-MM-dd"), qint64(1774821600000));
        QCOMPARE(GH_Tools::DateStringToTimeStemp("29/03/2026", "yyyy-MM-dd"), qint64(0));
    }

    void oneHourBefore() {
        QCOMPARE(GH_Tools::oneHoursBefore(1774747800123), qint64(1774744200000));
        QCOMPARE(GH_Tools::oneHoursBefore(1774747800), qint64(1774744200000));
        // Unlike transToTimeStemp, this function takes 12 digits as seconds: 10^11 s is 10^14 ms,
        // less 3600000 ms for the hour. The two limits differ, so a shared helper would change one
        // of the results.
        QCOMPARE(GH_Tools::oneHoursBefore(100000000000), qint64(99999996400000));
    }

    void currentTime() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(qAbs(GH_Tools::currentTimeStemp() - now) <= 1);
    }

    void gradient() {
        const GHGradientLayer g = GH_Tools::changVerticalColorWithWidth(80, 30, Qt::red, Qt::blue);
        QCOMPARE(g.frame, QRectF(0, 0, 80, 30));
        // The layer's points are in units of its size, from top to bottom; gradient() turns them
        // into pixels, so the end (0, 1) becomes (0, 30) for a height of 30.
        QCOMPARE(g.startPoint, QPointF(0, 0));
        QCOMPARE(g.endPoint, QPointF(0, 1));
        QCOMPARE(g.gradient().stops().first().second, QColor(Qt::red));
        QCOMPARE(g.gradient().finalStop(), QPointF(0, 30));
    }

    void rosterEntryMapping() {
        const auto doc =
            QJsonDocument::fromJson("{\"id\":\"s-1\",\"studentID\":\"ignored\",\"name\":\"小红\","
                                    "\"cupCount\":7,\"headPic\":\"http://x/1.png\",\"age\":8}");
        const auto m = JsonMapper::modelWithDictionary<JKHomeCourseStudentListModel>(doc.object());
        // The student id comes from the key id; the key studentID in the same object must not
        // override it. Numbers and texts convert both ways: age 8 becomes text, and a cupCount of
        // "3" further down becomes a number.
        QCOMPARE(m.studentID(), QString("s-1"));
        QCOMPARE(m.name(), QString("小红"));
        QCOMPARE(m.cupCount(), qint64(7));
        QCOMPARE(m.age(), QString("8"));
        const auto none = JsonMapper::modelWithDictionary<JKHomeCourseStudentListModel>(
            QJsonDocument::fromJson(R"({"name":"x","cupCount":"3"})").object());
        QVERIFY(none.studentID().isNull());
        QCOMPARE(none.cupCount(), qint64(3));
    }

    void uploadModelMapping() {
        const auto doc = QJsonDocument::fromJson(
            "{\"region\":\"http://127.0.0.1:1/"
            "cos\",\"bucket\":\"b\",\"expiredTime\":\"1700000000\",\"fileDir\":\"head\","
            R"("credentials":{"sessionToken":"st","tmpSecretId":"id","tmpSecretKey":"key"},"startTime":null})");
        const auto m = JsonMapper::modelWithDictionary<GHUploadImageModel>(doc.object());
        QCOMPARE(m.region(), QString("http://127.0.0.1:1/cos"));
        QCOMPARE(m.credentials().tmpSecretKey(), QString("key"));
        QCOMPARE(m.credentials().sessionToken(), QString("st"));
        QVERIFY(m.startTime().isNull());
    }

    // A picture is made ready on a worker thread and the answer comes back on the GUI thread, unless
    // its receiver went meanwhile: then nothing is answered and a file made for it is removed.
    void outgoingPicturesAreMadeReadyOffTheGuiThread() {
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.jpg"));
        auto workedOn = std::make_shared<QThread*>(nullptr);
        // Copies are captured, not references, because the worker thread may still run this after
        // the calling scope has gone on.
        const auto work = [workedOn, made] {
            *workedOn = QThread::currentThread();
            QFile file(made);
            file.open(QIODevice::WriteOnly);
            file.write("jpeg");
            return OutgoingPicture::Result{OutgoingPicture::Outcome::Ready, made, true, QSize(1, 1)};
        };
        QThread* answeredOn = nullptr;
        QString answer;
        {
            QObject receiver;
            OutgoingPicture::prepare(work, &receiver, [&](const OutgoingPicture::Result& r) {
                answeredOn = QThread::currentThread();
                answer = r.path;
            });
            QTRY_COMPARE(answer, made);
        }
        QVERIFY(*workedOn && *workedOn != QThread::currentThread());
        QCOMPARE(answeredOn, QThread::currentThread());
        QVERIFY(QFile::exists(made));

        answer.clear();
        auto receiver = std::make_unique<QObject>();
        // The worker may finish before the receiver is reset, but the answer needs the GUI
        // thread's event loop, which does not run in between. The receiver is therefore gone when
        // the answer is due, whichever side is faster.
        OutgoingPicture::prepare(work, receiver.get(),
                                 [&](const OutgoingPicture::Result& r) { answer = r.path; });
        receiver.reset();
        // First the worker has to end, then the events it posted are delivered by hand; the other
        // way round the checks could run before the answer had its chance to arrive.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QVERIFY(answer.isEmpty());
        // The first call left this file in place, as its receiver took the result; the second call
        // wrote it again and must remove it.
        QVERIFY(!QFile::exists(made));
    }

    void newModelsAreEmpty() {
        const AreaModel area;
        QVERIFY(area.id().isNull() && area.cname().isNull() && area.phone_code().isNull());
        JK_LiveModel live;
        QCOMPARE(live.roomID(), 0);
        QVERIFY(!live.openPainting());
        // The largest value must come back unchanged, so the setter may not narrow or clamp the
        // room number.
        live.setRoomID(std::numeric_limits<qint32>::max());
        QCOMPARE(live.roomID(), std::numeric_limits<qint32>::max());
    }
};

QTEST_MAIN(TestCoreHelpers)
#include "tst_corehelpers.moc"
