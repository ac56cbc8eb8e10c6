#include "core/AppDelegate.h"
#include "core/EMRToast.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationWatcher.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// For the start-up benchmark: quit right after the first paint of anything in the main window.
class FirstPaintExit : public QObject {
public:
    FirstPaintExit(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    QWidget* m_window;
};

// A second start for the same user: the window in use (sign-in, home or the class) comes back from
// the taskbar and to the front, with what is open over it.
void bringToFront() {
    QWidget* window = EMRToast::mainWindow();
    if (!window) {
        return;
    }
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    QApplication::setOrganizationName(QStringLiteral("Dolmesk"));
    QApplication::setApplicationVersion(QStringLiteral(DOLMESK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // One client per user: a second start brings the running one to the front and ends.
    SingleInstance instance;
    if (!instance.claim()) {
        return 0;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &instance, &bringToFront);

    AppDelegate delegate;
    // SIGTERM (also the desktop session ending), SIGINT and SIGHUP quit as the application's own
    // quit does: a running class says goodbye first, while everything it uses is still there.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::requested, &delegate, &AppDelegate::terminate);

    delegate.applicationWillFinishLaunching();
    if (qEnvironmentVariableIsSet("DOLMESK_EXIT_AFTER_FIRST_PAINT")) {
        qApp->installEventFilter(new FirstPaintExit(delegate.window(), &delegate));
    }
    delegate.window()->show();
    delegate.applicationDidFinishLaunching();
    const int result = app.exec();
    delegate.applicationWillTerminate();
    return result;
}
