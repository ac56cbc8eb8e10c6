#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// The reply envelope of the tutoring service's API, {"code","data","msg"}, read from the reply's
// body and cleaned of nulls. A body that is not a JSON object has no envelope: it reads as code 0
// with no message. The code takes a number or a numeric text; one beyond every integer reads as
// the nearest integer.
class ApiEnvelope {
public:
    static constexpr qint64 kSuccess = 200;
    static constexpr qint64 kSessionEnded = -1002;

    QJsonValue cleaned; // the whole reply, cleaned, for the log
    qint64 code = 0;
    QString msg;
    QJsonValue data; // the cleaned "data"; an empty text when it is absent or null

    static ApiEnvelope read(const QByteArray& body);
    // The code as the failure callback takes it, held within int.
    int failureCode() const;
};
