#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// Where the room server's messages go: the reply to a request, matched by its transaction; an
// event, to the listener of the handle that sent it; the answer to the keep-alive under way. What is
// malformed or too large is dropped with a log line, and so is what answers nothing of ours. A reply
// or event whose context object is gone is dropped too.
class JanusDispatch {
public:
    using Reply = std::function<void(const QJsonObject& message)>;

    // Larger messages are dropped.
    static constexpr qint64 kMaxMessageBytes = 512 * 1024;

    enum class Outcome {
        Dropped,      // too large, malformed or without a kind
        KeepAlive,    // the answer to the keep-alive under way
        Acknowledged, // an asynchronous request was taken; its event follows with its transaction
        SessionEnded, // the server ended the session ("timeout")
        Replied,      // the reply to a request under way
        Delivered,    // an event of a handle with a listener
        Unclaimed,    // for no request or handle of ours
    };

    // A request under way, answered once by dispatch(), expire() or failAll().
    void expect(const QString& transaction, QObject* context, Reply reply, qint64 deadline);
    void listen(qint64 handle, QObject* context, Reply listener);
    void forget(qint64 handle) { m_listeners.remove(handle); }
    void forgetListeners() { m_listeners.clear(); }
    // The keep-alive request under way (empty: none).
    void setKeepAlive(const QString& transaction) { m_keepAlive = transaction; }
    const QString& keepAlive() const { return m_keepAlive; }

    // Hands one text message of the server on. Nothing of this object is used after a reply or a
    // listener has been called, which may end it.
    Outcome dispatch(const QString& text);
    // Answers every request whose deadline is at or before `now` with `message`.
    void expire(qint64 now, const QJsonObject& message);
    // Answers every request with `message`.
    void failAll(const QJsonObject& message);
    // Drops every request and listener without answering.
    void clear();

private:
    struct Pending {
        Reply reply;
        QPointer<QObject> context;
        qint64 deadline = 0;
        void operator()(const QJsonObject& message) const {
            if (context) {
                reply(message);
            }
        }
    };

    QHash<QString, Pending> m_pending;
    QHash<qint64, Pending> m_listeners;
    QString m_keepAlive;
};
