#pragma once

#include <QByteArray>
#include <QString>

// What a student's one-to-one custom message says, as the teacher's output line:
//   REPORT <student> <json>   a device report (its "data" object)
//   STATE <student>           a state reply
//   HAND <student>            a raised hand (whatever its "state")
//   SHARE <student> <state>   an answer to a share request ("yes" or "no" as sent)
//   OTHER <sender> <json>     anything else (the message as it came, on one line)
class StudentMessageReader {
public:
    static QString lineFor(const QString& sender, const QByteArray& payload);
};
