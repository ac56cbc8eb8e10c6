/*
 * Turns a typed line or script step into a TeacherAction, or into nothing with the reason in
 * `error`. parse() splits the line into words, and parseWords() goes by the first word, with
 * share() handling that command's own sub-words. Small helpers check the word count, ranges and
 * student ids against the roster before a payload is built. Nothing is sent here, and the parser
 * keeps no state between lines.
 */
#include "TeacherCommandParser.h"

#include <QRegularExpression>

namespace {

TeacherAction command(const QJsonObject& payload, const QStringList& receivers = {}) {
    TeacherAction action;
    action.kind = TeacherAction::Command;
    action.payload = payload;
    action.receivers = receivers;
    return action;
}

TeacherAction simple(TeacherAction::Kind kind, const QString& text = QString()) {
    TeacherAction action;
    action.kind = kind;
    action.text = text;
    return action;
}

// The base that the share, device, query and follow commands have in common; "follow" adds a
// "state" to it and "share student" a "data" object.
QJsonObject studentsShare(const QString& modules) {
    return {{QStringLiteral("type"), QStringLiteral("students_share")}, {QStringLiteral("modules"), modules}};
}

// A whole number from `low` to `high`, as decimal text.
std::optional<QString> number(const QString& word, int low, int high, const QString& what, QString* error) {
    bool ok = false;
    // Text that is no whole number, such as "1.5" or "abc", clears `ok`. The value is then 0,
    // which could lie in the range, so `ok` has to be tested as well.
    const int value = word.toInt(&ok);
    if (!ok || value < low || value > high) {
        *error = QStringLiteral("%1 takes a number from %2 to %3, not \"%4\"")
                     .arg(what)
                     .arg(low)
                     .arg(high)
                     .arg(word);
        return std::nullopt;
    }
    // Written anew from the number, so that "05" is sent as "5".
    return QString::number(value);
}

} // namespace

TeacherCommandParser::TeacherCommandParser(TeacherClassroom classroom) : m_classroom(std::move(classroom)) {
}

// Sets `error` only when it returns false, so callers can pass the failure on without wording of
// their own.
bool TeacherCommandParser::student(const QString& id, QString* error) const {
    if (!m_classroom.hasStudent(id)) {
        *error = QStringLiteral("\"%1\" is no student of this class").arg(id);
        return false;
    }
    return true;
}

// A request to the one student named, or to everyone when no id is given.
std::optional<TeacherAction> TeacherCommandParser::toOneOrAll(const QJsonObject& payload,
                                                              const QStringList& ids, const QString& usage,
                                                              QString* error) const {
    // The list is used as the receivers as it stands: empty means everyone and one id means that
    // student, so longer lists have to be refused first.
    if (ids.size() > 1) {
        *error = QStringLiteral("usage: %1 [<id>]").arg(usage);
        return std::nullopt;
    }
    if (!ids.isEmpty() && !student(ids[0], error)) {
        return std::nullopt;
    }
    return command(payload, ids);
}

std::optional<TeacherAction> TeacherCommandParser::parse(const QString& line, QString* error) const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // For example, "  mic  s1 1 " becomes the words mic, s1 and 1.
    const QStringList words = line.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        *error = QStringLiteral("empty command");
        return std::nullopt;
    }
    // The trimmed line goes along with the words because "say" needs the spacing that the split
    // has lost.
    return parseWords(words, line.trimmed(), error);
}

// Expects at least one word: parse() refuses empty lines, and "to" checks its word count before it
// calls this again for the command inside it.
std::optional<TeacherAction> TeacherCommandParser::parseWords(const QStringList& words, const QString& line,
                                                              QString* error) const {
    const QString name = words.first();
    const QStringList args = words.mid(1);
    const auto needs = [&](qsizetype low, qsizetype high, const QString& usage) {
        if (args.size() < low || args.size() > high) {
            *error = QStringLiteral("usage: %1").arg(usage);
            return false;
        }
        return true;
    };
    // A command whose state is a number from `low` to `high`.
    const auto numbered = [&](const QString& type, int low, int high) -> std::optional<TeacherAction> {
        // Only used in the usage message: 0 to 1 is shown as "<0|1>", other ranges as, for
        // example, "<1-5>".
        const QString range =
            low == 0 && high == 1 ? QStringLiteral("<0|1>") : QStringLiteral("<%1-%2>").arg(low).arg(high);
        if (!needs(1, 1, name + QLatin1Char(' ') + range)) {
            return std::nullopt;
        }
        const std::optional<QString> state = number(args[0], low, high, name, error);
        if (!state) {
            return std::nullopt;
        }
        // The state is sent as text, not as a JSON number: "layout 3" gives type "layoutMode" with
        // state "3".
        return command({{QStringLiteral("type"), type}, {QStringLiteral("state"), *state}});
    };
    // A command about one student: sent to that student, or (toAll) to everyone.
    const auto aboutStudent = [&](const QString& type, const QString& usage, bool toAll, int low,
                                  int high) -> std::optional<TeacherAction> {
        // The usage text also steers the parsing. One that ends in "<id>", as "cup <id>" does,
        // takes an id alone; "mic <id> <0|1>" takes a state as well. Rewording a usage can
        // therefore change how many words the command accepts.
        const bool hasState = !usage.endsWith(QLatin1String("<id>"));
        if (!needs(hasState ? 2 : 1, hasState ? 2 : 1, usage) || !student(args[0], error)) {
            return std::nullopt;
        }
        QJsonObject payload{{QStringLiteral("type"), type}, {QStringLiteral("userId"), args[0]}};
        if (hasState) {
            const std::optional<QString> state = number(args[1], low, high, name, error);
            if (!state) {
                return std::nullopt;
            }
            payload.insert(QStringLiteral("state"), *state);
        }
        // The student is named in the payload either way; `toAll` only chooses who receives it.
        // "volume s1 40" goes to everyone, who then learn the volume for s1, while "mic s1 0" goes
        // to s1 alone.
        return command(payload, toAll ? QStringList() : QStringList{args[0]});
    };
    if (name == QLatin1String("to")) {
        // An id and at least one word of the inner command are needed, or the call below would
        // have no first word to read.
        if (args.size() < 2) {
            *error = QStringLiteral("usage: to <id> <classroom command>");
            return std::nullopt;
        }
        if (!student(args[0], error)) {
            return std::nullopt;
        }
        // Parses the rest as a command of its own, with its own checks and error messages. "to s1
        // layout 2" first gives the layout command for everyone.
        std::optional<TeacherAction> inner = parseWords(args.mid(1), line, error);
        // Only the Command kind has receivers, so something like "to s1 say hello" is refused here
        // even though its inner part is valid.
        if (inner && inner->kind != TeacherAction::Command) {
            *error = QStringLiteral("\"to\" takes classroom commands only");
            return std::nullopt;
        }
        if (inner) {
            // Replaces whatever receivers the inner command chose: "to s1 volume s2 40" tells only
            // s1 about the volume of s2.
            inner->receivers = {args[0]};
        }
        return inner;
    }
    if (name == QLatin1String("layout")) {
        return numbered(QStringLiteral("layoutMode"), 1, 5);
    }
    if (name == QLatin1String("speaker")) {
        // The teacher's own account is compared first, because it is not on the roster and
        // student() would refuse it.
        if (!needs(1, 1, QStringLiteral("speaker <id>")) ||
            (args[0] != m_classroom.ownerAccount && !student(args[0], error))) {
            return std::nullopt;
        }
        // Here the id travels as "state", unlike the commands built by aboutStudent(), which put
        // it in "userId".
        return command(
            {{QStringLiteral("type"), QStringLiteral("mainSpeakerId")}, {QStringLiteral("state"), args[0]}});
    }
    if (name == QLatin1String("mic")) {
        return aboutStudent(QStringLiteral("mic"), QStringLiteral("mic <id> <0|1>"), false, 0, 1);
    }
    if (name == QLatin1String("camera")) {
        return aboutStudent(QStringLiteral("camera"), QStringLiteral("camera <id> <0|1>"), false, 0, 1);
    }
    if (name == QLatin1String("volume")) {
        return aboutStudent(QStringLiteral("volumeMike"), QStringLiteral("volume <id> <0-100>"), true, 0,
                            100);
    }
    // Has to come before the next branch, which has the same name but insists on an id. This
    // payload has no "userId"; the flag asks for it to be filled in for each student.
    if (name == QLatin1String("cup") && args.isEmpty()) { // a cup for every student in the class
        TeacherAction action = command({{QStringLiteral("type"), QStringLiteral("cup")}});
        action.eachStudent = true;
        return action;
    }
    if (name == QLatin1String("cup")) {
        return aboutStudent(QStringLiteral("cup"), QStringLiteral("cup <id>"), true, 0, 0);
    }
    if (name == QLatin1String("remove")) {
        // The usage ends in "<id>", so aboutStudent() reads no state and ignores the range 0 to 0.
        std::optional<TeacherAction> action =
            aboutStudent(QStringLiteral("removeClassroom"), QStringLiteral("remove <id>"), false, 0, 0);
        if (action) {
            // The message carries a fixed state that is not typed, so it is added once the id has
            // been accepted.
            action->payload.insert(QStringLiteral("state"), QStringLiteral("1"));
        }
        return action;
    }
    if (name == QLatin1String("loudspeaker")) {
        return numbered(QStringLiteral("volumeSpeaker"), 0, 100);
    }
    if (name == QLatin1String("paint")) {
        // The typed word and the type sent differ: "paint 1" sends type "studehandle" with state
        // "1". The type is part of the message, so its spelling matters to whoever reads it.
        return numbered(QStringLiteral("studehandle"), 0, 1);
    }
    if (name == QLatin1String("hands")) {
        return numbered(QStringLiteral("handsPermisssion"), 0, 1);
    }
    if (name == QLatin1String("fast")) {
        return numbered(QStringLiteral("speedModel"), 0, 1);
    }
    if (name == QLatin1String("follow")) {
        // Called only for its word count and range checks, hence the empty type. Just the state is
        // taken from the result, so "follow 1" ends up as type "students_share", modules
        // "view_follow" and state "1".
        std::optional<TeacherAction> action = numbered(QString(), 0, 1);
        if (action) {
            QJsonObject payload = studentsShare(QStringLiteral("view_follow"));
            payload.insert(QStringLiteral("state"), action->payload.value(QLatin1String("state")));
            action->payload = payload;
        }
        return action;
    }
    if (name == QLatin1String("teachershare")) {
        if (!needs(1, 1, QStringLiteral("teachershare <yes|no>"))) {
            return std::nullopt;
        }
        // The word is compared exactly and sent unchanged as the state, so "Yes" is refused.
        if (args[0] != QLatin1String("yes") && args[0] != QLatin1String("no")) {
            *error = QStringLiteral("teachershare takes yes or no, not \"%1\"").arg(args[0]);
            return std::nullopt;
        }
        return command(
            {{QStringLiteral("type"), QStringLiteral("teacher_share")}, {QStringLiteral("state"), args[0]}});
    }
    if (name == QLatin1String("device")) {
        // The command's name doubles as its usage, to which toOneOrAll() adds the optional id:
        // "usage: device [<id>]".
        return toOneOrAll(studentsShare(QStringLiteral("getSstudentsDevice")), args, name, error);
    }
    if (name == QLatin1String("query")) {
        return toOneOrAll(studentsShare(QStringLiteral("query_student_state")), args, name, error);
    }
    if (name == QLatin1String("share")) {
        return share(args, error);
    }
    if (name == QLatin1String("room")) {
        if (!needs(1, 1, QStringLiteral("room <leave|enter>"))) {
            return std::nullopt;
        }
        // Checked here so that the choice below can treat whatever is not "leave" as "enter".
        if (args[0] != QLatin1String("leave") && args[0] != QLatin1String("enter")) {
            *error = QStringLiteral("room takes leave or enter, not \"%1\"").arg(args[0]);
            return std::nullopt;
        }
        return simple(args[0] == QLatin1String("leave") ? TeacherAction::RoomLeave
                                                        : TeacherAction::RoomEnter);
    }
    if (name == QLatin1String("say")) {
        // Taken from the line and not from the words, so that spaces inside the text survive: "say
        // a   b" gives "a   b". The trimmed line begins with the command, so the first match is
        // the command itself.
        const QString text = line.mid(line.indexOf(name) + name.size()).trimmed();
        if (text.isEmpty()) {
            *error = QStringLiteral("usage: say <text>");
            return std::nullopt;
        }
        return simple(TeacherAction::Say, text);
    }
    if (name == QLatin1String("picture")) {
        // One arm is wrapped in std::optional because the conditional needs a type that nullopt
        // can convert to.
        return needs(0, 0, QStringLiteral("picture")) ? std::optional(simple(TeacherAction::Picture))
                                                      : std::nullopt;
    }
    if (name == QLatin1String("draw")) {
        static const QStringList kinds{QStringLiteral("stroke"), QStringLiteral("shape"),
                                       QStringLiteral("text"), QStringLiteral("page")};
        if (!needs(0, 1, QStringLiteral("draw [stroke|shape|text|page]"))) {
            return std::nullopt;
        }
        if (!args.isEmpty() && !kinds.contains(args[0])) {
            *error = QStringLiteral("draw takes stroke, shape, text or page, not \"%1\"").arg(args[0]);
            return std::nullopt;
        }
        // value(0) gives an empty text when no word was typed, where an index would be out of
        // range.
        return simple(TeacherAction::Draw, args.value(0));
    }
    if (name == QLatin1String("wait")) {
        if (!needs(1, 2, QStringLiteral("wait <LINE> [seconds]"))) {
            return std::nullopt;
        }
        // The awaited beginning is a single word. In "wait HAND 5" the second word is the limit,
        // so a beginning with a space in it cannot be given.
        TeacherAction action = simple(TeacherAction::Wait, args[0]);
        if (args.size() == 2) {
            bool ok = false;
            // Fractions such as "2.5" are accepted. Without this word the seconds stay at 0.
            action.seconds = args[1].toDouble(&ok);
            if (!ok || action.seconds < 0) {
                *error = QStringLiteral("wait takes a number of seconds, not \"%1\"").arg(args[1]);
                return std::nullopt;
            }
        }
        return action;
    }
    if (name == QLatin1String("leave") || name == QLatin1String("help")) {
        if (!needs(0, 0, name)) {
            return std::nullopt;
        }
        return simple(name == QLatin1String("leave") ? TeacherAction::Leave : TeacherAction::Help);
    }
    *error = QStringLiteral("unknown command \"%1\" (help lists the commands)").arg(name);
    return std::nullopt;
}

std::optional<TeacherAction> TeacherCommandParser::share(const QStringList& args, QString* error) const {
    // A bare "share" gives an empty word here, matches no branch and ends in the error that lists
    // the choices.
    const QString what = args.value(0);
    const QStringList rest = args.mid(1);
    // For the forms that take nothing further, so that "share close s1" is an error and the id is
    // not silently ignored.
    const auto noMore = [&](const QString& usage) {
        if (!rest.isEmpty()) {
            *error = QStringLiteral("usage: %1").arg(usage);
            return false;
        }
        return true;
    };
    if (what == QLatin1String("request")) {
        // An id after the word is optional: "share request" goes to every student, "share request
        // s1" to that one.
        return toOneOrAll(studentsShare(QStringLiteral("startSharingRequest")), rest,
                          QStringLiteral("share request"), error);
    }
    if (what == QLatin1String("end")) {
        return toOneOrAll(studentsShare(QStringLiteral("endSharingRequest")), rest,
                          QStringLiteral("share end"), error);
    }
    if (what == QLatin1String("close")) {
        // Sent without receivers, and so to everyone.
        return noMore(QStringLiteral("share close"))
                   ? std::optional(command(studentsShare(QStringLiteral("wholeSharingEnd"))))
                   : std::nullopt;
    }
    if (what == QLatin1String("student")) {
        // The id is required here, unlike for request and end, because it is the content of the
        // message and not its receiver.
        if (rest.size() != 1) {
            *error = QStringLiteral("usage: share student <id>");
            return std::nullopt;
        }
        if (!student(rest[0], error)) {
            return std::nullopt;
        }
        QJsonObject payload = studentsShare(QStringLiteral("shareStudentId"));
        // The id sits in a nested "data" object, and the command goes to everyone: "share student
        // s1" tells the whole class to look at the share of s1.
        payload.insert(QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), rest[0]}});
        return command(payload);
    }
    if (what == QLatin1String("start") || what == QLatin1String("stop")) {
        if (!noMore(QStringLiteral("share ") + what)) {
            return std::nullopt;
        }
        // Start and stop concern the teacher's own screen, so they become actions of their own
        // kinds without a payload.
        return simple(what == QLatin1String("start") ? TeacherAction::ShareStart : TeacherAction::ShareStop);
    }
    *error = QStringLiteral("share takes request, end, close, student, start or stop");
    return std::nullopt;
}

// Kept by hand, apart from the parsing: a command or range changed in parseWords() or share() has
// to be changed here too.
QStringList TeacherCommandParser::help() {
    return {
        QStringLiteral("layout <1-5>: the class's layout"),
        QStringLiteral("speaker <id>: the main speaker (a student, or the teacher's own account)"),
        QStringLiteral("mic <id> <0|1>, camera <id> <0|1>: that student's microphone, camera"),
        QStringLiteral("volume <id> <0-100>: how loud everyone hears that student"),
        QStringLiteral("loudspeaker <0-100>: the students' loudspeaker volume"),
        QStringLiteral("cup [<id>]: a reward cup for that student (without an id: for every student)"),
        QStringLiteral("paint <0|1>, hands <0|1>, fast <0|1>: drawing, hand raising, fast mode"),
        QStringLiteral("remove <id>: removes that student from the class"),
        QStringLiteral("share request [<id>], share end [<id>]: asks a student to share the screen, ends it"),
        QStringLiteral("share close: ends every share; share student <id>: whose share the class sees"),
        QStringLiteral("share start, share stop: the teacher's own (test) screen"),
        QStringLiteral("room leave, room enter: leaves the audio/video room (staying in the groups), enters "
                       "it again (ROOM OUT; ROOM IN and who is there)"),
        QStringLiteral("follow <0|1>: whether students see a classmate's share"),
        QStringLiteral("teachershare <yes|no>: the teacher's share over the whole class or the board"),
        QStringLiteral("device [<id>], query [<id>]: asks for device reports, state replies"),
        QStringLiteral("say <text>, picture: a chat line, a picture in the chat"),
        QStringLiteral("draw [stroke|shape|text|page]: on the board (all four without a word)"),
        QStringLiteral("wait <LINE> [seconds]: (scripts) until a line beginning with LINE, e.g. HAND"),
        QStringLiteral("to <id> <command>: a classroom command to that student only"),
        QStringLiteral("leave: leaves the class and ends the program"),
    };
}
