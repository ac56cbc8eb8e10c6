/*
 * Turns the command line into the fields of SandboxOptions: the options are declared with their
 * defaults, parsed, checked and then stored. Every value passes through the parser, so the
 * defaults given here replace those of the struct. A false return can leave some fields already
 * changed, so the object should not be used after one.
 */
#include "SandboxOptions.h"

#include <QCommandLineParser>

bool SandboxOptions::parse(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A local stand-in of the tutoring service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    // The default folder is fixed at build time; the macro has to expand to a string literal for
    // QStringLiteral to accept it.
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the seeded data."),
                                        QStringLiteral("DIR"), QStringLiteral(DOLMESK_SANDBOX_DATA_DIR));
    // Without a default the value is an empty string when the option is absent, which
    // SandboxServer reads as "keep nothing on disk".
    const QCommandLineOption stateOption(
        QStringLiteral("state"), QStringLiteral("JSON file that keeps accounts and children across runs."),
        QStringLiteral("FILE"));
    const QCommandLineOption prosodyOption(
        QStringLiteral("prosody-config"),
        QStringLiteral("Prosody configuration: create the IM accounts there."), QStringLiteral("FILE"));
    const QCommandLineOption domainOption(QStringLiteral("prosody-domain"), QStringLiteral("The IM domain."),
                                          QStringLiteral("NAME"), QStringLiteral("localhost"));
    const QCommandLineOption smsOption(
        QStringLiteral("sms-code"), QStringLiteral("Use this SMS code every time."), QStringLiteral("CODE"));
    const QCommandLineOption smsLifetimeOption(QStringLiteral("sms-lifetime"),
                                               QStringLiteral("Seconds an SMS code is accepted."),
                                               QStringLiteral("SECONDS"), QStringLiteral("300"));
    const QCommandLineOption credentialOption(QStringLiteral("credential-lifetime"),
                                              QStringLiteral("Seconds an upload credential is valid."),
                                              QStringLiteral("SECONDS"), QStringLiteral("0"));
    const QCommandLineOption updateOption(
        QStringLiteral("update"), QStringLiteral("The update check answers: none, available or forced."),
        QStringLiteral("KIND"), QStringLiteral("none"));
    parser.addOptions({portOption, dataOption, stateOption, prosodyOption, domainOption, smsOption,
                       smsLifetimeOption, credentialOption, updateOption});
    // parse() reports a mistake through its result, where process() would end the program. The
    // first argument is skipped as the program's name, so the list has to include it.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // parse() does not act on the help option by itself. showHelp() prints the text and exits the
    // process, so nothing below runs.
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    bool portOk = false;
    // Read as a wider type so that the range check sees the real number: 70000 is refused below,
    // where a direct cast to quint16 would turn it into 4464.
    const uint portValue = parser.value(portOption).toUInt(&portOk);
    bool smsOk = false;
    bool credentialOk = false;
    smsLifetimeSeconds = parser.value(smsLifetimeOption).toLongLong(&smsOk);
    credentialLifetimeSeconds = parser.value(credentialOption).toLongLong(&credentialOk);
    // Zero is refused for the SMS lifetime but allowed for the credential lifetime, where it
    // selects the data folder's setting.
    if (!portOk || portValue > 65535 || !smsOk || smsLifetimeSeconds <= 0 || !credentialOk ||
        credentialLifetimeSeconds < 0) {
        *error = QStringLiteral("--port, --sms-lifetime and --credential-lifetime take whole numbers");
        return false;
    }
    port = quint16(portValue);
    dataDir = parser.value(dataOption);
    statePath = parser.value(stateOption);
    prosodyConfig = parser.value(prosodyOption);
    prosodyDomain = parser.value(domainOption);
    fixedSmsCode = parser.value(smsOption);
    update = parser.value(updateOption);
    // An exact, case-sensitive match, because SandboxServer::loadData() uses the word as a key
    // into update.json.
    if (!QStringList{QStringLiteral("none"), QStringLiteral("available"), QStringLiteral("forced")}.contains(
            update)) {
        *error = QStringLiteral("--update takes none, available or forced");
        return false;
    }
    return true;
}
