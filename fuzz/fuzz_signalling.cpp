// The classroom signalling reader: a teacher's command and a board-zoom message as they arrive in
// a custom message's payload.
#include "FuzzInput.h"
#include "classroom/ClassroomSignalling.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const QByteArray payload = FuzzInput::bytes(data, size);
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
    ClassroomSignalling::zoomScales(payload);
    return 0;
}
