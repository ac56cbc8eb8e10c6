#include "core/AppDelegate.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dolmesk"));
    QApplication::setOrganizationName(QStringLiteral("Dolmesk"));
    QApplication::setApplicationVersion(QStringLiteral(DOLMESK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.window()->show();
    delegate.applicationDidFinishLaunching();
    const int result = app.exec();
    delegate.applicationWillTerminate();
    return result;
}
