#pragma once

#include "TeacherAction.h"
#include "TeacherClassroom.h"

#include <optional>

// Reads one command line of the teacher (typed, or a script step's "do"):
//
//   layout <1-5>           speaker <id>         mic <id> <0|1>        camera <id> <0|1>
//   volume <id> <0-100>    loudspeaker <0-100>  cup [<id>]            paint <0|1>
//   hands <0|1>            fast <0|1>           remove <id>           follow <0|1>
//   share request [<id>]   share end [<id>]     share close           share student <id>
//   share start            share stop           device [<id>]         query [<id>]
//   teachershare <yes|no>  say <text>           picture               draw [stroke|shape|text|page]
//   wait <LINE> [seconds]  leave                help                  to <id> <classroom command>
//
// Classroom commands carry the classroom signalling JSON ("type", "state", "userId", "modules",
// "data"); without a student id they go to every student in the class, `to <id>` sends one to that
// student only; `cup` without an id gives every student in the class a cup. Ids must be students of
// the class (for `speaker`, also the teacher itself).
class TeacherCommandParser {
public:
    explicit TeacherCommandParser(TeacherClassroom classroom);

    // The action, or nothing with the reason in *error.
    std::optional<TeacherAction> parse(const QString& line, QString* error) const;
    static QStringList help();

private:
    std::optional<TeacherAction> parseWords(const QStringList& words, const QString& line,
                                            QString* error) const;
    std::optional<TeacherAction> share(const QStringList& words, QString* error) const;
    bool student(const QString& id, QString* error) const;
    std::optional<TeacherAction> toOneOrAll(const QJsonObject& payload, const QStringList& ids,
                                            const QString& usage, QString* error) const;

    TeacherClassroom m_classroom;
};
