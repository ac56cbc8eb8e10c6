// dolmesk-sandbox: a local stand-in of the tutoring service, its object store and its static files,
// for running and testing the client on this machine. Test infrastructure, not a feature of the client.

#include "SandboxConsole.h"
#include "SandboxOptions.h"
#include "SandboxServer.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dolmesk-sandbox"));
    SandboxOptions options;
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        SandboxConsole::error(QStringLiteral("dolmesk-sandbox: ") + error);
        return 2;
    }
    SandboxServer server(options);
    if (!server.start(&error)) {
        SandboxConsole::error(QStringLiteral("dolmesk-sandbox: ") + error);
        return 1;
    }
    return QCoreApplication::exec();
}
