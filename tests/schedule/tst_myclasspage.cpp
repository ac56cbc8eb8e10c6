// The my-classes page against the sandbox, signed in through the sign-in view: the class list
// with its selection and search, the detail of the chosen class, its lessons (current ones or
// those of a picked day, each step under a progress HUD), the class on a long holiday and a class
// list that fails to load.
#include "MemorySecretStore.h"
#include "SandboxProcess.h"
#include "SigninTestKit.h"
#include "core/BaseWindow.h"
#include "core/MaskView.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_SelectStuWindowController.h"
#include "platform/ProgressHud.h"
#include "schedule/JK_CalendarWindowController.h"
#include "schedule/JK_ClassScheduleCollectionViewItem.h"
#include "schedule/JK_MyClassViewController.h"
#include "schedule/ScheduleRequests.h"
#include "schedule/SectionedItemList.h"
#include "signin/JK_LoginViewController.h"
#include <QMediaPlayer>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace SigninTestKit;

class TestMyClassPage : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;
    MainWindow m_main;
    JK_HomeWindowController* m_home = nullptr;
    JK_MyClassViewController* m_page = nullptr;

    // A progress HUD over the page now (one made by a step before is gone first).
    bool hudShown() const { return !m_page->view()->findChildren<ProgressHud*>().isEmpty(); }
    void noHud() { QTRY_VERIFY(!hudShown()); }

    JK_MyClassModel::Ref holidayClass() const {
        for (const auto& c : m_page->myClassDataSource()) {
            if (c->status() == 2) {
                return c;
            }
        }
        return {};
    }

    QStringList classNames() const {
        QStringList names;
        for (const auto& c : m_page->myClassDataSource()) {
            names.append(c->name());
        }
        return names;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.failure()));
        qputenv("DOLMESK_API_BASE", m_sandbox.apiBase().toUtf8());
        useFreshSettings(m_dir.filePath(QStringLiteral("settings.ini")));
        m_main = showLogin(std::make_shared<MemorySecretStore>());
        m_main.login->phoneTF()->setText(QStringLiteral("13800138000"));
        m_main.login->passwordSecureTF()->setText(QStringLiteral("Abc12345"));
        m_main.login->passwordTF()->setText(QStringLiteral("Abc12345"));
        m_main.login->loginAction();
        QTRY_VERIFY_WITH_TIMEOUT(m_main.login->homeWC() && m_main.login->homeWC()->window()->isVisible(),
                                 15000);
        m_home = m_main.login->homeWC();
        // The account has two children: the parent first answers the choose-a-child window over the
        // home window, as a person must before the home window takes clicks.
        QTRY_VERIFY_WITH_TIMEOUT(m_home->selectStuWC() && m_home->selectStuWC()->window()->isVisible(),
                                 10000);
        m_home->selectStuWC()->sureBtn()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_home->selectStuWC() || !m_home->selectStuWC()->window()->isVisible(),
                                 10000);
        QTRY_VERIFY(!m_home->maskView()->isVisible());
        m_home->myClassClick();
        m_page = qobject_cast<JK_MyClassViewController*>(m_home->myClassVC());
        QVERIFY(m_page);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->myClassDataSource().size() >= 3, 15000);
    }

    void firstClassChosenWithDetail() {
        QVERIFY(classNames().contains(QStringLiteral("少儿中文L2·周六班")));
        QVERIFY(m_page->selectClassModel());
        QCOMPARE(m_page->selectClassModel(), m_page->myClassDataSource().first());
        QVERIFY(m_page->selectClassModel()->isSelect());
        const QString id = m_page->selectClassModel()->id();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->detailClassIDLabel->text(), QStringLiteral("班级ID:%1").arg(id),
                                  10000);
        if (id == QLatin1String("8801")) {
            QCOMPARE(m_page->detailClassResiduleLabel->text(), QStringLiteral("课程剩余:35/48(26.25/36)"));
            QCOMPARE(m_page->detailTeacherNameLabel->text(), QStringLiteral("授课老师:李静"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->myClassScheduleDataSource().isEmpty(), 10000);
        QVERIFY(m_page->collectionView->isVisible());
    }

    void search() {
        m_page->searchTF->setText(QStringLiteral("L3"));
        QCOMPARE(classNames(), QStringList{QStringLiteral("少儿中文L3·晚间班")});
        m_page->searchTF->setText(QStringLiteral("没有这个班"));
        QVERIFY(classNames().isEmpty());
        m_page->searchTF->clear();
        QVERIFY(classNames().size() >= 3);
    }

    void countOnlyDetailAndHoliday() {
        for (const auto& c : m_page->myClassDataSource()) {
            if (c->id() == QLatin1String("8802")) {
                m_page->chooseClass(c);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_page->detailClassResiduleLabel->text(), QStringLiteral("课程剩余:12/40"),
                                  10000);
        int marked = 0;
        for (const auto& c : m_page->myClassDataSource()) {
            marked += c->isSelect() ? 1 : 0;
        }
        QCOMPARE(marked, 1);
        // The sandbox's holiday class has no lesson to come: choosing it asks for its lessons
        // all the same (under the HUD) and shows "长假中".
        const JK_MyClassModel::Ref holiday = holidayClass();
        QVERIFY(holiday);
        QSignalSpy loaded(m_page, &JK_MyClassViewController::lessonsLoaded);
        noHud();
        m_page->chooseClass(holiday);
        QVERIFY(hudShown());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QVERIFY(m_page->myClassScheduleDataSource().isEmpty());
        QCOMPARE(m_page->emptyText(), QStringLiteral("长假中"));
        QCOMPARE(m_page->imageView()->property("imageName").toString(), QStringLiteral("长假中-1"));
        QVERIFY(m_page->emptyView()->isVisible());
        // Loading the list again with the holiday class chosen shows it without a lesson request.
        QSignalSpy listed(m_page, &JK_MyClassViewController::classListLoaded);
        m_page->loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
        QCOMPARE(m_page->selectClassModel(), holiday);
        QTest::qWait(300);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(m_page->emptyText(), QStringLiteral("长假中"));
        m_page->chooseClass(m_page->myClassDataSource().first());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
    }

    // A picked day: the date picker reports its local midnight and the lessons of that day load;
    // the refresh goes back to the current lessons.
    void pickedDayAndRefresh() {
        m_page->chooseClass(m_page->myClassDataSource().first());
        m_page->calanderScheduleClick();
        JK_CalendarWindowController* picker = m_page->calendarWC();
        QVERIFY(picker && picker->window()->isVisible());
        QVERIFY(m_home->maskView()->isVisible());
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QSignalSpy loaded(m_page, &JK_MyClassViewController::lessonsLoaded);
        noHud();
        picker->YQCalendarViewTouchedOneDay(today);
        QVERIFY(hudShown());
        QCOMPARE(m_page->selectDate(), ScheduleRequests::localMidnightMs(today));
        QVERIFY(!picker->window()->isVisible());
        QVERIFY(!m_home->maskView()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        for (const auto& lesson : m_page->myClassScheduleDataSource()) {
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(lesson.beginTime().toLongLong()).date(),
                     QDate::currentDate());
        }
        noHud();
        m_page->refreshAction();
        QVERIFY(hudShown());
        QCOMPARE(m_page->selectDate(), qint64(0));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        noHud();
        m_page->loadCurrentTimeSchedule();
        QVERIFY(hudShown());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 10000);
    }

    void closingThePickerKeepsTheLessons() {
        const int before = int(m_page->myClassScheduleDataSource().size());
        m_page->calanderScheduleClick();
        JK_CalendarWindowController* picker = m_page->calendarWC();
        picker->window()->close();
        QVERIFY(!m_home->maskView()->isVisible());
        QCOMPARE(int(m_page->myClassScheduleDataSource().size()), before);
        QCOMPARE(m_page->selectDate(), qint64(0));
    }

    // A class list that fails to load empties the page: the old classes and their views do not
    // stay behind; the next load that succeeds fills it again.
    void failedClassListEmptiesThePage() {
        QVERIFY(!m_page->myClassDataSource().isEmpty());
        QVERIFY(m_page->tableView->isVisible());
        const QByteArray base = qgetenv("DOLMESK_API_BASE");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("DOLMESK_API_BASE", QStringLiteral("http://127.0.0.1:%1/api").arg(port).toUtf8());
        QSignalSpy failed(m_page, &JK_MyClassViewController::classListFailedToLoad);
        m_page->loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        qputenv("DOLMESK_API_BASE", base);
        QVERIFY(m_page->myClassDataSource().isEmpty());
        const QList<QWidget*> views{m_page->tableView,
                                    m_page->detailBackView,
                                    m_page->collectionView,
                                    m_page->tableSearchHeaderView,
                                    m_page->collectionHeaderView,
                                    m_page->lineView};
        for (QWidget* view : views) {
            QVERIFY(!view->isVisible());
        }
        QVERIFY(m_page->emptyView()->isVisible());
        QCOMPARE(m_page->emptyText(), QStringLiteral("这里暂时还没有课程~"));
        QCOMPARE(m_page->emptyView()->parentWidget(), m_page->view());
        QSignalSpy listed(m_page, &JK_MyClassViewController::classListLoaded);
        m_page->loadClassList();
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 10000);
        QVERIFY(m_page->tableView->isVisible());
        QVERIFY(!m_page->myClassDataSource().isEmpty());
    }
};

QTEST_MAIN(TestMyClassPage)
#include "tst_myclasspage.moc"
