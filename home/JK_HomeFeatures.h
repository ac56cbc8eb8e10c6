#pragma once

#include <QObject>
#include <QPointer>

class JK_AccountDeletion;
class JK_DeviceTestWindowController;
class JK_HomeWindowController;
class JK_StudentListWindowController;
class JK_UserInfoWIndowController;

// Connects the features behind the home window's account menu and child switcher to a newly
// loaded home window: the account info window (menu entry 0), the device test (entry 1), the
// deletion of the account (entry 6) and the child list. It lives as long as its home window.
class JK_HomeFeatures : public QObject {
    Q_OBJECT
public:
    static void install(JK_HomeWindowController* home);
    static JK_HomeFeatures* of(JK_HomeWindowController* home);

    JK_UserInfoWIndowController* userInfoWC() const;
    JK_StudentListWindowController* stuListWC() const;
    JK_AccountDeletion* accountDeletion() const { return m_deletion; }
    // The stand-alone device test, made at its first opening and kept.
    JK_DeviceTestWindowController* deviceTestWC() const;

    void showUserInfo();
    void showStudentList();
    // Shows the device test's start window in place of the home window.
    void showDeviceTest();

private:
    explicit JK_HomeFeatures(JK_HomeWindowController* home);
    void childSwitched();

    QPointer<JK_HomeWindowController> m_home;
    QPointer<JK_UserInfoWIndowController> m_userInfoWC;
    QPointer<JK_StudentListWindowController> m_stuListWC;
    QPointer<JK_DeviceTestWindowController> m_deviceTestWC;
    JK_AccountDeletion* m_deletion = nullptr;
};
