/*
 * Command line options, with environment variables as fallback for two of them, are copied into
 * the fields and then checked for the four values a run cannot do without. A false result comes
 * with its reason in *error, which must point to a string.
 */
#include "TeacherOptions.h"

#include <QCommandLineParser>

bool TeacherOptions::parse(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays the teacher of one lesson of the sandbox: joins its chat and board groups and its room, "
        "sends the classroom commands of a script or typed on standard input, and prints what students "
        "send back, one line each."));
    parser.addHelpOption();
    // The variable's content is the option's default, so an option given on the command line wins
    // over it. The password works the same way.
    const QCommandLineOption apiOption(
        QStringLiteral("api"), QStringLiteral("The sandbox's API address (default: $DOLMESK_API_BASE)."),
        QStringLiteral("URL"), qEnvironmentVariable("DOLMESK_API_BASE"));
    const QCommandLineOption lessonOption(QStringLiteral("lesson"), QStringLiteral("The lesson id."),
                                          QStringLiteral("ID"));
    const QCommandLineOption accountOption(QStringLiteral("account"),
                                           QStringLiteral("The teacher account of the lesson."),
                                           QStringLiteral("ACCOUNT"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"),
        QStringLiteral("The account's password (default: $DOLMESK_TEACHER_PASSWORD)."),
        QStringLiteral("PASSWORD"), qEnvironmentVariable("DOLMESK_TEACHER_PASSWORD"));
    const QCommandLineOption scriptOption(QStringLiteral("script"),
                                          QStringLiteral("A JSON script of timed steps to play."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption interactiveOption(
        QStringLiteral("interactive"),
        QStringLiteral("Also read commands from standard input (the default without --script)."));
    parser.addOptions(
        {apiOption, lessonOption, accountOption, passwordOption, scriptOption, interactiveOption});
    // parse() only reports a bad option, where process() would print it and exit; the caller
    // decides what happens next. The first argument is taken as the program name and skipped.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // parse() does not act on --help by itself. showHelp() prints the text and exits the process
    // with 0, so the checks below are not reached.
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    apiBase = parser.value(apiOption);
    lessonId = parser.value(lessonOption);
    account = parser.value(accountOption);
    password = parser.value(passwordOption);
    scriptPath = parser.value(scriptOption);
    // With --script alone this is false; adding --interactive, or giving no script, makes it true.
    interactive = parser.isSet(interactiveOption) || scriptPath.isEmpty();
    // The fields are already filled here, so after a false result they hold whatever was given.
    if (apiBase.isEmpty() || lessonId.isEmpty() || account.isEmpty() || password.isEmpty()) {
        *error = QStringLiteral("--api (or $DOLMESK_API_BASE), --lesson, --account and --password (or "
                                "$DOLMESK_TEACHER_PASSWORD) are needed");
        return false;
    }
    return true;
}
