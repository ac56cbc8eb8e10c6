/*
 * Ties the home window's menu entries and child switcher to the windows they open. One object
 * serves each home window: install creates it as a child of the home controller, and of finds it
 * again by name. Windows are made on first use; the account and device windows are then kept,
 * while the child list is discarded after its click action. The account window and the child list
 * are presented over the home window's mask, whereas the device test takes the home window's place
 * on screen.
 */
#include "home/JK_HomeFeatures.h"

#include "core/ChildDialog.h"
#include "core/MaskView.h"
#include "devicecheck/JK_DeviceTestWindowController.h"
#include "home/JK_AccountDeletion.h"
#include "home/JK_HomeWindowController.h"
#include "home/JK_StudentListWindowController.h"
#include "home/JK_UserInfoWIndowController.h"
#include "home/JK_UserSetPopoverVC.h"

JK_HomeFeatures::JK_HomeFeatures(JK_HomeWindowController* home)
    : QObject(home), m_home(home), m_deletion(new JK_AccountDeletion(home)) {
    // Must match the name that of() searches for; otherwise install would not see the existing
    // object and would add a second one.
    setObjectName(QStringLiteral("homeFeatures"));
}

void JK_HomeFeatures::install(JK_HomeWindowController* home) {
    // A null home or a repeated call changes nothing, so the actions are set once for each home
    // window.
    if (!home || of(home)) {
        return;
    }
    auto* features = new JK_HomeFeatures(home);
    // The actions may outlive this object, so they hold a QPointer and do nothing once it is null.
    QPointer<JK_HomeFeatures> self(features);
    home->setMenuAction(JK_UserSetPopoverVC::UserInfo, [self] {
        if (self) {
            self->showUserInfo();
        }
    });
    home->setMenuAction(JK_UserSetPopoverVC::DeviceTest, [self] {
        if (self) {
            self->showDeviceTest();
        }
    });
    home->setMenuAction(JK_UserSetPopoverVC::DeleteAccount, [self] {
        if (self) {
            self->m_deletion->start();
        }
    });
    home->setChildSwitcherAction([self] {
        if (self) {
            self->showStudentList();
        }
    });
}

JK_HomeFeatures* JK_HomeFeatures::of(JK_HomeWindowController* home) {
    return home
               ? home->findChild<JK_HomeFeatures*>(QStringLiteral("homeFeatures"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

JK_UserInfoWIndowController* JK_HomeFeatures::userInfoWC() const {
    return m_userInfoWC;
}

JK_StudentListWindowController* JK_HomeFeatures::stuListWC() const {
    return m_stuListWC;
}

JK_DeviceTestWindowController* JK_HomeFeatures::deviceTestWC() const {
    return m_deviceTestWC;
}

void JK_HomeFeatures::showDeviceTest() {
    if (!m_home) {
        return;
    }
    if (!m_deviceTestWC) {
        m_deviceTestWC = new JK_DeviceTestWindowController(this);
    }
    m_deviceTestWC->setHomeWC(m_home);
    // Shown before the home window is ordered out, so there is no moment with neither on screen.
    m_deviceTestWC->showWindow();
    m_home->orderOut();
}

void JK_HomeFeatures::showUserInfo() {
    if (!m_home) {
        return;
    }
    if (!m_userInfoWC) {
        m_userInfoWC = new JK_UserInfoWIndowController(this);
    }
    QPointer<JK_HomeFeatures> self(this);
    // Set again at every opening, replacing the earlier action on the kept window. The account is
    // refreshed after each close, whether or not anything was edited.
    m_userInfoWC->setCloseAction([self] {
        if (!self || !self->m_home || !self->m_userInfoWC) {
            return;
        }
        ChildDialog::dismiss(self->m_home->window(), self->m_home->maskView(), self->m_userInfoWC->window());
        self->m_home->refreshAccount(QStringLiteral("Student_Default"));
    });
    ChildDialog::present(m_home->window(), m_home->maskView(), m_userInfoWC->window());
}

void JK_HomeFeatures::showStudentList() {
    if (!m_home) {
        return;
    }
    if (!m_stuListWC) {
        m_stuListWC = new JK_StudentListWindowController(this);
        m_stuListWC->setMaskView(m_home->maskView());
    }
    QPointer<JK_HomeFeatures> self(this);
    m_stuListWC->setClickAction([self](qint64) {
        if (!self || !self->m_home || !self->m_stuListWC) {
            return;
        }
        JK_StudentListWindowController* list = self->m_stuListWC;
        // Cleared before the dismissal, so an opening from here on cannot pick up the list that is
        // going away; the local pointer carries it to the end. Deletion is deferred because this
        // code runs inside the list's own action.
        self->m_stuListWC = nullptr;
        ChildDialog::dismiss(self->m_home->window(), self->m_home->maskView(), list->window());
        list->deleteLater(); // the next opening makes a new list
    });
    // Switching the child leaves the list open here; only the click action above dismisses it.
    m_stuListWC->setChangeStuCallback([self] {
        if (self) {
            self->childSwitched();
        }
    });
    ChildDialog::present(m_home->window(), m_home->maskView(), m_stuListWC->window());
}

void JK_HomeFeatures::childSwitched() {
    if (!m_home) {
        return;
    }
    // The signal comes last, so directly connected slots run after both calls on the home window
    // have returned.
    m_home->refreshChild();
    m_home->mySchaduleClick();
    // The pages reload for the child; the schedule page comes back on its day tab.
    emit m_home->childChanged();
}
