// The classroom signalling reader: a teacher's command and a board-zoom message as they arrive in
// a custom message's payload. An input starting with a line "@<sender> [<group>]" comes from that
// sender ("teacher" is the class's teacher, any other name a classmate) in that group (the class's
// board group when none is named, "-" one to one); any other input is the teacher's one-to-one
// message. Only the teacher steers the class: a command or a zoom taken from anyone else is a
// finding.
#include "FuzzInput.h"
#include "classroom/ClassroomSignalling.h"
#include "cloud/im/ImMessage.h"

#include <cstdio>
#include <cstdlib>

namespace {

const QString kTeacher = QStringLiteral("teacher");
const QString kBoardGroup = QStringLiteral("board_8801");

// The message the input describes.
ImMessage messageOf(QByteArray input) {
    ImMessage message;
    message.elementType = ImElementType::Custom;
    message.sender = kTeacher;
    QString group = QStringLiteral("-");
    if (input.startsWith('@')) {
        const qsizetype end = input.indexOf('\n');
        const QStringList head = QString::fromUtf8(input.mid(1, end < 0 ? -1 : end - 1))
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        message.sender = head.value(0);
        group = head.value(1, kBoardGroup);
        input = end < 0 ? QByteArray() : input.mid(end + 1);
    }
    if (group != QLatin1String("-")) {
        message.groupId = group;
    } else {
        message.peerId = message.sender;
    }
    message.customData = input;
    return message;
}

void finding(const char* what, const ImMessage& message) {
    std::fprintf(stderr, "%s from %s in %s\n", what, qPrintable(message.sender),
                 message.isGroupMessage() ? qPrintable(message.groupId) : "a one-to-one message");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const ImMessage message = messageOf(FuzzInput::bytes(data, size));
    const QByteArray& payload = message.customData;
    if (const std::optional<JK_ImControlModel> command = ClassroomSignalling::parseCommand(payload)) {
        ClassroomSignalling::commandOf(command->type());
        ClassroomSignalling::moduleOf(command->modules());
        ClassroomSignalling::integerValue(command->state());
        ClassroomSignalling::boolValue(command->state());
        ClassroomSignalling::integerValue(command->userId());
    }
    if (const std::optional<QJsonObject> object = ClassroomSignalling::decodeObject(payload)) {
        ClassroomSignalling::shareStudentId(*object);
    }
    const bool fromTeacher = message.sender == kTeacher;
    if (ClassroomSignalling::isTeacherCommand(message, kTeacher) && !fromTeacher) {
        finding("a command taken", message);
    }
    if (ClassroomSignalling::isBoardZoomSource(message, kTeacher, kBoardGroup)) {
        if (!fromTeacher) {
            finding("a board zoom taken", message);
        }
        ClassroomSignalling::zoomScale(payload);
    }
    return 0;
}
