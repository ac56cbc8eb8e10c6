#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The sandbox binary ($DOLMESK_BINARY_DIR/sandbox/dolmesk-sandbox) started for one test on a free
// port; stopped when the object goes.
class SandboxProcess {
public:
    explicit SandboxProcess(QStringList arguments = {});
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    // Starts it and waits for "LISTENING <port>"; false (with the output in failure()) otherwise.
    bool start(int timeoutMs = 10000);
    // Terminates it and waits for its end.
    void stop();
    QString failure() const { return m_failure; }

    quint16 port() const { return m_port; }
    QString baseUrl() const; // http://127.0.0.1:<port>
    QString apiBase() const; // <baseUrl>/api

    // The first output line after the ones already taken that starts with the prefix; waits for it.
    QString takeLine(const QString& prefix, int timeoutMs = 5000);
    // The code of the next "SMS <phone> <code>" line.
    QString takeSmsCode(const QString& phone, int timeoutMs = 5000);
    // Every line so far: those read while the event loop ran or a line was waited for.
    QStringList lines() const { return m_lines; }
    // The word at `index` (0: the first) of the first line so far that starts with the prefix, such
    // as the port of "RTC <port>"; empty when there is none.
    QString lineField(const QString& prefix, int index) const;
    QProcess& process() { return m_process; }

    static QString binaryPath();
    // The sandbox's lessons of today lie from three hours before its start to six hours after, and
    // schedule pages show the local day's. A test that looks for them calls this before start(): it
    // and the processes it starts then keep a local clock at about noon, so a late run finds every
    // one of them on the same day.
    static void keepLocalClockAtNoon();

private:
    void readOutput();

    QStringList m_arguments;
    QProcess m_process;
    QStringList m_lines;
    qsizetype m_taken = 0;
    QByteArray m_partial;
    quint16 m_port = 0;
    QString m_failure;
};
