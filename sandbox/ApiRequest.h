#pragma once

#include "ApiReply.h"
#include "SessionStore.h"

#include <QJsonObject>
#include <QString>

// One service API request as a handler sees it: the JSON body, the session named by its headers
// (empty for the paths used before sign-in), the sandbox's own address and the reply time.
//
// The readers check the body's keys. The first missing key or wrong type is remembered, the
// readers then return empty values, and the handler answers failure() before it changes anything:
//     const QString phone = request.text("phone");
//     if (request.failed()) return request.failure();
class ApiRequest {
public:
    ApiRequest(QString path, QJsonObject body, Session session, QString baseUrl, qint64 nowMs);

    const QString& path() const { return m_path; }
    const QJsonObject& body() const { return m_body; }
    const Session& session() const { return m_session; }
    const QString& baseUrl() const { return m_baseUrl; }
    qint64 now() const { return m_now; }

    bool has(const QString& key) const { return m_body.contains(key); }
    // A JSON string that must be present.
    QString text(const QString& key);
    // A JSON string that may be absent (then the fallback).
    QString optionalText(const QString& key, const QString& fallback = QString());
    // A whole JSON number that must be present.
    qint64 number(const QString& key);
    // A JSON string of decimal digits that must be present (milliseconds, page numbers).
    qint64 numericText(const QString& key);
    qint64 optionalNumericText(const QString& key, qint64 fallback);

    // Marks the request as failed unless it already is.
    void fail(int code, const QString& msg);
    bool failed() const { return m_failed; }
    ApiReply failure() const { return ApiReply::failure(m_code, m_msg); }

private:
    QString m_path;
    QJsonObject m_body;
    Session m_session;
    QString m_baseUrl;
    qint64 m_now = 0;
    bool m_failed = false;
    int m_code = 0;
    QString m_msg;
};
