#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <memory>

class QWidget;
class BaseWindow;
class JK_LoginViewController;
class MemorySecretStore;

// Helpers of the sign-in and home tests: reply data, toasts, and a sign-in view placed into a main
// window the way start-up places it.
namespace SigninTestKit {

// A child of a sign-in reply.
QJsonObject child(const QString& id, const QString& name, const QString& countryId, const QString& sex = "1");
// A sign-in (or registration) reply's data for account "20001" with these children.
QJsonObject loginData(const QJsonArray& children, const QString& phone = QStringLiteral("13800138000"));

// The texts of the toasts in a window, and their removal.
QStringList toastTexts(QWidget* window);
void clearToasts(QWidget* window);

// Every settings key of the test run goes to a fresh file.
void useFreshSettings(const QString& path);

// The main window with the sign-in view in it, shown and active.
struct MainWindow {
    std::unique_ptr<BaseWindow> window;
    JK_LoginViewController* login = nullptr;
};
MainWindow showLogin(std::shared_ptr<MemorySecretStore> secrets);

// Top-level windows now visible, by title.
QStringList visibleWindowTitles();

} // namespace SigninTestKit
