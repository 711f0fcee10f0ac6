// Feeds arbitrary request files to the simulated device. Sectors that start with 'Z' get
// their CRC stamped, so the fuzzer reaches the command decoding and not only the CRC check.
#include "sim/device.h"
#include "sim/sector.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks where the request is split into two write calls, as the kernel
    // may split a large write.
    const size_t split = size > 1 ? (data[0] * 512u / 256u) % size : 0;
    std::vector<uint8_t> request(data + 1, data + size);
    for (size_t at = 0; at + sim::kSectorSize <= request.size(); at += sim::kSectorSize) {
        uint8_t *sector = request.data() + at;
        if (sector[0] == sim::kMagic) {
            const uint16_t crc = sim::crc16_xmodem(sector, sim::kCrcSpan);
            sector[510] = static_cast<uint8_t>(crc >> 8);
            sector[511] = static_cast<uint8_t>(crc);
        }
    }

    sim::Device device;
    device.begin_request();
    const size_t first = split < request.size() ? split : request.size();
    device.write_request(0, request.data(), first);
    device.write_request(first, request.data() + first, request.size() - first);

    static uint8_t reply[8192];
    device.read_dump(0, reply, sizeof reply);
    device.read_dump(0x8000, reply, 2048);
    if (device.sectors_executed() + device.bad_sectors() > request.size() / sim::kSectorSize)
        __builtin_trap();
    return 0;
}
