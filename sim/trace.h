// Trace of what the simulated device saw, one line per event. Tests and benchmarks read it
// back through the parse_trace_ functions below, not by matching the text themselves:
//
//   write len=<decimal> sectors=<decimal>
//       one write call on CMD.CMD; `sectors` counts the 512-byte sectors that this call
//       completed (executed or rejected). The lines of those sectors follow it.
//   cmd <GGOO> <name> [key=value ...]
//       one executed sector. GGOO is the group byte then the operation byte in upper-case hex
//       ("0F03"); name is the device-link function name. Values are upper-case hex without
//       "0x", zero-padded to their field width (addr: 6 digits for 24-bit bus and bank/offset
//       addresses, 8 for 32-bit ones; chip, bank, value, flag: 2; offset: 4), except len,
//       which is always decimal. Keys per code:
//         1401 cassette_begin
//         1403 cassette_read addr=C07FC0 len=1
//         1405 cassette_program chip=C0 bank=C0 offset=0000 len=384
//         1406 cassette_program_map chip=D0 bank=D0 offset=FF00 len=256
//         1407 cassette_status chip=C0
//         0F02 bus_read addr=002400 len=1
//         0F03 bus_write_byte addr=002400 value=09
//         0F09 bus_read_long addr=00306000 len=2048
//         0F0A bus_write_long addr=00306000 len=498
//         F007 device_set_boot_mode flag=01
//         F0FF device_reboot
//         F004 device_read_serial
//         F00A device_begin_update
//         F0E0 device_erase_block addr=08004000
//         F0E2 device_block_checksum addr=08000000
//         F0E4 device_write_data addr=08004000 len=256
//   bad <reason>
//       one rejected sector: "magic" (byte 0 is not 'Z'), "crc" (bytes 510/511 do not hold the
//       CRC of bytes 0-509), "code" (unknown group/operation); "short" when a request file
//       is started anew while it still holds an incomplete trailing sector.
//   read off=<decimal> len=<decimal>
//       one read of T-DRIVER.DMP that was served.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace sim {

using TraceSink = std::function<void(const std::string &line)>;

std::string trace_write(size_t length, size_t sectors);
std::string trace_read(uint64_t offset, size_t length);
std::string trace_bad(const char *reason);
// The "cmd" line of a sector that passed its checks.
std::string trace_command(const uint8_t *sector);

// ---- reading it back: one struct per kind of line ----
// Each parse_trace_ function is true when `line` is a whole line of its kind, and then fills
// `out`; otherwise `out` is left as it was.

struct TraceWrite {
    size_t length = 0;
    size_t sectors = 0;
};
struct TraceRead {
    uint64_t offset = 0;
    size_t length = 0;
};
struct TraceBad {
    std::string reason;
};
struct TraceCommand {
    uint16_t code = 0; // group byte, then operation byte
    std::string name;
    std::map<std::string, uint32_t> fields; // len read as decimal, every other value as hex
    // The value of `key`, 0 when the line has none.
    uint32_t field(const std::string &key) const;
};

bool parse_trace_write(const std::string &line, TraceWrite *out);
bool parse_trace_read(const std::string &line, TraceRead *out);
bool parse_trace_bad(const std::string &line, TraceBad *out);
bool parse_trace_command(const std::string &line, TraceCommand *out);

// Appends lines to a file, each with one write(2) so that a reader never sees half a line and
// nothing is lost when the process dies.
class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    bool open(const std::string &path);
    void line(const std::string &text);

private:
    int fd_ = -1;
};

} // namespace sim
