// The identity record is the device's own text: whatever its 16 bytes hold, reading its kind,
// version and text must stay inside the record.
#include "link/drive.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::memset(DeviceIdentity, 0, sizeof DeviceIdentity);
    std::memcpy(DeviceIdentity, data, size < IDENTITY_LENGTH ? size : IDENTITY_LENGTH);

    const std::string text = device_identity_text();
    if (text.size() > IDENTITY_LENGTH || DeviceIdentity[16] != 0)
        __builtin_trap();
    (void)device_kind();
    const int version = firmware_version();
    if (version < -99999 || version > 99999)
        __builtin_trap();
    return 0;
}
