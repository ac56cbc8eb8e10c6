/*
 * Writes a session into the shared Singleton, then builds the home window on it, so signIn comes
 * before show. The caller owns the window and hands it back to closeAll.
 */
#include "SignedInHome.h"

#include "SigninTestKit.h"
#include "core/Singleton.h"
#include "home/JK_HomeWindowController.h"
#include "schedule/JK_MyScheduleViewController.h"

#include <QApplication>
#include <QtTest>

namespace SignedInHome {

void signIn(const QString& settingsFile) {
    SigninTestKit::useFreshSettings(settingsFile);
    Singleton* store = Singleton::defaultSingleton();
    store->setUserID("20001");
    store->setStudentID("100231");
    store->setStudentName("王小明");
    store->setStudentToken("tk_100231");
    store->setIsLogin(true);
}

std::unique_ptr<JK_HomeWindowController> show() {
    auto home = std::make_unique<JK_HomeWindowController>();
    home->showWindow();
    // On failure the unique_ptr destroys the half-started window on return.
    if (!QTest::qWaitForWindowExposed(home->window()) || !home->myScheduleVC()) {
        return nullptr;
    }
    return home;
}

// Null as well when the page is of another class.
JK_MyScheduleViewController* schedulePage(const std::unique_ptr<JK_HomeWindowController>& home) {
    return home ? qobject_cast<JK_MyScheduleViewController*>(home->myScheduleVC()) : nullptr;
}

void closeAll(std::unique_ptr<JK_HomeWindowController>& home) {
    home.reset();
    // The open windows are listed only after the controller is gone.
    qDeleteAll(QApplication::topLevelWidgets());
}

} // namespace SignedInHome
