// dolmesk-teacher: plays the teacher of one lesson of the sandbox, for testing the classroom end to
// end and for running a class by hand. Test infrastructure, not a feature of the client.

#include "TeacherConsole.h"
#include "TeacherOptions.h"
#include "TeacherSession.h"
#include "platform/TerminationWatcher.h"

#include <QApplication>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // The board's render view and the test pictures need no screen; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dolmesk-teacher"));
    QApplication::setQuitOnLastWindowClosed(false);

    TeacherOptions options;
    QString error;
    if (!options.parse(QApplication::arguments(), &error)) {
        std::fprintf(stderr, "dolmesk-teacher: %s\n", qPrintable(error));
        return 2;
    }
    // The client's layers know the service by its built-in hosts unless told otherwise: here the
    // service is the sandbox named on the command line and its messaging server is on this machine,
    // with the sandbox's domain.
    qputenv("DOLMESK_API_BASE", options.apiBase.toUtf8());
    if (qEnvironmentVariableIsEmpty("DOLMESK_PROSODY_HOST")) {
        qputenv("DOLMESK_PROSODY_HOST", "127.0.0.1");
    }
    if (qEnvironmentVariableIsEmpty("DOLMESK_PROSODY_DOMAIN")) {
        qputenv("DOLMESK_PROSODY_DOMAIN", "localhost");
    }
    TeacherConsole console;
    TeacherSession session(options, &console);
    if (!session.loadScript(&error)) {
        console.error(QStringLiteral("script"), error);
        return 2;
    }
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::requested, &session, &TeacherSession::leave);
    QObject::connect(&session, &TeacherSession::finished, &app,
                     [](int code) { QCoreApplication::exit(code); });
    session.start();
    return QApplication::exec();
}
