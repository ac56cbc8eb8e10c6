// The emoji list's reader: property-list XML.
#include "FuzzInput.h"
#include "chat/JK_PlistReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    JK_PlistReader::parse(FuzzInput::bytes(data, size));
    return 0;
}
