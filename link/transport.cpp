/*
 * Carries requests and replies between the program and the device's files. send_command completes
 * each sector with its mark and CRC before writing the block; read_reply fetches the answer. Both
 * hold a DeviceCall around the file access alone, which notes under call_lock that a call is
 * running and since when, and with_device_call_waiting reads that note from another thread. There
 * is one note for the whole process, so two device calls must not overlap.
 */
#include "link/transport.h"

#include "link/drive.h"
#include "link/file_io.h"

#include <array>
#include <chrono>
#include <mutex>

namespace {

constexpr uint8_t SECTOR_MARK = 'Z';
constexpr uint16_t CRC16_POLY = 0x1021;

// Slicing by 8: TABLES[k][b] is the CRC register after byte b followed by k zero bytes, so
// eight bytes cost eight independent lookups instead of a chain of eight dependent ones. A
// 64 KB programming block is 171 sectors; byte by byte, their CRCs took longer than the
// request's own round trip.
constexpr int SLICES = 8;
using Crc16Tables = std::array<std::array<uint16_t, 256>, SLICES>;

// Row 0 is the CRC of one byte, worked out bit by bit from the top bit. Each further row takes the
// one before through one more zero byte: tables[0][1] is 0x1021, so tables[1][1] is 0x2100 ^
// tables[0][0x10] = 0x2100 ^ 0x1231 = 0x3331.
constexpr Crc16Tables make_crc16_tables() {
    Crc16Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ CRC16_POLY : crc << 1);
        tables[0][i] = crc;
    }
    for (int k = 1; k < SLICES; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t prev = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

constexpr Crc16Tables CRC16_TABLES = make_crc16_tables();

std::mutex call_lock;
bool in_call = false;
std::chrono::steady_clock::time_point call_started;

// Marks one request or reply as under way for with_device_call_waiting().
class DeviceCall {
public:
    DeviceCall() {
        const std::lock_guard<std::mutex> hold(call_lock);
        in_call = true;
        call_started = std::chrono::steady_clock::now();
    }
    ~DeviceCall() {
        const std::lock_guard<std::mutex> hold(call_lock);
        in_call = false;
    }
    DeviceCall(const DeviceCall &) = delete;
    DeviceCall &operator=(const DeviceCall &) = delete;
};
static_assert(CRC16_TABLES[0][1] == 0x1021, "CRC-16/XMODEM table");
static_assert(CRC16_TABLES[0][255] == 0x1EF0, "CRC-16/XMODEM table");

} // namespace

uint16_t sector_crc16(const uint8_t *sector) {
    const auto &t = CRC16_TABLES;
    uint16_t crc = 0;
    uint32_t i = 0;
    // 510 is 63 * 8 + 6, so this loop covers 504 bytes and the one below takes the last six.
    for (; i + SLICES <= SECTOR_CRC_SPAN; i += SLICES) {
        const uint8_t *p = sector + i;
        // The register is 16 bits wide, so it meets only the first two bytes, its high half p[0]
        // and its low half p[1]. p[0] has seven bytes after it, hence row 7.
        crc =
            static_cast<uint16_t>(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^
                                  t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; i < SECTOR_CRC_SPAN; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ sector[i]]);
    return crc;
}

uint32_t send_command(uint8_t *block, uint32_t length, LinkStatus *status) {
    // A partial sector would have nowhere to put its CRC.
    if (!block || length == 0 || length % SECTOR_SIZE != 0) {
        give_status(status, link_misuse());
        return 0;
    }
    for (uint32_t at = 0; at < length; at += SECTOR_SIZE) {
        uint8_t *sector = block + at;
        // Set before the CRC is taken, because byte 0 is among the bytes it covers.
        sector[0] = SECTOR_MARK;
        const uint16_t crc = sector_crc16(sector);
        // High byte first: a CRC of 0x1EF0 is stored as 0x1E, then 0xF0.
        sector[510] = static_cast<uint8_t>(crc >> 8);
        sector[511] = static_cast<uint8_t>(crc);
    }

    uint32_t sent = 0;
    LinkStatus outcome;
    {
        const DeviceCall call;
        sent = write_request_file(device_request_file().c_str(), block, length, &outcome);
    }
    give_status(status, outcome);
    return sent;
}

uint32_t read_reply(uint32_t offset, uint8_t *buffer, uint32_t length, LinkStatus *status) {
    uint32_t got = 0;
    LinkStatus outcome;
    {
        const DeviceCall call;
        got = read_unbuffered(device_reply_file().c_str(), buffer, length, offset, &outcome);
    }
    // A short reply that came with no fault is given one here; a fault already reported is kept,
    // as it says more.
    if (got < length && outcome.ok())
        outcome.fault = LinkFault::NoReply;
    give_status(status, outcome);
    return got;
}

bool with_device_call_waiting(const std::function<void(int64_t ms)> &say) {
    const std::lock_guard<std::mutex> hold(call_lock);
    if (!in_call)
        return false;
    // `say` runs with call_lock held, and the mutex is not recursive: it must not start a device
    // call or come back into this function.
    say(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                              call_started)
            .count());
    return true;
}
