// Completing the first child's profile: the checks, the choices, the country from the service's
// list, the child's picture uploaded to the object store (real PNG bytes) with the save waiting for
// it, and the road to the home window.
#include "FakeService.h"
#include "MemorySecretStore.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/BlackHud.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "home/GHMyChildernMessageModel.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentDetailWindowController.h"
#include "signin/JK_CompleteStuInfoWindowController.h"
#include "signin/JK_LoginViewController.h"
#include "signin/JK_SelectCountryCollectionViewItem.h"
#include "signin/JK_SelectCountryController.h"
#include "signin/StudentPictureUpload.h"
#include "support/TemporaryFolder.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

// Each test gets a new main window with a sign-in view and opens the profile window from it with
// open(). The service and its object store are shared, and init() puts their state back. Most
// tests fill the form through fillAll(), press gotoHomeBtn() and then judge by the requests the
// service recorded.
class TestCompleteProfile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    MainWindow m_main;
    int m_file = 0;

    // Hands back a shown, active window whose country list has normally arrived, so that
    // pickCountry() can be used straight away. The three entries waited for are those init()
    // registers; change both together.
    JK_CompleteStuInfoWindowController* open() {
        auto* w = new JK_CompleteStuInfoWindowController(m_main.login);
        w->setLoginVC(m_main.login);
        w->showWindow();
        QApplication::setActiveWindow(w->window());
        // The service's country list has arrived (a test that needs it fails on its own otherwise).
        QTest::qWaitFor([&] { return w->networkData().size() == 3; }, 5000);
        return w;
    }

    // QVERIFY and QFAIL return from this helper alone. The failure is recorded, but the calling
    // test goes on with its next line.
    static void pickCountry(JK_CompleteStuInfoWindowController* w, const QString& name) {
        w->gotoSelectAreacode();
        QVERIFY(w->isSelectCountryVC());
        // Gives the event loop a turn before the items are looked up.
        QTest::qWait(1);
        for (auto* item : w->selectCountryVC()
                              ->collectionView()
                              ->widget()
                              ->findChildren<JK_SelectCountryCollectionViewItem*>()) {
            if (item->selectModel().cname() == name) {
                item->clickBtn()->click();
                // Stops at once, since the click closes the picker and the remaining items should
                // not be touched after it.
                return;
            }
        }
        QFAIL("country not listed");
    }

    // Gives all five required answers and leaves the sex at its default. Buttons 2 to 5 are the
    // Chinese levels and 6 to 9 the literacy levels; 3 and 6 are pressed here.
    static void fillAll(JK_CompleteStuInfoWindowController* w) {
        w->nameTF()->setText("王小雨");
        w->ageTF()->setText("7");
        pickCountry(w, "加拿大");
        w->buttonWithTag(3)->click();
        w->buttonWithTag(6)->click();
    }

    // The 64 by 48 size serves as a mark: tests recognise the picked picture by it, in the window
    // and in the uploaded bytes. The format is given apart from the name, so a test can start from
    // a JPG.
    QString writePicture(const QString& name, const char* format) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor("#4DC975"));
        const QString path = m_dir.filePath(name);
        image.save(path, format);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init() {
        useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        m_service.clearReplies();
        m_service.clearRequests();
        // The ids are not consecutive, so a position can't pass for an id: "加拿大" is the second
        // entry but has id "3".
        m_service.setReply("/country/list", QJsonArray{QJsonObject{{"id", "1"}, {"cname", "中国"}},
                                                       QJsonObject{{"id", "3"}, {"cname", "加拿大"}},
                                                       QJsonObject{{"id", "8"}, {"cname", "日本"}}});
        m_service.setReply("/common/getCommonCosCredential", m_service.uploadCredentials());
        // clearReplies() doesn't touch this flag, so a test that set it would otherwise spoil the
        // next ones.
        m_service.setObjectStoreRefuses(false);
        // The id shows up again at the start of the uploaded picture's name and has to be
        // unchanged after the save.
        Singleton::defaultSingleton()->setStudentID("100250");
        m_main = showLogin(std::make_shared<MemorySecretStore>());
        // Loading the sign-in view may have sent requests already; dropping them lets the recorded
        // paths begin with the profile window.
        m_service.clearRequests();
    }

    void cleanup() { m_main = MainWindow(); }

    void checks_data() {
        // The fields are filled in the order they are checked, so the number also names the first
        // one missing: with 2, name and age are given and the toast asks for the country.
        QTest::addColumn<int>("filled"); // how many of name, age, country, level, literacy are given
        QTest::addColumn<QString>("toast");
        QTest::newRow("name") << 0 << "请输入姓名";
        QTest::newRow("age") << 1 << "请输入年龄";
        QTest::newRow("country") << 2 << "请选择国家";
        QTest::newRow("Chinese level") << 3 << "请选择中文水平";
        QTest::newRow("literacy") << 4 << "请选择识字量";
    }

    void checks() {
        QFETCH(int, filled);
        QFETCH(QString, toast);
        auto* w = open();
        if (filled > 0)
            w->nameTF()->setText("王小雨");
        if (filled > 1)
            w->ageTF()->setText("7");
        if (filled > 2)
            pickCountry(w, "中国");
        if (filled > 3)
            w->buttonWithTag(2)->click();
        w->gotoHomeBtn()->click();
        // The whole list is compared: even with all five answers missing there is a single toast,
        // for the first of them.
        QCOMPARE(toastTexts(w->window()), QStringList{toast});
        QTest::qWait(100);
        QCOMPARE(m_service.count("/student/insert"), 0);
    }

    void choicesAndTheInsert() {
        auto* w = open();
        QCOMPARE(w->sex(), QString("1"));
        fillAll(w);
        QCOMPARE(w->countryTF()->text(), QString("加拿大"));
        QVERIFY(!w->isSelectCountryVC());
        // fillAll() pressed button 3, so this also shows that the earlier choice of the group is
        // let go.
        w->buttonWithTag(4)->click(); // another choice of the group replaces the first
        QCOMPARE(w->eduLevel1(), QString("3"));
        QCOMPARE(w->buttonWithTag(4)->accessibleDescription(), QString("已选中"));
        QCOMPARE(w->buttonWithTag(3)->accessibleDescription(), QString("未选中"));
        w->buttonWithTag(1)->click();
        QCOMPARE(w->sex(), QString("2"));
        w->gotoHomeBtn()->click();
        QTRY_COMPARE(m_service.count("/student/insert"), 1);
        const QJsonObject body = m_service.lastBody("/student/insert");
        // The levels are sent as one string, Chinese level first: button 4 gives "3" and button 6
        // gives "5", hence "3,5". registerSource is compared as a number, so the string "4" would
        // fail.
        QCOMPARE(body, (QJsonObject{{"countryId", "3"},
                                    {"educationLevelIds", "3,5"},
                                    {"sex", "2"},
                                    {"age", "7"},
                                    {"headPic", ""},
                                    {"name", "王小雨"},
                                    {"registerSource", 4}}));
        QTRY_VERIFY(toastTexts(w->window()).contains("设置成功"));
        // The home window follows the toast after a pause. This line checks that it isn't there
        // yet, so nothing slow may be put between the two.
        QVERIFY(!w->homeWC());
        QTRY_VERIFY_WITH_TIMEOUT(w->homeWC(), 3000);
        QVERIFY(w->homeWC()->window()->isVisible());
        QVERIFY(!w->window()->isVisible());
        QCOMPARE(w->homeWC()->loginVC(), m_main.login);
        // The home window shows the child just completed; the child's id stays.
        QCOMPARE(Singleton::defaultSingleton()->studentName(), QString("王小雨"));
        QCOMPARE(Singleton::defaultSingleton()->studentID(), QString("100250"));
    }

    // The first profile and the child forms number the levels alike: a child completed here shows
    // its levels in its details window where they were chosen, for every control of both rows.
    void levelsReadTheSameInTheChildDetails_data() {
        QTest::addColumn<int>("chinese");
        QTest::addColumn<int>("words");
        for (int i = 0; i < 4; ++i) {
            // Pairs the rows in opposite directions: (0,3), (1,2), (2,1), (3,0). Each control is
            // used once, and the two positions always differ, so mixing up the rows would be
            // noticed.
            QTest::addRow("Chinese %d, literacy %d", i + 1, 4 - i) << i << 3 - i;
        }
    }

    void levelsReadTheSameInTheChildDetails() {
        QFETCH(int, chinese);
        QFETCH(int, words);
        auto* w = open();
        fillAll(w);
        // With chinese 1 and words 2 this presses buttons 3 and 8, in place of the choices
        // fillAll() made.
        w->buttonWithTag(2 + chinese)->click();
        w->buttonWithTag(6 + words)->click();
        w->gotoHomeBtn()->click();
        QTRY_COMPARE(m_service.count("/student/insert"), 1);
        const QString levels = m_service.lastBody("/student/insert").value("educationLevelIds").toString();
        GHMyChildernMessageModel child;
        child.setStudentID("100250");
        child.setName("王小雨");
        child.setSex("1");
        // Passed on just as it was sent, so the details window has to read the string the profile
        // window wrote.
        child.setEducationLevelIds(levels);
        JK_StudentDetailWindowController details;
        details.setModel(child);
        details.showWindow();
        QTRY_COMPARE(details.nameTF()->text(), QString("王小雨"));
        // Goes through all four places of both rows, so a second button marked as chosen fails
        // too.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(details.buttonArray2().at(i)->accessibleDescription(),
                     i == chinese ? "已选中" : "未选中");
            QCOMPARE(details.buttonArray3().at(i)->accessibleDescription(), i == words ? "已选中" : "未选中");
        }
        // The home window opens with a delay; waiting for it keeps that from falling into the
        // cleanup.
        QTRY_VERIFY_WITH_TIMEOUT(w->homeWC(), 3000);
    }

    // The picture goes to the child: real PNG bytes, and the save waits until it is up.
    void saveWaitsForTheChildsPicture() {
        auto* w = open();
        fillAll(w);
        // Replaces the file dialog, which would block the test. The picture is a JPG, so the PNG
        // found in the store proves it was converted.
        w->setFilePicker([this] { return writePicture("photo.jpg", "JPG"); });
        w->selectHeaderPic();
        // The window shows the picked picture at once, before the upload has ended.
        QVERIFY(w->headerImageV()->pixmap().size() == QSize(64, 48));
        w->gotoHomeBtn()->click(); // at once, while the upload is on its way
        QTRY_COMPARE_WITH_TIMEOUT(m_service.count("/student/insert"), 1, 10000);
        const QStringList order = m_service.paths();
        // indexOf() gives -1 for a path that is missing. Because the chain starts at 0 or above
        // and each step has to be greater, it proves that all three requests were made as well as
        // their order.
        const int credentials = int(order.indexOf("/common/getCommonCosCredential"));
        const int upload = int(order.indexOf(QRegularExpression("^PUT /cos/.*")));
        QVERIFY2(credentials >= 0 && upload > credentials && order.indexOf("/student/insert") > upload,
                 qPrintable(order.join(", ")));
        QCOMPARE(m_service.lastBody("/common/getCommonCosCredential"), (QJsonObject{{"fileDirType", 2}}));
        QCOMPARE(m_service.stored().size(), 1);
        const auto& object = m_service.stored().first();
        QVERIFY(object.path.startsWith("/edu-upload/headpic/student/100250-"));
        QVERIFY(object.path.endsWith(".png"));
        QVERIFY(object.body.startsWith("\x89PNG\r\n\x1a\n"));
        QImage uploaded;
        QVERIFY(uploaded.loadFromData(object.body, "PNG"));
        QCOMPARE(uploaded.size(), QSize(64, 48));
        // The saved address is the region from the credentials, base URL plus "/cos", followed by
        // the stored "/<bucket>/<key>".
        QCOMPARE(m_service.lastBody("/student/insert").value("headPic").toString(),
                 m_service.baseUrl() + "/cos" + QString::fromUtf8(object.path));
        QCOMPARE(m_service.count("/customer/info/edit"), 0); // not the account's picture
    }

    void failedUploadStopsTheSave() {
        m_service.setObjectStoreRefuses(true);
        auto* w = open();
        fillAll(w);
        w->setFilePicker([this] { return writePicture("photo.png", "PNG"); });
        w->selectHeaderPic();
        w->gotoHomeBtn()->click();
        // Idle is the state after a refusal. The upload has to be over before the count below
        // means anything.
        QTRY_COMPARE_WITH_TIMEOUT(w->pictureUpload()->state(), StudentPictureUpload::State::Idle, 10000);
        // Shows that the save pressed during the upload is dropped with it and doesn't come
        // through later.
        QTest::qWait(200);
        QCOMPARE(m_service.count("/student/insert"), 0);
        QVERIFY(w->headerImageV()->pixmap().size() != QSize(64, 48)); // back to the default picture
        // The next press saves without a picture.
        w->gotoHomeBtn()->click();
        QTRY_COMPARE(m_service.count("/student/insert"), 1);
        QCOMPARE(m_service.lastBody("/student/insert").value("headPic").toString(), QString(""));
    }

    // The copy of the picture made for the upload is the user's alone while it waits for the
    // upload (0600 in a folder of 0700, not loose in the temporary folder), and none is left once
    // the upload has ended, stored or refused.
    void pictureCopyIsPrivateAndGoesWhenDone_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        QTest::newRow("refused by the store") << true;
    }

    void pictureCopyIsPrivateAndGoesWhenDone() {
        QFETCH(bool, refused);
        // Written before `temporary` is set up, and the picker just returns its path, so the test
        // writes no further PNG while copies are being looked for.
        const QString picture = writePicture("photo.png", "PNG");
        TemporaryFolder temporary;
        QList<TemporaryFolder::File> seen;
        const QJsonObject credentials = m_service.uploadCredentials();
        // The credentials request is the moment to look: the copy is already written and the
        // upload hasn't begun. The handler refers to locals of this test; init() clears it before
        // the next window opens.
        m_service.setHandler("/common/getCommonCosCredential", [&](const LocalHttpServer::Request&) {
            seen += temporary.files(QStringLiteral(".png")); // written, about to go
            return LocalHttpServer::json(FakeService::envelope(200, credentials, QString()));
        });
        m_service.setObjectStoreRefuses(refused);
        auto* w = open();
        w->setFilePicker([picture] { return picture; });
        w->selectHeaderPic();
        // The two rows end in different states, so the wait is for leaving Uploading and not for
        // one certain state.
        QTRY_VERIFY_WITH_TIMEOUT(w->pictureUpload()->state() != StudentPictureUpload::State::Uploading,
                                 10000);
        QCOMPARE(m_service.stored().size(), refused ? 0 : 1);
        QCOMPARE(seen.size(), 1);
        // Printed in octal, so a failure shows the mode in its usual form.
        QCOMPARE(QString::number(seen.first().mode, 8), QStringLiteral("600"));
        QCOMPARE(QString::number(seen.first().folderMode, 8), QStringLiteral("700"));
        QVERIFY2(!seen.first().inTheFolderItself, qPrintable(seen.first().path));
        // Polled because the file may be removed a little after the state changes.
        QTRY_VERIFY(temporary.files(QStringLiteral(".png")).isEmpty());
    }

    void notAPictureChangesNothing() {
        auto* w = open();
        w->setFilePicker([this] { return m_dir.path(); }); // a directory
        w->selectHeaderPic();
        // For something that isn't a picture not even an upload object is made.
        QVERIFY(!w->pictureUpload());
        w->setFilePicker([] { return QString(); }); // cancelled
        w->selectHeaderPic();
        QTest::qWait(100);
        // One wait covers both attempts, the directory and the cancelled dialog.
        QCOMPARE(m_service.count("/common/getCommonCosCredential"), 0);
    }

    void countryListFailureLeavesThePickerEmpty() {
        m_service.setFailure("/country/list", 500, "服务器繁忙");
        // Built by hand because open() would spend its full 5 s waiting for three countries that
        // never arrive.
        auto* w = new JK_CompleteStuInfoWindowController(m_main.login);
        w->showWindow();
        QTRY_VERIFY(toastTexts(w->window()).contains("服务器繁忙"));
        w->gotoSelectAreacode();
        QVERIFY(w->selectCountryVC()->indexDataSource().isEmpty());
        // Even without entries the picker opens at its usual place and size.
        QCOMPARE(w->selectCountryVC()->view()->geometry(), QRect(51, 326, 320, 349));
    }

    void closingReturnsToTheSignIn() {
        auto* w = open();
        // Hidden by hand so that its being visible at the end can only come from closeAction().
        m_main.window->hide();
        w->closeAction();
        QVERIFY(!w->window()->isVisible());
        QVERIFY(m_main.window->isVisible());
    }
};

QTEST_MAIN(TestCompleteProfile)
#include "tst_completeprofile.moc"
