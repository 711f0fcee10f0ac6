// Whatever the device's reply file holds (short, empty, garbage), the link's reads report
// honestly: never more bytes than asked, and a failed single read yields ok = false and 0.
#include "link/commands.h"
#include "link/drive.h"
#include "platform/volumes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string make_drive() {
    char pattern[] = "/tmp/vantle-reply-fuzz-XXXXXX";
    const char *dir = mkdtemp(pattern);
    if (!dir)
        std::abort();
    // The scan needs an identity record at 0x8000.
    std::vector<uint8_t> dmp(0x8800, 0);
    std::snprintf(reinterpret_cast<char *>(dmp.data()) + 0x8000, 16, "SFC_KVB05_FW307");
    const std::string path = std::string(dir) + "/T-DRIVER.DMP";
    if (write_host_file(path.c_str(), dmp.data(), static_cast<uint32_t>(dmp.size())) == 0)
        std::abort();
    // Requests go only into a CMD.CMD that is there, as on the device's drive.
    const std::string request = std::string(dir) + "/CMD.CMD";
    if (write_host_file(request.c_str(), nullptr, 0) == 0 && access(request.c_str(), F_OK) != 0)
        std::abort();
    platform::set_drive_override({dir});
    if (!find_device())
        std::abort();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string reply_path = make_drive();
    // The fuzzed bytes become the reply file itself (the identity is not read again).
    write_host_file(reply_path.c_str(), data, static_cast<uint32_t>(size));

    LinkStatus why;
    const uint8_t value = bus_read_byte(0x2400, &why);
    if (!why.ok() && value != 0)
        __builtin_trap();
    const uint8_t status = cassette_status(0xC0, &why);
    if (!why.ok() && status != 0)
        __builtin_trap();
    const uint16_t sum = device_block_checksum(0x08004000, &why);
    if (!why.ok() && sum != 0)
        __builtin_trap();
    if (why.ok() && size >= 2 && sum != (data[0] | data[1] << 8))
        __builtin_trap();

    static uint8_t buffer[20000];
    const uint32_t got = cassette_read(0xC0F000, buffer, sizeof buffer);
    if (got > sizeof buffer)
        __builtin_trap();
    uint8_t serial[8];
    (void)device_read_serial(serial, sizeof serial);
    return 0;
}
