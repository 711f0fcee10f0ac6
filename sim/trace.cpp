#include "sim/trace.h"

#include "sim/sector.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sim {
namespace {

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char *fmt, ...) {
    char buffer[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

} // namespace

std::string trace_write(size_t length, size_t sectors) {
    return format("write len=%zu sectors=%zu", length, sectors);
}

std::string trace_read(uint64_t offset, size_t length) {
    return format("read off=%llu len=%zu", static_cast<unsigned long long>(offset), length);
}

std::string trace_bad(const char *reason) {
    return std::string("bad ") + reason;
}

std::string trace_command(const uint8_t *s) {
    const uint16_t code = sector_code(s);
    const std::string head = format("cmd %04X %s", code, code_name(code));
    const unsigned bank_address = unsigned(s[4]) << 16 | le16(s + 6);
    switch (static_cast<Code>(code)) {
    case Code::CassetteRead:
        return head + format(" addr=%06X len=%u", bank_address, le16(s + 8));
    case Code::CassetteProgram:
    case Code::CassetteProgramMap:
        return head + format(" chip=%02X bank=%02X offset=%04X len=%u", s[3], s[4], le16(s + 6),
                             le16(s + 8));
    case Code::CassetteStatus:
        return head + format(" chip=%02X", s[3]);
    case Code::BusRead:
        return head + format(" addr=%06X len=%u", le24(s + 3), le16(s + 6));
    case Code::BusWriteByte:
        return head + format(" addr=%06X value=%02X", le24(s + 3), s[7]);
    case Code::BusReadLong:
    case Code::BusWriteLong:
        return head + format(" addr=%08X len=%u", le32(s + 4), le16(s + 8));
    case Code::DeviceSetBootMode:
        return head + format(" flag=%02X", s[4]);
    case Code::DeviceEraseBlock:
    case Code::DeviceBlockChecksum:
        return head + format(" addr=%08X", le32(s + 3));
    case Code::DeviceWriteData:
        return head + format(" addr=%08X len=%u", le32(s + 3), le16(s + 7));
    case Code::CassetteBegin:
    case Code::DeviceReboot:
    case Code::DeviceReadSerial:
    case Code::DeviceBeginUpdate:
        break;
    }
    return head;
}

TraceFile::~TraceFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TraceFile::open(const std::string &path) {
    // O_APPEND so that a reader may truncate the file to start a fresh section.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

void TraceFile::line(const std::string &text) {
    if (fd_ < 0)
        return;
    const std::string out = text + "\n";
    ssize_t ignored = ::write(fd_, out.data(), out.size());
    (void)ignored;
}

} // namespace sim
