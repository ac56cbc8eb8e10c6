/*
 * Builds success and failure replies and writes them as compact JSON; success keeps the default
 * code Ok.
 */
#include "ApiReply.h"

#include <QJsonDocument>
#include <QJsonObject>

ApiReply ApiReply::success(const QJsonValue& data) {
    ApiReply reply;
    reply.data = data;
    reply.msg = QStringLiteral("success");
    return reply;
}

ApiReply ApiReply::failure(int code, const QString& msg) {
    ApiReply reply;
    reply.code = code;
    reply.msg = msg;
    return reply;
}

QByteArray ApiReply::toJson() const {
    // QJsonObject drops a key whose value is undefined, so undefined data becomes null to keep
    // "data" in the envelope.
    const QJsonObject envelope{{QStringLiteral("code"), code},
                               {QStringLiteral("data"), data.isUndefined() ? QJsonValue() : data},
                               {QStringLiteral("msg"), msg}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}
