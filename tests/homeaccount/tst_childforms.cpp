// The child forms: adding a child (checks, the request, a picture uploaded before the save) and a
// child's details (filling, birthdays without a 1970 date, levels that go back unchanged, the
// name limit, the save and what it changes in the session store).
#include "FakeService.h"
#include "HomeAccountKit.h"
#include "SigninTestKit.h"
#include "core/RoundImageView.h"
#include "core/Singleton.h"
#include "home/BirthdayCalendarArea.h"
#include "home/ChildPicturePicker.h"
#include "home/GHMyChildernMessageModel.h"
#include "home/JK_AddStudentWindowController.h"
#include "home/JK_StudentDetailWindowController.h"
#include "platform/JsonMapper.h"
#include "widgets/AgeCalendarView.h"
#include "widgets/YQCalendarEachDay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace HomeAccountKit;

namespace {

// Builds a child the way the list does, from JSON through the mapper, so birthday and levels stay
// the raw texts of the service. The name is fixed to "王小红", also for id 100231.
GHMyChildernMessageModel childModel(const QString& id, const QString& birthday, const QString& levels,
                                    const QString& sex = "1") {
    return JsonMapper::modelWithDictionary<GHMyChildernMessageModel>(
        childRecord(id, "王小红", birthday, levels, sex));
}

// Clicks the day as a user would. It searches the cells the calendar holds at that moment, so
// callers first move the calendar to the right month, or ask for a day in the month it already
// shows. If no cell matches, QFAIL marks the test as failed but leaves only this function.
void pickDay(AgeCalendarView* calendar, const QString& date) {
    for (YQCalendarEachDay* cell : calendar->cells()) {
        if (cell->dateString() == date) {
            cell->lab()->click();
            return;
        }
    }
    QFAIL(qPrintable("no cell for " + date));
}

} // namespace

// Two forms are tested with the same kit: addForm() gives an empty one for a new child,
// detailFor() one filled from a record. Tests press the buttons by tag or name and compare
// complete request bodies. signIn makes 100231 the current child, and so that id decides whether a
// save may change the session store.
class TestChildForms : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FakeService m_service;
    int m_file = 0;

    // The caller owns the form, so it is destroyed at the end of the test, before the service and
    // the folder its picker writes to.
    std::unique_ptr<JK_AddStudentWindowController> addForm() {
        auto form = std::make_unique<JK_AddStudentWindowController>();
        form->setFilePicker([this] { return pictureFile(m_dir.path()); });
        form->showWindow();
        return form;
    }

    // A form whose checks all pass: name, a birthday, Chinese level tag 3 and literacy tag 7.
    void fill(JK_AddStudentWindowController& form) {
        form.nameTF()->setText("王小刚");
        form.clickShowCalendar();
        // Turns the calendar to March 2016; the birthday itself is then chosen by a click on the
        // 15th.
        form.CalendarView()->setSelectString("2016-03-01");
        pickDay(form.CalendarView(), "2016-03-15");
        // In these tests a button's tag is the level id plus one: tags 3 and 7 are sent as "2,6".
        form.buttonWithTag(3)->click();
        form.buttonWithTag(7)->click();
    }

    // The picker and the model are set before the window is shown. The fields are filled a little
    // later through the event loop, so events are run here, and tests still wait for the name
    // before they read the rest.
    std::unique_ptr<JK_StudentDetailWindowController> detailFor(const GHMyChildernMessageModel& child) {
        auto detail = std::make_unique<JK_StudentDetailWindowController>();
        detail->setFilePicker([this] { return pictureFile(m_dir.path()); });
        detail->setModel(child);
        detail->showWindow();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return detail;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_service.start());
        // Fixes the zone in which timestamps become days. 1457996400000 is 23:00 UTC on 14 March
        // 2016, which is midnight on 15 March in Berlin; in UTC the expected "2016-03-15" would be
        // a day off. tzset makes the C library read the new value.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init() {
        SigninTestKit::useFreshSettings(m_dir.filePath(QString("settings%1.ini").arg(++m_file)));
        signIn();
        m_service.clearReplies();
        m_service.clearRequests();
        // Reset for each row, because the picture test may leave the store refusing uploads.
        m_service.setObjectStoreRefuses(false);
    }

    // A tag of 0 means that no button of that group is pressed. The rows show the order of the
    // checks: name, birthday, Chinese level, literacy. The untouched form lacks everything and
    // still gets just the toast about the name.
    void addChecksInOrder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("birthday");
        QTest::addColumn<int>("chinese");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("toast");
        QTest::newRow("untouched") << "" << false << 0 << 0 << "请输入姓名";
        QTest::newRow("levels but no birthday") << "王小刚" << false << 3 << 7 << "请选择孩子生日";
        QTest::newRow("no Chinese level") << "王小刚" << true << 0 << 7 << "请选择中文水平";
        QTest::newRow("no literacy") << "王小刚" << true << 3 << 0 << "请选择识字量";
    }

    void addChecksInOrder() {
        QFETCH(QString, name);
        QFETCH(bool, birthday);
        QFETCH(int, chinese);
        QFETCH(int, words);
        QFETCH(QString, toast);
        auto form = addForm();
        form->nameTF()->setText(name);
        if (birthday) {
            // The "01" in the format isn't a date code, so it stays as text and gives the first
            // day of this month: on 17 May 2024 it would be "2024-05-01". The calendar isn't
            // turned first, so the day has to lie in the month it opens with.
            pickDay(form->CalendarView(), QDate::currentDate().toString("yyyy-MM-01"));
        }
        for (int tag : {chinese, words}) {
            if (tag) {
                form->buttonWithTag(tag)->click();
            }
        }
        form->saveBtn()->click();
        // Exactly one toast: checking stops at the first thing that is missing.
        QCOMPARE(SigninTestKit::toastTexts(form->window()), QStringList{toast});
        QTest::qWait(50);
        QCOMPARE(m_service.count("/student/insert"), 0);
    }

    // The clicks are button tags, 0 for male and 1 for female. Without a click the form sends "1",
    // and after several the last one counts: {1, 0} ends as "1".
    void addSendsTheForm_data() {
        QTest::addColumn<QList<int>>("sexClicks");
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QString>("sex");
        QTest::newRow("untouched sex, no invitation") << QList<int>{} << ""
                                                      << "1";
        QTest::newRow("female then male") << QList<int>{1, 0} << "ABC123"
                                          << "1";
        QTest::newRow("female") << QList<int>{1} << ""
                                << "2";
    }

    void addSendsTheForm() {
        QFETCH(QList<int>, sexClicks);
        QFETCH(QString, invite);
        QFETCH(QString, sex);
        auto form = addForm();
        int saved = 0;
        // Counts how often the form reports success, which shows a doubled save as well as a
        // missing one.
        form->setSaveCallBack([&] { ++saved; });
        fill(*form);
        QCOMPARE(form->birthdayLabel()->text(), QString("2016-03-15"));
        for (int tag : sexClicks) {
            form->buttonWithTag(tag)->click();
        }
        form->inviteCodeTF()->setText(invite);
        form->saveBtn()->click();
        form->saveBtn()->click(); // a second press while the first is on its way adds nothing
        // The callback runs after the service has accepted the child, so once it has run the
        // request count can be read without a wait.
        QTRY_COMPARE(saved, 1);
        QCOMPARE(m_service.count("/student/insert"), 1);
        const QJsonObject body = m_service.lastBody("/student/insert");
        // The birthday goes out as a date text, although records arrive with a timestamp. An empty
        // invitation code is sent as an empty string, not left out.
        QCOMPARE(body, (QJsonObject{{"educationLevelIds", "2,6"},
                                    {"sex", sex},
                                    {"headPic", ""},
                                    {"name", "王小刚"},
                                    {"registerSource", 4},
                                    {"birthday", "2016-03-15"},
                                    {"invitationCode", invite}}));
        // The value has to be a JSON number, not the text "4".
        QVERIFY(body.value("registerSource").isDouble());
        QVERIFY(!form->window()->isVisible());
    }

    void addWaitsForThePicture_data() {
        QTest::addColumn<bool>("storeRefuses");
        QTest::newRow("upload succeeds") << false;
        QTest::newRow("upload fails") << true;
    }

    // Presses save while the upload is under way. If the upload succeeds, the insert follows with
    // the picture's address; if it fails, the save is given up and the form stays open for another
    // try.
    void addWaitsForThePicture() {
        QFETCH(bool, storeRefuses);
        m_service.setReply("/common/getCommonCosCredential", m_service.uploadCredentials("headpic/student"));
        m_service.setObjectStoreRefuses(storeRefuses);
        auto form = addForm();
        fill(*form);
        form->headerPicButton()->click();
        // The preview appears on picking and doesn't wait for the upload.
        QVERIFY(!form->headerImageV()->pixmap().isNull());
        form->saveBtn()->click(); // at once: the picture is still on its way
        QVERIFY(form->isSaving());
        if (storeRefuses) {
            // Saving must end after the failed upload too, or the form would stay locked.
            QTRY_VERIFY(!form->isSaving());
            QTest::qWait(100);
            QCOMPARE(m_service.count("/student/insert"), 0);
            QVERIFY(form->window()->isVisible());
            // No address may remain from the failed upload, since a later save would send it.
            QVERIFY(form->headerPicUrl().isEmpty());
            return;
        }
        QTRY_COMPARE(m_service.count("/student/insert"), 1);
        // The recorded paths keep the order in which requests arrived, which is what the
        // comparison of positions below relies on.
        const QStringList paths = m_service.paths();
        QCOMPARE(m_service.lastBody("/common/getCommonCosCredential"), (QJsonObject{{"fileDirType", 2}}));
        // The search with an expression matches the whole entry, so the pattern ends in ".*" to
        // cover the file name. The result is -1 when there was no upload, hence the check before
        // the order is compared.
        const int put = int(paths.indexOf(QRegularExpression("^PUT /cos/edu-upload/headpic/student/.*")));
        QVERIFY(put >= 0);
        QVERIFY(put < paths.indexOf("/student/insert"));
        const QString headPic = m_service.lastBody("/student/insert").value("headPic").toString();
        // The new child has no id yet; the file name begins with 100231, the current child's id in
        // the session.
        QVERIFY(headPic.startsWith(m_service.baseUrl() + "/cos/edu-upload/headpic/student/100231-"));
        QCOMPARE(headPic, form->headerPicUrl());
    }

    // The last two columns are positions from 0 to 3 within each button group, with -1 for no
    // choice. Chinese ids 1 to 4 map to id - 1 and literacy ids 5 to 8 to id - 5: "4,8" gives 3
    // and 3, "1,5" gives 0 and 0.
    void detailFill_data() {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("chinese");
        QTest::addColumn<int>("words");
        QTest::newRow("milliseconds") << "1457996400000"
                                      << "2,6"
                                      << "2016-03-15" << 1 << 1;
        // The same moment as above without the last three digits. Both units must lead to the same
        // day.
        QTest::newRow("seconds") << "1457996400"
                                 << "4,8"
                                 << "2016-03-15" << 3 << 3;
        // This is midnight in Berlin on 29 March 2015, a day with only 23 hours because summer
        // time began that night.
        QTest::newRow("day the clocks went forward") << "1427583600000"
                                                     << "1,5"
                                                     << "2015-03-29" << 0 << 0;
        QTest::newRow("empty birthday") << ""
                                        << "2,6"
                                        << "" << 1 << 1;
        // Zero stands for no birthday, as an empty text does; it must not turn into a day in 1970.
        QTest::newRow("zero birthday") << "0"
                                       << "2,6"
                                       << "" << 1 << 1;
        // The single id 3 belongs to the Chinese group, so that group shows position 2 and
        // literacy stays without a choice.
        QTest::newRow("one id only") << "1457996400000"
                                     << "3"
                                     << "2016-03-15" << 2 << -1;
        QTest::newRow("no levels") << "1457996400000"
                                   << ""
                                   << "2016-03-15" << -1 << -1;
    }

    void detailFill() {
        QFETCH(QString, birthday);
        QFETCH(QString, levels);
        QFETCH(QString, shown);
        QFETCH(int, chinese);
        QFETCH(int, words);
        auto detail = detailFor(childModel("100232", birthday, levels, "2"));
        // Waits for the fill that runs after the window is shown; the fields after it are read at
        // once.
        QTRY_COMPARE(detail->nameTF()->text(), QString("王小红"));
        QCOMPARE(detail->studentIdLabel()->text(), QString("学号:100232"));
        QCOMPARE(detail->ageTF()->text(), QString("8"));
        QCOMPARE(detail->sexTF()->text(), QString("女"));
        QCOMPARE(detail->birthdayLabel()->text(), shown);
        QCOMPARE(detail->CalendarView()->selectString(), shown);
        for (int i = 0; i < 4; ++i) {
            // The choice is read from the accessible description. For -1 no position matches, so
            // all four buttons must report that they aren't chosen.
            QCOMPARE(detail->buttonArray2().at(i)->accessibleDescription(),
                     i == chinese ? "已选中" : "未选中");
            QCOMPARE(detail->buttonArray3().at(i)->accessibleDescription(), i == words ? "已选中" : "未选中");
        }
        // View mode: nothing to edit.
        QVERIFY(!detail->nameTF()->isEnabled());
        for (QPushButton* control : detail->editBtnArray()) {
            QVERIFY(!control->isVisible());
        }
        // The loop above would pass on an empty list; the size makes sure that there were controls
        // to check.
        QCOMPARE(detail->editBtnArray().size(), 13);
        QVERIFY(!detail->calendarBackView()->isVisible());
        QCOMPARE(detail->saveBtn()->text(), QString("编辑"));
    }

    // The sent birthday and levels stay empty in rows that expect a toast, because no request goes
    // out there. Clicks are tags, one above the level id: 5 and 9 are sent as "4,8". In the row
    // without levels, tag 2 settles the Chinese level alone, so literacy is what the toast asks
    // for.
    void detailSavesWhatItShows_data() {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<QList<int>>("levelClicks");
        QTest::addColumn<QString>("pickedDay");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("sentBirthday");
        QTest::addColumn<QString>("sentLevels");
        QTest::newRow("untouched") << "1457996400000"
                                   << "2,6" << QList<int>{} << ""
                                   << ""
                                   << "2016-03-15"
                                   << "2,6";
        QTest::newRow("ids of another form go back unchanged") << "1457996400000"
                                                               << "3,7" << QList<int>{} << ""
                                                               << ""
                                                               << "2016-03-15"
                                                               << "3,7";
        QTest::newRow("one id goes back as it came") << "1457996400000"
                                                     << "3" << QList<int>{} << ""
                                                     << ""
                                                     << "2016-03-15"
                                                     << "3";
        QTest::newRow("picked levels") << "1457996400000"
                                       << "2,6" << QList<int>{5, 9} << ""
                                       << ""
                                       << "2016-03-15"
                                       << "4,8";
        QTest::newRow("no levels must be picked") << "1457996400000"
                                                  << "" << QList<int>{2} << ""
                                                  << "请选择识字量"
                                                  << ""
                                                  << "";
        QTest::newRow("no birthday must be picked") << ""
                                                    << "2,6" << QList<int>{} << ""
                                                    << "请选择生日"
                                                    << ""
                                                    << "";
        QTest::newRow("picked birthday") << ""
                                         << "2,6" << QList<int>{} << "2016-05-01"
                                         << ""
                                         << "2016-05-01"
                                         << "2,6";
    }

    // The first press of the save button starts editing and the second one checks and sends. Rows
    // without changes prove that the record's levels go back as they came, even a single id.
    void detailSavesWhatItShows() {
        QFETCH(QString, birthday);
        QFETCH(QString, levels);
        QFETCH(QList<int>, levelClicks);
        QFETCH(QString, pickedDay);
        QFETCH(QString, toast);
        QFETCH(QString, sentBirthday);
        QFETCH(QString, sentLevels);
        auto detail = detailFor(childModel("100232", birthday, levels));
        QTRY_COMPARE(detail->nameTF()->text(), QString("王小红"));
        detail->saveBtn()->click();
        QVERIFY(detail->isEditing());
        QCOMPARE(detail->saveBtn()->text(), QString("保存"));
        QVERIFY(detail->calendarBackView()->isVisible());
        for (int tag : levelClicks) {
            QPushButton* area = nullptr;
            for (QPushButton* control : detail->editBtnArray()) {
                // The tag alone doesn't settle which control is meant, so the object name must
                // begin with "btn" as well.
                if (control->property("tag").toInt() == tag && control->objectName().startsWith("btn")) {
                    area = control;
                }
            }
            QVERIFY(area && area->isVisible());
            area->click();
        }
        if (!pickedDay.isEmpty()) {
            // Turns the calendar to the month of the day; the click that follows is the choice.
            detail->CalendarView()->setSelectString(pickedDay);
            pickDay(detail->CalendarView(), pickedDay);
        }
        detail->saveBtn()->click();
        if (!toast.isEmpty()) {
            QCOMPARE(SigninTestKit::toastTexts(detail->window()), QStringList{toast});
            // A failed check keeps the window in edit mode, so what was entered can be completed.
            QVERIFY(detail->isEditing());
            QTest::qWait(50);
            QCOMPARE(m_service.count("/student/update"), 0);
            return;
        }
        // Not waited for: the window returns to view mode on the press, before the service has
        // answered.
        QVERIFY(!detail->isEditing());
        QCOMPARE(detail->saveBtn()->text(), QString("编辑"));
        QTRY_COMPARE(m_service.count("/student/update"), 1);
        // The address of the picture, the sex and the id come from the record, since this test
        // changes none of them.
        QCOMPARE(m_service.lastBody("/student/update"),
                 (QJsonObject{{"educationLevelIds", sentLevels},
                              {"sex", "1"},
                              {"headPic", "https://static.example.com/avatar/student/100232.png"},
                              {"name", "王小红"},
                              {"registerSource", 4},
                              {"id", "100232"},
                              {"birthday", sentBirthday}}));
        QVERIFY(!m_service.lastBody("/student/update").value("birthday").toString().startsWith("1970"));
    }

    // The name field holds five characters: after the three of "王小红" only "A" and "B" fit, and the
    // other five keys are dropped. The gender control flips the value, here from "2" to "1".
    void detailNameAndSex() {
        auto detail = detailFor(childModel("100232", "1457996400000", "2,6", "2"));
        QTRY_COMPARE(detail->sexTF()->text(), QString("女"));
        detail->saveClick();
        detail->editButton("nameClickEditBtn")->click();
        QTest::keyClicks(detail->nameTF(), "ABCDEFG");
        QCOMPARE(detail->nameTF()->text(), QString("王小红AB"));
        detail->editButton("genderClickEditBtn")->click();
        QCOMPARE(detail->sexTF()->text(), QString("男"));
        QCOMPARE(detail->sex(), QString("1"));
    }

    // The last row picks a new picture for a child who isn't the current one, so both name and
    // picture would show up wrongly in the session if the id were not compared.
    void detailSaveAndTheSession_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<bool>("current");
        QTest::newRow("current child") << "100231" << false << true;
        QTest::newRow("current child with a new picture") << "100231" << true << true;
        QTest::newRow("another child") << "100232" << true << false;
    }

    void detailSaveAndTheSession() {
        QFETCH(QString, child);
        QFETCH(bool, withPicture);
        QFETCH(bool, current);
        m_service.setReply("/common/getCommonCosCredential", m_service.uploadCredentials("headpic/student"));
        auto detail = detailFor(childModel(child, "1457996400000", "2,6"));
        int closed = 0;
        detail->setCloseBlock([&] { ++closed; });
        QTRY_VERIFY(!detail->nameTF()->text().isEmpty());
        detail->saveClick();
        detail->nameTF()->setText("小刚");
        if (withPicture) {
            detail->editButton("selectHeaderBtn")->click();
        }
        detail->saveClick(); // waits for the picture when one is on its way
        // The close callback marks the end of the save, upload included; the request body and the
        // session are read after it.
        QTRY_COMPARE(closed, 1);
        const QString sent = m_service.lastBody("/student/update").value("headPic").toString();
        if (withPicture) {
            QVERIFY(sent.startsWith(m_service.baseUrl() + "/cos/"));
        } else {
            // Without a new picture the address from the record is sent back, so the save doesn't
            // erase it.
            QCOMPARE(sent, "https://static.example.com/avatar/student/" + child + ".png");
        }
        Singleton* store = Singleton::defaultSingleton();
        // signIn stored "王小明" for child 100231. That name may change only when the saved child is
        // that one.
        QCOMPARE(store->studentName(), current ? QString("小刚") : QString("王小明"));
        QCOMPARE(store->StudentHeaderImage(),
                 current ? sent : QString("https://static.example.com/avatar/student/100231.png"));
        QVERIFY(!detail->window()->isVisible());
        QVERIFY(!detail->calendarBackView()->isVisible());
    }

    // The window leaves edit mode on the press and doesn't return to it when the service refuses.
    // It stays open with the typed name, and the close callback isn't run.
    void detailFailedSaveStaysInViewMode() {
        m_service.setFailure("/student/update", 400, "姓名不能为空，且不能超过20个字");
        auto detail = detailFor(childModel("100232", "1457996400000", "2,6"));
        int closed = 0;
        detail->setCloseBlock([&] { ++closed; });
        QTRY_VERIFY(!detail->nameTF()->text().isEmpty());
        detail->saveClick();
        detail->nameTF()->setText("小红");
        detail->saveClick();
        QTRY_COMPARE(m_service.count("/student/update"), 1);
        // The request has been counted, but the refusal may still be on its way; the pause lets it
        // take effect before the state is checked.
        QTest::qWait(100);
        QCOMPARE(closed, 0);
        QVERIFY(detail->window()->isVisible());
        QVERIFY(!detail->isEditing());
        QCOMPARE(detail->nameTF()->text(), QString("小红"));
    }

    // The details window is shown for another child while a save of the first one is on its way
    // (the child list reuses one window): the save never reaches the other child's record.
    void detailSaveStaysWithItsChild_data() {
        QTest::addColumn<bool>("waitingForPicture");
        QTest::newRow("save waiting for its picture") << true;
        QTest::newRow("save already sent") << false;
    }

    // The first child's save is caught at two moments. While it still waits for its picture,
    // nothing has been sent, so the change is dropped with a toast. Once the request is out it is
    // allowed to finish, and its result belongs to the first child, although the window already
    // shows the second.
    void detailSaveStaysWithItsChild() {
        QFETCH(bool, waitingForPicture);
        if (waitingForPicture) {
            // The picture's credentials never come: the save keeps waiting for it.
            m_service.setHandler("/common/getCommonCosCredential", [](const LocalHttpServer::Request&) {
                LocalHttpServer::Response silent;
                // Marks the response as one that is not sent, so the upload can't begin and the
                // save stays in its waiting state.
                silent.silent = true;
                return silent;
            });
        }
        auto detail = detailFor(childModel("100231", "1457996400000", "2,6"));
        int closed = 0;
        detail->setCloseBlock([&] { ++closed; });
        QTRY_VERIFY(!detail->nameTF()->text().isEmpty());
        detail->saveClick();
        detail->nameTF()->setText("小刚");
        // The record has sex "1", so one press makes it "2", the value expected in the session
        // later.
        detail->editButton("genderClickEditBtn")->click();
        if (waitingForPicture) {
            detail->editButton("selectHeaderBtn")->click();
        }
        detail->saveClick();
        // The list shows the second child in the same window before the first save has ended.
        detail->setModel(JsonMapper::modelWithDictionary<GHMyChildernMessageModel>(
            childRecord("100232", "王小红", "1457996400000", "3,7", "2")));
        QTRY_COMPARE(detail->studentIdLabel()->text(), QString("学号:100232"));
        QCOMPARE(detail->nameTF()->text(), QString("王小红"));
        Singleton* store = Singleton::defaultSingleton();
        if (waitingForPicture) {
            // All windows are searched for the toast, since it need not belong to the details
            // window.
            QTRY_VERIFY(HomeAccountKit::allToasts().contains("修改未保存"));
            QTest::qWait(200);
            QCOMPARE(m_service.count("/student/update"), 0);
            QCOMPARE(closed, 0);
            QCOMPARE(store->studentName(), QString("王小明"));
        } else {
            // The callback for the first child still runs, yet the window must stay open, as it is
            // now in use for the second.
            QTRY_COMPARE(closed, 1);
            QCOMPARE(m_service.count("/student/update"), 1);
            const QJsonObject body = m_service.lastBody("/student/update");
            QCOMPARE(body.value("id").toString(), QString("100231"));
            QCOMPARE(body.value("name").toString(), QString("小刚"));
            // The first child is the current one: the session takes its new name and sex.
            QCOMPARE(store->studentName(), QString("小刚"));
            QCOMPARE(store->studentSex(), QString("2"));
        }
        // The window goes on showing the second child, and a save now is that child's own.
        QVERIFY(detail->window()->isVisible());
        QCOMPARE(detail->nameTF()->text(), QString("王小红"));
        m_service.clearReplies();
        // Clears the first child's save from the record, so the count of 1 below belongs to the
        // second child's save.
        m_service.clearRequests();
        // Editing is started only if the window isn't in that mode already; otherwise this press
        // would itself be the save.
        if (!detail->isEditing()) {
            detail->saveClick();
        }
        detail->saveClick();
        QTRY_COMPARE(m_service.count("/student/update"), 1);
        const QJsonObject second = m_service.lastBody("/student/update");
        QCOMPARE(second.value("id").toString(), QString("100232"));
        QCOMPARE(second.value("name").toString(), QString("王小红"));
        // The second child's own levels, not the "2,6" of the first, which the window showed
        // before.
        QCOMPARE(second.value("educationLevelIds").toString(), QString("3,7"));
        QCOMPARE(second.value("sex").toString(), QString("2"));
    }

    // Opens the calendar with the same call that closes it at the end, and steps year and month
    // forward and back again. The month is shown without a leading zero: "2", not "02".
    void birthdayCalendarArea() {
        auto form = addForm();
        BirthdayCalendarArea* area = form->calendarBackView();
        QVERIFY(!area->isVisible());
        form->clickShowCalendar();
        QVERIFY(area->isVisible());
        form->CalendarView()->setSelectString("2016-02-10");
        QCOMPARE(area->selectBirthdayYearLabel()->text(), QString("2016"));
        QCOMPARE(area->selectBirthDayMonthLabel()->text(), QString("2"));
        area->rightYearButton()->click();
        area->rightMonthButton()->click();
        QCOMPARE(area->selectBirthdayYearLabel()->text(), QString("2017"));
        QCOMPARE(area->selectBirthDayMonthLabel()->text(), QString("3"));
        // Undoes the two steps in the opposite order, from March 2017 through February 2017 to
        // February 2016.
        area->leftMonthButton()->click();
        area->leftYearButton()->click();
        QCOMPARE(area->selectBirthDayMonthLabel()->text(), QString("2"));
        QCOMPARE(area->selectBirthdayYearLabel()->text(), QString("2016"));
        // The calendar sits under the row, its empty bottom strip outside the area.
        QCOMPARE(form->CalendarView()->geometry(), QRect(0, BirthdayCalendarArea::kNavigationHeight, 250,
                                                         BirthdayCalendarArea::kCalendarHeight));
        // This day exists because 2016 is a leap year. Had the calendar stayed in 2017, no cell
        // would match and pickDay would fail.
        pickDay(form->CalendarView(), "2016-02-29");
        QCOMPARE(form->birthdayLabel()->text(), QString("2016-02-29"));
        QVERIFY(area->isVisible()); // stays open after a pick
        form->clickShowCalendar();
        QVERIFY(!area->isVisible());
    }
};

// Runs initTestCase once before all tests, so the time zone is set before the first form converts
// a birthday.
QTEST_MAIN(TestChildForms)
#include "tst_childforms.moc"
