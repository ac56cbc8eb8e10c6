#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One thing the teacher is asked to do, from a script step or a typed line (TeacherCommandParser).
struct TeacherAction {
    enum Kind {
        Command,    // a classroom command to students: `payload` to `receivers`
        Say,        // a chat line: `text`
        Picture,    // a picture in the chat
        Draw,       // on the board: `text` is stroke, shape, text or page; empty: all four
        ShareStart, // the own screen (the test screen) on the sub stream
        ShareStop,
        RoomLeave, // leaves the audio/video room only (the groups stay joined)
        RoomEnter, // enters it again
        Wait,      // scripts: until a line beginning with `text` is written, at most `seconds` (0: no limit)
        Leave,
        Help
    };

    Kind kind = Help;
    QJsonObject payload;
    QStringList receivers;    // Command: the students; empty: every student in the class
    bool eachStudent = false; // Command: sent once for every student in the class, as its "userId"
    QString text;
    double seconds = 0;
};
