#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The service's answer to "/common/getLogCosCredential": credentials for the object store at
// `objectStore` (a test server's "<base>/cos"), bucket "logs", folder "logfile".
inline QByteArray logCredentialsReply(const QString& objectStore) {
    const QJsonObject credentials{{"tmpSecretId", "id"}, {"tmpSecretKey", "key"}, {"sessionToken", "token"}};
    const QJsonObject data{{"region", objectStore}, {"bucket", "logs"},   {"fileDir", "logfile"},
                           {"startTime", "0"},      {"expiredTime", "0"}, {"credentials", credentials}};
    return QJsonDocument(QJsonObject{{"code", 200}, {"msg", "ok"}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}
