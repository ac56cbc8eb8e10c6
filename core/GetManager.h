#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// The one client of the tutoring service's API. Every request is a POST of a JSON object to the
// API base plus a path, with the headers "token", "uid" and "stuId" from the session store; the
// reply envelope {"code","data","msg"} is cleaned of nulls and sorted by its code. A request goes to
// the API base alone: a redirect is a failed request (-1011), never followed with the session's
// headers and the parameters. A reply larger than kMaxReplyBytes is a failed request as well
// (-1103), read no further than that; the console shows a reply's first kMaxLoggedReplyChars.
class GetManager : public QObject {
    Q_OBJECT
public:
    using Success = std::function<void(const QJsonValue& data, const QString& msg)>;
    using Failure = std::function<void(const QString& msg, int code)>;

    // May be called from any thread; both callbacks run later on the GUI thread (neither for a
    // kind other than 0 or for a session end).
    static void httpManagerWithUrl(const QString& path, const QJsonObject& parameters, int httpModel,
                                   Success success, Failure failture);

    // The API base address: the program's constant, or $DOLMESK_API_BASE when set.
    static QString apiBase();
    // A request without a reply after this long fails as timed out ($DOLMESK_API_TIMEOUT_MS overrides).
    static constexpr int kTimeoutMs = 30000;
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    static constexpr int kMaxLoggedReplyChars = 4096;
    // Posted (no sender, no user info) when a reply says the session is no longer valid, after the
    // session store was cleared: the sign-in view comes back and the windows of the session go.
    static const QString kSessionEndedNotification;
    // Posted (no sender, no user info) just before, while the session is still as it was: what runs
    // in the session's name (a live class) ends first, before anything else is shown.
    static const QString kSessionEndingNotification;
    // Requests sent and not answered yet. Those still on their way when the application object
    // goes are cancelled and freed first (their callbacks do not run).
    static int pendingRequestCount();

private:
    GetManager(const QString& path, const QJsonObject& parameters, const QJsonObject& headers,
               Success success, Failure failture);
    void send();
    void readReply();
    void replyFinished();
    void handleEnvelope(const QByteArray& body);
    void handleTransportError(int code);
    void logExchange(int line, const char* method, const QJsonValue& cleaned) const;
    static void endSession();

    QString m_path;
    QString m_url;
    QJsonObject m_parameters;
    QJsonObject m_headers;
    Success m_success;
    Failure m_failture;
    QNetworkAccessManager* m_http = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_timeout = nullptr;
    bool m_timedOut = false;
    QByteArray m_body;
    bool m_tooLarge = false;
};
