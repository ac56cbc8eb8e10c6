// The settings file's reader of archived values.
#include "FuzzInput.h"
#include "platform/SettingsArchive.h"

// All three readers get the same bytes and their results are dropped, so a run fails only by
// crashing inside one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    const QByteArray value = FuzzInput::bytes(data, size);
    SettingsArchive::unarchiveText(value);
    SettingsArchive::unarchiveRecordList(value);
    SettingsArchive::unarchive(value);
    return 0;
}
