#include "cloud/rtc/signalling/JanusDispatch.h"

#include "cloud/rtc/RtcLogFiles.h"

#include <QJsonDocument>
#include <QList>

void JanusDispatch::expect(const QString& transaction, QObject* context, Reply reply, qint64 deadline) {
    m_pending.insert(transaction, {std::move(reply), context, deadline});
}

void JanusDispatch::listen(qint64 handle, QObject* context, Reply listener) {
    m_listeners.insert(handle, {std::move(listener), context, 0});
}

JanusDispatch::Outcome JanusDispatch::dispatch(const QString& text) {
    if (text.size() > kMaxMessageBytes) {
        RtcLogFiles::warning(QStringLiteral("janus: message of %1 bytes dropped").arg(text.size()));
        return Outcome::Dropped;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        RtcLogFiles::warning(QStringLiteral("janus: malformed message dropped"));
        return Outcome::Dropped;
    }
    const QJsonObject msg = document.object();
    const QString kind = msg.value(QLatin1String("janus")).toString();
    if (kind.isEmpty()) {
        RtcLogFiles::warning(QStringLiteral("janus: message without a kind dropped"));
        return Outcome::Dropped;
    }
    const QString tx = msg.value(QLatin1String("transaction")).toString();
    if (!tx.isEmpty() && tx == m_keepAlive) {
        m_keepAlive.clear();
        return Outcome::KeepAlive;
    }
    if (kind == QLatin1String("ack")) {
        return Outcome::Acknowledged;
    }
    if (kind == QLatin1String("timeout")) {
        RtcLogFiles::warning(QStringLiteral("janus: the server ended the session"));
        return Outcome::SessionEnded;
    }
    if (!tx.isEmpty()) {
        const auto it = m_pending.find(tx);
        if (it != m_pending.end()) {
            const Pending pending = std::move(*it);
            m_pending.erase(it);
            pending(msg);
            return Outcome::Replied;
        }
    }
    const qint64 sender = msg.value(QLatin1String("sender")).toInteger();
    const auto listener = m_listeners.constFind(sender);
    if (listener != m_listeners.constEnd()) {
        const Pending call = listener.value();
        call(msg);
        return Outcome::Delivered;
    }
    if (kind != QLatin1String("success")) {
        RtcLogFiles::info(QStringLiteral("janus: \"%1\" for no handle of ours dropped").arg(kind));
    }
    return Outcome::Unclaimed;
}

void JanusDispatch::expire(qint64 now, const QJsonObject& message) {
    QList<Pending> late;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->deadline <= now) {
            late.append(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& pending : late) {
        pending(message);
    }
}

void JanusDispatch::failAll(const QJsonObject& message) {
    const auto pending = std::exchange(m_pending, {});
    for (const Pending& p : pending) {
        p(message);
    }
}

void JanusDispatch::clear() {
    m_pending.clear();
    m_listeners.clear();
}
