#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One client per user: the client that starts first for a settings file (the user's session,
// accounts and devices) listens on a local socket in the user's runtime folder, readable only by
// the user; a later start for the same settings file asks it to come to the front and ends. Clients
// with other settings files (test runs, the sandbox's second student) run side by side. A socket
// left behind by a client that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // For the settings file in use (UserDefaults::filePath()).
    explicit SingleInstance(QObject* parent = nullptr);
    SingleInstance(const QString& settingsFile, QObject* parent);
    ~SingleInstance() override;

    // True when this process is the client for its settings file from now on (it listens); false
    // when another one runs, which has been asked to come to the front.
    bool claim();
    // The local socket of the client for `settingsFile`.
    static QString serverName(const QString& settingsFile);

    static constexpr int kAnswerMs = 3000;

signals:
    // A later start asked this client to come to the front.
    void activationRequested();

private:
    // Asks a client listening on the socket to come to the front; false when none answers.
    bool askRunningClient() const;
    void onConnection();

    QString m_name;
    QLocalServer* m_server = nullptr;
};
