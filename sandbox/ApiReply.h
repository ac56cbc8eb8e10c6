#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// One reply of the service API: the envelope {"code", "data", "msg"}. Every outcome, failures
// included, travels in the envelope of an HTTP 200 answer.
struct ApiReply {
    enum Code {
        Ok = 200,
        SessionEnded = -1002,
        CancelRefused = -4,
        BadRequest = 400,
        NotFound = 404,
        WrongMethod = 405,
        TooLarge = 413,
        NoTip = 500,
        WrongPassword = 1001,
        WrongCode = 1003,
        PhoneTaken = 1005,
        PhoneUnknown = 1006,
        LimitReached = 1007,
        NotAllowed = 1008,
    };

    int code = Ok;
    QJsonValue data;
    QString msg;

    static ApiReply success(const QJsonValue& data = QJsonValue());
    static ApiReply failure(int code, const QString& msg);

    bool ok() const { return code == Ok; }
    QByteArray toJson() const;
};
