#include "core/AppDelegate.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {

// For the start-up benchmark: quit right after the main window's first paint.
class FirstPaintExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    QApplication::setOrganizationName(QStringLiteral("Dolmesk"));
    QApplication::setApplicationVersion(QStringLiteral(DOLMESK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    if (qEnvironmentVariableIsSet("DOLMESK_EXIT_AFTER_FIRST_PAINT")) {
        delegate.window()->installEventFilter(new FirstPaintExit(&delegate));
    }
    delegate.window()->show();
    delegate.applicationDidFinishLaunching();
    const int result = app.exec();
    delegate.applicationWillTerminate();
    return result;
}
