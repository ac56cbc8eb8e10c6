// Class entry against the sandbox on loopback, with Prosody and the scripted teacher in the lesson in
// progress: the time from the click on the lesson card's enter button to the student's own camera
// picture in its tile with the messaging login done (the pre-class check is passed by its enter
// callback as soon as it is there), as the median of several entries; the resident memory at the
// schedule page once it shows its lessons (before any class is entered); then the teacher's layout
// commands, each from its message's arrival to the first frame drawn in the new layout. The resident
// memory in the class, in layout 5 with its seven tiles (the teacher's moving picture, the own camera
// and five free seats), is taken after the first entry, again after the last and once more after the
// layout commands.
//
//   bench-class-entry [--runs N]      (default 7, after one entry for warm-up)
// It needs the Prosody of scripts/lib/services.sh (DOLMESK_PROSODY_PORT, DOLMESK_PROSODY_CONFIG);
// bench/class-entry builds it and runs it against a fresh one.
#include "CommandTiming.h"
#include "MemorySecretStore.h"
#include "ResidentMemory.h"
#include "SandboxProcess.h"
#include "SigninTestKit.h"
#include "TeacherProcess.h"
#include "classroom/JK_LiveWindowController.h"
#include "cloud/im/ImClient.h"
#include "cloud/rtc/RtcEngine.h"
#include "cloud/rtc/RtcVideoView.h"
#include "core/BaseWindow.h"
#include "devicecheck/PreClassCheckWindow.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/ElidedLabel.h"
#include "schedule/JK_ClassEntryRoad.h"
#include "schedule/JK_MyScheduleViewController.h"
#include "schedule/JK_NewClassScheduleCollectionViewItem.h"
#include "schedule/SectionedItemList.h"
#include "signin/JK_LoginViewController.h"
#include "stage/JK_StudentCameraView.h"
#include "stage/JK_TRTCView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kWait = 30000;
const QString kStudent = QStringLiteral("100231");

JK_TRTCView* stageOf(JK_LiveWindowController* live) {
    return live && live->TRTCCustomView() ? qobject_cast<JK_TRTCView*>(live->TRTCCustomView()->view())
                                          : nullptr;
}

// The student's own camera picture is drawn in its tile.
bool ownPictureShown(JK_LiveWindowController* live) {
    JK_TRTCView* stage = stageOf(live);
    if (!stage) {
        return false;
    }
    for (JK_StudentCameraView* tile : stage->StudentCameraArray()) {
        if (tile->model().studentID() == kStudent) {
            const auto* view = tile->findChild<RtcVideoView*>();
            return view && view->isVisible() && view->picturesShown() > 0;
        }
    }
    return false;
}

JK_NewClassScheduleCollectionViewItem* lessonCard(JK_MyScheduleViewController* page, const QString& lesson) {
    for (QWidget* item : page->collectionView->itemWidgets()) {
        auto* card = qobject_cast<JK_NewClassScheduleCollectionViewItem*>(item);
        // A card shows its lesson once it has filled itself in (its name is there).
        if (card && card->model().classTimetableId() == lesson && card->enterLabel->isEnabled() &&
            !card->model().name().isEmpty() && card->classNameLabel->text() == card->model().name()) {
            return card;
        }
    }
    return nullptr;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

int fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "bench-class-entry: %s\n%s\n", what, qPrintable(detail));
    return 1;
}

// The class in layout 5, all seven tiles laid out for a while: the tiles shown and the resident
// memory, or no figure when layout 5 did not come.
struct ClassMemory {
    int tiles = 0;
    double mb = -1;
};

ClassMemory classMemoryInLayoutFive(TeacherProcess& teacher, const QPointer<JK_LiveWindowController>& live) {
    teacher.write(QStringLiteral("layout 5"));
    if (!QTest::qWaitFor([&] { return stageOf(live) && stageOf(live)->type() == 5; }, kWait)) {
        return {};
    }
    QTest::qWait(5000);
    ClassMemory figure;
    for (JK_StudentCameraView* tile : stageOf(live)->StudentCameraArray()) {
        figure.tiles += tile->isVisible() && tile->width() > 0 ? 1 : 0;
    }
    figure.mb = residentMb();
    return figure;
}

} // namespace

int main(int argc, char* argv[]) {
    // The figures go to standard output; everything the client prints (its requests, the engine's
    // notes) goes to standard error.
    FILE* results = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = qMax(1, args.contains(QStringLiteral("--runs"))
                                 ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt()
                                 : 7);
    const QString config = qEnvironmentVariable("DOLMESK_PROSODY_CONFIG");
    if (config.isEmpty()) {
        return fail("no Prosody: run it through bench/class-entry");
    }

    // The sandbox with its messaging accounts, the lesson in progress and its teacher.
    SandboxProcess sandbox({QStringLiteral("--prosody-config"), config, QStringLiteral("--prosody-domain"),
                            qEnvironmentVariable("DOLMESK_PROSODY_DOMAIN", QStringLiteral("localhost"))});
    if (!sandbox.start() || sandbox.takeLine(QStringLiteral("IM READY "), 60000).isEmpty()) {
        return fail("the sandbox did not start", sandbox.failure());
    }
    const QString lesson = sandbox.lineField(QStringLiteral("NOW "), 1);
    const QString teacherLine = QStringLiteral("TEACHER %1 ").arg(lesson);
    QTemporaryDir dir;
    qputenv("DOLMESK_API_BASE", sandbox.apiBase().toUtf8());
    const QString rtc = sandbox.lineField(QStringLiteral("RTC "), 1);
    if (rtc.isEmpty()) {
        return fail("no audio/video room server (no Janus): run it through bench/class-entry");
    }
    qputenv("DOLMESK_RTC_SERVER", QStringLiteral("ws://127.0.0.1:%1").arg(rtc).toUtf8());
    qputenv("DOLMESK_RTC_LOOPBACK_ONLY", "1");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    SigninTestKit::useFreshSettings(dir.filePath(QStringLiteral("settings.ini")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DOLMESK_TEACHER_PASSWORD"), sandbox.lineField(teacherLine, 3));
    environment.remove(QStringLiteral("DOLMESK_RTC_TEST_CAMERA"));
    TeacherProcess teacher({QStringLiteral("--api"), sandbox.apiBase(), QStringLiteral("--lesson"), lesson,
                            QStringLiteral("--account"), sandbox.lineField(teacherLine, 2),
                            QStringLiteral("--interactive")},
                           environment);
    teacher.start();
    if (teacher.takeLine(QStringLiteral("READY "), kWait).isEmpty()) {
        return fail("the teacher did not come", teacher.output());
    }
    // A camera of the student's own: the test picture.
    qputenv("DOLMESK_RTC_TEST_CAMERA", "王小明");

    // Signed in, on the schedule page.
    SigninTestKit::MainWindow main = SigninTestKit::showLogin(std::make_shared<MemorySecretStore>());
    main.login->phoneTF()->setText(QStringLiteral("13800138000"));
    main.login->passwordSecureTF()->setText(QStringLiteral("Abc12345"));
    main.login->passwordTF()->setText(QStringLiteral("Abc12345"));
    main.login->loginAction();
    JK_HomeWindowController* home = nullptr;
    JK_MyScheduleViewController* page = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                home = main.login->homeWC();
                page = home && home->window()->isVisible()
                           ? qobject_cast<JK_MyScheduleViewController*>(home->myScheduleVC())
                           : nullptr;
                return page && lessonCard(page, lesson);
            },
            kWait)) {
        return fail("no lesson card to enter");
    }
    // The page as a user first sees it: its lessons shown and what they load settled a moment.
    QTest::qWait(1000);
    const double scheduleMemory = residentMb();
    std::fprintf(results, "resident memory at the schedule page, lessons shown\n");
    std::fprintf(results, "  memory       %8.1f MB (budget 120 MB)\n", scheduleMemory);
    std::fflush(results);

    // Listening before any class does, so that a command's arrival is stamped before the class acts.
    CommandTiming commands(sandbox.lineField(teacherLine, 2), QByteArrayLiteral("layoutMode"));
    QList<double> entries;
    QPointer<JK_LiveWindowController> live;
    ClassMemory firstMemory;
    ClassMemory lastMemory;
    for (int run = 0; run <= runs; ++run) {
        JK_NewClassScheduleCollectionViewItem* card = nullptr;
        if (!QTest::qWaitFor([&] { return (card = lessonCard(page, lesson)) != nullptr; }, kWait)) {
            return fail("the enter button did not come back");
        }
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(card->enterLabel, Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&] {
                    live = page->classEntry()->liveVc();
                    return live && live->deviceTestWC();
                },
                kWait)) {
            return fail("no class window");
        }
        live->deviceTestWC()->enterClick();
        const bool entered = QTest::qWaitFor(
            [&] {
                return ownPictureShown(live) &&
                       ImClient::sharedInstance()->loginStatus() == ImLoginStatus::LoggedIn;
            },
            kWait);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!entered) {
            return fail("the own camera or the messaging login did not come");
        }
        if (run > 0) {
            entries.append(ms);
        }
        std::fprintf(results, "%s %d: %.1f ms\n", run == 0 ? "warm-up" : "entry", run, ms);
        std::fflush(results);
        if (run == 0 || run == runs) {
            (run == 0 ? firstMemory : lastMemory) = classMemoryInLayoutFive(teacher, live);
            if ((run == 0 ? firstMemory : lastMemory).mb < 0) {
                return fail("layout 5 did not come");
            }
        }
        if (run < runs) {
            live->outClassActionByTeacher(false);
            QTest::qWait(2500); // the teardown's delayed steps, the log upload
        }
    }

    // The teacher's layout commands, each to a layout other than the one shown, with time for the
    // layout's delayed steps between them.
    const QList<qint64> layouts = {2, 3, 1, 5, 4};
    for (int i = 0; i < 2 * layouts.size(); ++i) {
        qint64 layout = layouts[i % layouts.size()];
        if (stageOf(live) && stageOf(live)->type() == layout) {
            layout = layouts[(i + 1) % layouts.size()];
        }
        commands.watch(live->window(),
                       [&live, layout] { return stageOf(live) && stageOf(live)->type() == layout; });
        teacher.write(QStringLiteral("layout %1").arg(layout));
        if (!QTest::qWaitFor([&] { return commands.durationsMs().size() == i + 1; }, kWait)) {
            return fail("a layout command was not shown");
        }
        QTest::qWait(2500);
    }
    commands.watch(nullptr, {});

    // The same class once every layout has been shown (the board and the embedded chat made).
    const ClassMemory afterLayouts = classMemoryInLayoutFive(teacher, live);
    if (afterLayouts.mb < 0) {
        return fail("layout 5 did not come");
    }

    std::fprintf(results,
                 "class entry (enter click to own camera in its tile and messaging logged in), "
                 "median of %lld runs\n",
                 static_cast<long long>(entries.size()));
    std::fprintf(results, "  entry        %8.1f ms (budget 1000 ms)\n", median(entries));
    std::fprintf(results, "  min / max    %8.1f / %.1f ms\n",
                 *std::min_element(entries.cbegin(), entries.cend()),
                 *std::max_element(entries.cbegin(), entries.cend()));
    const QList<double>& shown = commands.durationsMs();
    std::fprintf(results,
                 "teacher's layout command, arrival to first frame in the new layout, %lld commands\n",
                 static_cast<long long>(shown.size()));
    std::fprintf(results, "  median       %8.1f ms (budget 50 ms)\n", median(shown));
    std::fprintf(results, "  max          %8.1f ms\n", *std::max_element(shown.cbegin(), shown.cend()));
    std::fprintf(results, "resident memory in the class, layout 5, %d tiles shown\n", lastMemory.tiles);
    // 200 MB is the class's budget; re-entries are to leave it where the first entry did (150 MB).
    std::fprintf(results, "  after entry 1 %7.1f MB (budget 150 MB)\n", firstMemory.mb);
    std::fprintf(results, "  after entry %d %7.1f MB (budget 150 MB)\n", runs + 1, lastMemory.mb);
    std::fprintf(results, "  then every layout %5.1f MB (the board and the embedded chat made)\n",
                 afterLayouts.mb);
    std::fflush(results);

    live->outClassActionByTeacher(false);
    QTest::qWait(500);
    teacher.terminate();
    teacher.waitForExit(10000);
    delete live.data();
    RtcEngine::destroySharedInstance();
    sandbox.stop();
    return 0;
}
