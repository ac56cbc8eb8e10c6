/*
 * Reads typed values out of a request's JSON body and records the first problem found. A handler
 * can call several readers in a row and test failed() once, because a reader that finds a fault
 * returns an empty string or 0 instead of stopping. The numeric text readers build on
 * optionalText() and then check the digits.
 */
#include "ApiRequest.h"

#include <cmath>

namespace {

bool isDecimal(const QString& text) {
    // A qint64 holds every number of 18 digits, so the later toLongLong() cannot overflow. Signs,
    // spaces and non-ASCII digits are refused.
    if (text.isEmpty() || text.size() > 18) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

ApiRequest::ApiRequest(QString path, QJsonObject body, Session session, QString baseUrl, qint64 nowMs)
    : m_path(std::move(path)), m_body(std::move(body)), m_session(std::move(session)),
      m_baseUrl(std::move(baseUrl)), m_now(nowMs) {
}

void ApiRequest::fail(int code, const QString& msg) {
    // A later fault does not replace the first, so the reply names the key that failed first.
    if (!m_failed) {
        m_failed = true;
        m_code = code;
        m_msg = msg;
    }
}

QString ApiRequest::text(const QString& key) {
    if (!m_body.contains(key)) {
        fail(ApiReply::BadRequest, QStringLiteral("缺少参数：%1").arg(key));
        return QString();
    }
    return optionalText(key);
}

QString ApiRequest::optionalText(const QString& key, const QString& fallback) {
    const QJsonValue value = m_body.value(key);
    if (value.isUndefined()) {
        return fallback;
    }
    // A JSON null counts as present, so it is a type error and does not give the fallback.
    if (!value.isString()) {
        fail(ApiReply::BadRequest, QStringLiteral("参数类型错误：%1 应为文本").arg(key));
        return QString();
    }
    return value.toString();
}

qint64 ApiRequest::number(const QString& key) {
    const QJsonValue value = m_body.value(key);
    if (value.isUndefined()) {
        fail(ApiReply::BadRequest, QStringLiteral("缺少参数：%1").arg(key));
        return 0;
    }
    const double d = value.toDouble();
    // The bound lies below 2^53 (about 9.007e15), where a double still holds each whole number
    // exactly. 12.0 passes, while 12.5 and the string "12" are refused.
    if (!value.isDouble() || std::floor(d) != d || std::fabs(d) > 9.0e15) {
        fail(ApiReply::BadRequest, QStringLiteral("参数类型错误：%1 应为整数").arg(key));
        return 0;
    }
    return qint64(d);
}

qint64 ApiRequest::numericText(const QString& key) {
    if (!m_body.contains(key)) {
        fail(ApiReply::BadRequest, QStringLiteral("缺少参数：%1").arg(key));
        return 0;
    }
    return optionalNumericText(key, 0);
}

qint64 ApiRequest::optionalNumericText(const QString& key, qint64 fallback) {
    if (!m_body.contains(key)) {
        return fallback;
    }
    const QString value = optionalText(key);
    if (m_failed) {
        return 0;
    }
    if (!isDecimal(value)) {
        fail(ApiReply::BadRequest, QStringLiteral("参数格式错误：%1 应为数字文本").arg(key));
        return 0;
    }
    return value.toLongLong();
}
