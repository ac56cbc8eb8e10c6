/*
 * Builds the reply data for a sign-in, puts a sign-in view into a shown main window and reads back
 * what a test can see there. useFreshSettings() comes before showLogin(), so that the view starts
 * from the new file. The caller owns the returned window, and dropping the MainWindow takes the
 * view down with it.
 */
#include "SigninTestKit.h"

#include "MemorySecretStore.h"
#include "core/BaseWindow.h"
#include "core/EMRToast.h"
#include "signin/JK_LoginViewController.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace SigninTestKit {

QJsonObject child(const QString& id, const QString& name, const QString& countryId, const QString& sex) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"sex", sex},
                       {"headPic", "https://static.example.com/avatar/student/" + id + ".png"},
                       {"countryId", countryId},
                       {"invitationCode", ""}};
}

QJsonObject loginData(const QJsonArray& children, const QString& phone) {
    // The token follows the phone, "tk_51234567" for "51234567", so accounts can be told apart.
    return QJsonObject{{"token", "tk_" + phone},
                       {"customerId", "20001"},
                       {"name", "王丽"},
                       {"nickName", "小明妈妈"},
                       {"signature", "陪孩子一起学中文"},
                       {"headPic", "https://static.example.com/avatar/customer/20001.png"},
                       {"phone", phone},
                       {"email", "wangli@example.com"},
                       {"studentLists", children}};
}

QStringList toastTexts(QWidget* window) {
    QStringList texts;
    // The search goes through all levels of children, so a toast inside a nested view counts too.
    for (EMRToast* toast : window->findChildren<EMRToast*>()) {
        texts << toast->contentLabel()->text();
    }
    return texts;
}

void clearToasts(QWidget* window) {
    // Deletes at once instead of on a later event loop turn, so toastTexts() called next no longer
    // sees them.
    qDeleteAll(window->findChildren<EMRToast*>());
}

void useFreshSettings(const QString& path) {
    qputenv("DOLMESK_SETTINGS_FILE", path.toUtf8());
}

MainWindow showLogin(std::shared_ptr<MemorySecretStore> secrets) {
    MainWindow main;
    main.window = std::make_unique<BaseWindow>();
    main.window->setWindowTitle(QStringLiteral("Dolmesk"));
    main.window->resize(1000, 640);
    main.login = new JK_LoginViewController(main.window.get());
    // The store is in place before view() is asked for, because loading the view starts the update
    // check that can lead to a sign-in with a remembered password.
    main.login->setSecretStore(std::move(secrets));
    QWidget* view = main.login->view();
    view->setParent(main.window.get());
    view->setGeometry(main.window->rect());
    main.window->show();
    QApplication::setActiveWindow(main.window.get());
    // This runs the event loop, so the view's first requests may be out before showLogin()
    // returns.
    QTest::qWaitForWindowExposed(main.window.get());
    return main;
}

QStringList visibleWindowTitles() {
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
            titles << w->windowTitle();
        }
    }
    // Qt promises no order for top-level widgets; sorting lets a test compare with a fixed list.
    titles.sort();
    return titles;
}

} // namespace SigninTestKit
