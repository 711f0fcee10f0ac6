/*
 * Turns device events into single lines of text, parses such lines back into structs, and appends
 * them to a file. The trace_ functions build text without a newline, and TraceFile::line() adds
 * it. On the way back, the parse_trace_ functions work on local values and touch the result only
 * after the whole line has matched. The key names and number bases in both halves must agree, so a
 * change to a format string needs the same change in its parser.
 */
#include "sim/trace.h"

#include "sim/sector.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace {

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char *fmt, ...) {
    // Longer text is cut to 159 characters. That is ample for the short pieces built here;
    // trace_bad() joins strings instead, so its reason has no such limit.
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

// Call it for a known code only: code_name() gives nullptr for others, and that must not reach %s.
std::string trace_command(const uint8_t *s) {
    const uint16_t code = sector_code(s);
    const std::string head = format("cmd %04X %s", code, code_name(code));
    // The bank is byte 4 and the offset bytes 6-7, low byte first: C0 with C0 7F gives C07FC0.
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
    // The bus commands have no chip byte: the 24-bit address starts at byte 3 and the length
    // follows at byte 6.
    case Code::BusRead:
        return head + format(" addr=%06X len=%u", le24(s + 3), le16(s + 6));
    case Code::BusWriteByte:
        return head + format(" addr=%06X value=%02X", le24(s + 3), s[7]);
    case Code::BusReadLong:
    case Code::BusWriteLong:
        // The 32-bit bus address starts at byte 4, whereas the device flash commands below have
        // theirs at byte 3.
        return head + format(" addr=%08X len=%u", le32(s + 4), le16(s + 8));
    case Code::DeviceSetBootMode:
        return head + format(" flag=%02X", s[4]);
    case Code::DeviceEraseBlock:
    case Code::DeviceBlockChecksum:
        return head + format(" addr=%08X", le32(s + 3));
    case Code::DeviceWriteData:
        return head + format(" addr=%08X len=%u", le32(s + 3), le16(s + 7));
    // Codes without arguments are listed instead of using a default label, so a compiler that
    // checks enum switches can point out a Code that has no case.
    case Code::CassetteBegin:
    case Code::DeviceReboot:
    case Code::DeviceReadSerial:
    case Code::DeviceBeginUpdate:
        break;
    }
    return head;
}

namespace {

// A whole number in `base` that spans all of `text`.
bool parse_number(const std::string &text, int base, unsigned long long *value) {
    // strtoull would itself skip a leading blank and accept a sign, turning "-1" into a huge
    // value.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    char *end = nullptr;
    *value = std::strtoull(text.c_str(), &end, base);
    return end == text.c_str() + text.size();
}

// "word key=value key=value" with exactly these keys, values in decimal.
bool parse_decimal_line(const std::string &line, const char *word,
                        std::initializer_list<const char *> keys, unsigned long long *values) {
    std::istringstream in(line);
    std::string first;
    if (!(in >> first) || first != word)
        return false;
    for (const char *key : keys) {
        std::string pair;
        // The tests run in this order for a reason: a bare "len" fails on its size before the
        // character after the key is looked at, and "length=5" fails because that character is
        // 'g', not '='. Keys must come in the given order, and values needs room for one number
        // per key.
        if (!(in >> pair) || pair.compare(0, std::strlen(key), key) != 0 ||
            pair.size() <= std::strlen(key) || pair[std::strlen(key)] != '=' ||
            !parse_number(pair.substr(std::strlen(key) + 1), 10, values++))
            return false;
    }
    std::string rest;
    return !(in >> rest);
}

} // namespace

// An absent key and a real zero look the same here; look in fields itself where that matters.
uint32_t TraceCommand::field(const std::string &key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? 0 : it->second;
}

bool parse_trace_write(const std::string &line, TraceWrite *out) {
    unsigned long long v[2];
    if (!parse_decimal_line(line, "write", {"len", "sectors"}, v))
        return false;
    out->length = size_t(v[0]);
    out->sectors = size_t(v[1]);
    return true;
}

bool parse_trace_read(const std::string &line, TraceRead *out) {
    unsigned long long v[2];
    if (!parse_decimal_line(line, "read", {"off", "len"}, v))
        return false;
    out->offset = v[0];
    out->length = size_t(v[1]);
    return true;
}

bool parse_trace_bad(const std::string &line, TraceBad *out) {
    if (line.compare(0, 4, "bad ") != 0 || line.size() == 4)
        return false;
    out->reason = line.substr(4);
    return true;
}

bool parse_trace_command(const std::string &line, TraceCommand *out) {
    std::istringstream in(line);
    std::string word, code, name;
    unsigned long long code_value = 0;
    // Exactly four hex digits, so the value fits the 16-bit code.
    if (!(in >> word >> code >> name) || word != "cmd" || code.size() != 4 ||
        !parse_number(code, 16, &code_value))
        return false;
    TraceCommand command;
    command.code = uint16_t(code_value);
    command.name = name;
    for (std::string pair; in >> pair;) {
        const size_t eq = pair.find('=');
        unsigned long long value = 0;
        if (eq == std::string::npos || eq == 0)
            return false;
        const std::string key = pair.substr(0, eq);
        // The key decides the base: "len=10" is 10, but "value=10" is 16. If a key comes twice,
        // the later value stays.
        if (!parse_number(pair.substr(eq + 1), key == "len" ? 10 : 16, &value))
            return false;
        command.fields[key] = uint32_t(value);
    }
    *out = command;
    return true;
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
    // Without an open file the line is dropped, so callers can trace without asking first.
    if (fd_ < 0)
        return;
    const std::string out = text + "\n";
    ssize_t ignored = ::write(fd_, out.data(), out.size());
    (void)ignored;
}

} // namespace sim
