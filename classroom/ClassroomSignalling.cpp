/*
 * Reads and writes the JSON messages exchanged between teacher and student, and decides whose
 * messages and shares count. Incoming bytes pass through decodeObject and commandFromObject, and
 * commandOf and moduleOf turn the resulting texts into enum values by way of two name tables.
 * Outgoing messages are built as JSON objects and end in write(). Parsing does not check the
 * sender: a caller has to ask isTeacherCommand or isBoardZoomSource itself before acting on a
 * payload. No state is kept between calls.
 */
#include "classroom/ClassroomSignalling.h"

#include "cloud/im/ImMessage.h"
#include "platform/JsonMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <array>
#include <limits>
#include <utility>

namespace {

using Command = ClassroomSignalling::Command;
using Module = ClassroomSignalling::Module;

// In the order in which a type is matched.
const std::array<std::pair<Command, const char*>, 13> kCommands{{
    {Command::LayoutMode, "layoutMode"},
    {Command::MainSpeakerId, "mainSpeakerId"},
    {Command::StudentHandle, "studehandle"},
    {Command::Mic, "mic"},
    {Command::VolumeMike, "volumeMike"},
    {Command::VolumeSpeaker, "volumeSpeaker"},
    {Command::Camera, "camera"},
    {Command::Cup, "cup"},
    {Command::SpeedModel, "speedModel"},
    {Command::HandsPermission, "handsPermisssion"},
    {Command::RemoveClassroom, "removeClassroom"},
    {Command::StudentsShare, "students_share"},
    {Command::TeacherShare, "teacher_share"},
}};

// These spellings, like those of the commands, are the text on the wire and are compared exactly.
// Altering a letter, even in an odd one such as "getSstudentsDevice", would make the message read
// as Unknown.
const std::array<std::pair<Module, const char*>, 7> kModules{{
    {Module::StartSharingRequest, "startSharingRequest"},
    {Module::EndSharingRequest, "endSharingRequest"},
    {Module::WholeSharingEnd, "wholeSharingEnd"},
    {Module::ViewFollow, "view_follow"},
    {Module::ShareStudentId, "shareStudentId"},
    {Module::GetStudentsDevice, "getSstudentsDevice"},
    {Module::QueryStudentState, "query_student_state"},
}};

// The first entry of a name table with that value or that exact name.
template <typename Table, typename Value> QString nameIn(const Table& table, Value value) {
    for (const auto& [v, name] : table) {
        if (v == value) {
            return QString::fromLatin1(name);
        }
    }
    return QString();
}

// The comparison is case-sensitive. A name that is not in the table gives the caller's fallback,
// so an unfamiliar message is not an error.
template <typename Table, typename Value> Value valueIn(const Table& table, const QString& name, Value none) {
    for (const auto& [v, n] : table) {
        if (name == QLatin1String(n)) {
            return v;
        }
    }
    return none;
}

QByteArray write(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// An integer of a JSON value that may be a number or a numeric text.
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (value.isDouble()) {
        return JsonMapper::integerValueOfNumber(value.toDouble());
    }
    if (value.isString()) {
        return ClassroomSignalling::integerValue(value.toString());
    }
    if (value.isBool()) {
        return value.toBool() ? 1 : 0;
    }
    // Null, arrays, objects and absent keys give nothing. That differs from a text without digits,
    // which integerValue turns into 0.
    return std::nullopt;
}

} // namespace

QString ClassroomSignalling::commandName(Command command) {
    return nameIn(kCommands, command);
}

ClassroomSignalling::Command ClassroomSignalling::commandOf(const QString& type) {
    return valueIn(kCommands, type, Command::Unknown);
}

QString ClassroomSignalling::moduleName(Module module) {
    return nameIn(kModules, module);
}

ClassroomSignalling::Module ClassroomSignalling::moduleOf(const QString& modules) {
    return valueIn(kModules, modules, Module::Unknown);
}

std::optional<QJsonObject> ClassroomSignalling::decodeObject(const QByteArray& payload) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is converted to QString, so the text must be
    // stored before hasError() is asked. Malformed bytes reject the whole payload instead of
    // slipping through as replacement characters.
    const QString text = utf8.decode(payload);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

JK_ImControlModel ClassroomSignalling::commandFromObject(const QJsonObject& object) {
    return JsonMapper::modelWithDictionary<JK_ImControlModel>(object);
}

std::optional<JK_ImControlModel> ClassroomSignalling::parseCommand(const QByteArray& payload) {
    const std::optional<QJsonObject> object = decodeObject(payload);
    if (!object) {
        return std::nullopt;
    }
    return commandFromObject(*object);
}

QByteArray ClassroomSignalling::writeCommand(const JK_ImControlModel& command, const QJsonObject& data) {
    QJsonObject object;
    const std::array<std::pair<const char*, QString>, 4> keys{{
        {"type", command.type()},
        {"state", command.state()},
        {"userId", command.userId()},
        {"modules", command.modules()},
    }};
    // Empty values are left out rather than written as "". The reader gives an absent key as empty
    // text, so a command survives writing and parsing unchanged.
    for (const auto& [key, value] : keys) {
        if (!value.isEmpty()) {
            object.insert(QLatin1String(key), value);
        }
    }
    if (!data.isEmpty()) {
        object.insert(QStringLiteral("data"), data);
    }
    return write(object);
}

// Skips leading spaces, takes one optional sign and reads digits up to the first other character.
// "12abc" gives 12, while "abc", "- 5" and an empty text give 0, so the caller can't tell a
// missing number from a zero.
qint64 ClassroomSignalling::integerValue(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // Checked before multiplying, because signed overflow is undefined. With
        // 922337203685477580 read so far, a next digit 7 just reaches the maximum and is accepted,
        // while 8 exceeds the limit and returns the nearest bound for the sign.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Looks at the first character alone and skips no spaces, unlike integerValue: "yes" and "1" are
// true, " yes" and "01" are false.
bool ClassroomSignalling::boolValue(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.at(0);
    return first == u'Y' || first == u'y' || first == u'T' || first == u't' ||
           (first >= u'1' && first <= u'9');
}

QString ClassroomSignalling::shareStudentId(const QJsonObject& object) {
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!data.isObject()) {
        return QString();
    }
    const QJsonValue id = data.toObject().value(QStringLiteral("id"));
    if (id.isString()) {
        return id.toString();
    }
    // An id sent as a JSON number becomes decimal text, so it can be compared with the roster's
    // text ids.
    if (id.isDouble()) {
        return QString::number(JsonMapper::integerValueOfNumber(id.toDouble()));
    }
    return QString();
}

// The module "studentsDevice" goes out only; it is not in kModules, so moduleOf would read it as
// Unknown.
QByteArray ClassroomSignalling::deviceReport(const QString& userId, const QString& name) {
    return write(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("students_share")},
        {QStringLiteral("modules"), QStringLiteral("studentsDevice")},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), userId},
                                             {QStringLiteral("name"), name},
                                             {QStringLiteral("device"), QStringLiteral("Mac学生客户端")},
                                             {QStringLiteral("state"), QStringLiteral("yes")}}},
    });
}

// Answers with the same type and module names as the query, and the added state "yes" marks the
// reply.
QByteArray ClassroomSignalling::stateReply() {
    return write(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("students_share")},
        {QStringLiteral("modules"), QStringLiteral("query_student_state")},
        {QStringLiteral("state"), QStringLiteral("yes")},
    });
}

QByteArray ClassroomSignalling::raisedHand() {
    return write(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("raiseHands")},
        {QStringLiteral("state"), QStringLiteral("3")},
    });
}

// Only "state" carries the answer. "support" stays "yes" even when the request is refused.
QByteArray ClassroomSignalling::shareAnswer(bool accepted) {
    return write(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("students_share")},
        {QStringLiteral("modules"), QStringLiteral("startSharingRequest")},
        {QStringLiteral("state"), accepted ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("support"), QStringLiteral("yes")},
    });
}

// Without the test for an empty account, a message with an empty peerId would match a class that
// has no teacher account.
bool ClassroomSignalling::isTeacherCommand(const ImMessage& message, const QString& ownerAccount) {
    return message.elementType == ImElementType::Custom && !message.isGroupMessage() &&
           !ownerAccount.isEmpty() && message.peerId == ownerAccount;
}

bool ClassroomSignalling::isBoardZoomSource(const ImMessage& message, const QString& ownerAccount,
                                            const QString& boardGroupId) {
    if (message.elementType != ImElementType::Custom || ownerAccount.isEmpty()) {
        return false;
    }
    // A group message is judged by its sender and must come from the board group; an empty board
    // group id matches nothing. A one-to-one message is judged by its peer.
    if (message.isGroupMessage()) {
        return !boardGroupId.isEmpty() && message.groupId == boardGroupId && message.sender == ownerAccount;
    }
    return message.peerId == ownerAccount;
}

std::optional<qint64> ClassroomSignalling::zoomScale(const QByteArray& payload) {
    std::optional<qint64> scale;
    const std::optional<QJsonObject> object = decodeObject(payload);
    if (!object) {
        return scale;
    }
    const QJsonValue value = object->value(QStringLiteral("value"));
    if (!value.isObject()) {
        return scale;
    }
    const QJsonValue actions = value.toObject().value(QStringLiteral("actions"));
    if (!actions.isArray()) {
        return scale;
    }
    for (const QJsonValue& entry : actions.toArray()) {
        if (!entry.isObject()) {
            continue;
        }
        const QJsonObject action = entry.toObject();
        // An "action" that can't be read compares unequal to 301 and is skipped too. The text
        // "301" counts like the number.
        if (integerOf(action.value(QStringLiteral("action"))) != 301 ||
            !action.contains(QStringLiteral("scale"))) {
            continue;
        }
        // Later entries overwrite earlier ones: scales 100 and then 150 give 150. A null scale
        // leaves the earlier value in place, but a text without digits counts as 0 and replaces
        // it.
        if (const std::optional<qint64> entry = integerOf(action.value(QStringLiteral("scale")))) {
            scale = entry;
        }
    }
    return scale;
}

bool ClassroomSignalling::isTeacherShare(const QString& userId, const QString& ownerAccount) {
    // With an empty account, an empty user id or a bare "share_" would otherwise pass as the
    // teacher's.
    return !ownerAccount.isEmpty() &&
           (userId == ownerAccount || userId == QStringLiteral("share_") + ownerAccount);
}

int ClassroomSignalling::shareStreamType(const QString& userId, const QString& ownerAccount) {
    // The condition covers both comparisons before the choice is made. The teacher's plain account
    // gives 2, although isTeacherShare accepts it as well.
    return !ownerAccount.isEmpty() && userId == QStringLiteral("share_") + ownerAccount ? 1 : 2;
}

QString ClassroomSignalling::rosterName(const JKHomeCourseStudentList& roster, const QString& studentId) {
    QString name;
    // The loop doesn't stop at a match, so with duplicate ids the last name wins. Null entries are
    // skipped.
    for (const auto& entry : roster) {
        if (entry && entry->studentID() == studentId) {
            name = entry->name();
        }
    }
    return name;
}
