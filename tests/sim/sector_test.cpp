// The simulator's own sector decoding, pinned to known byte examples so that it can judge
// the client's encoder rather than mirror it.
#include "sim/sector.h"
#include "sim/trace.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Pins the simulator's sector check, trace output and trace parsing to literal bytes and text.
// raw_sector pads a few leading bytes to 512 and, unless told not to, seals them with the
// simulator's own CRC, which is why that function is itself held to known values. The sectors then
// go through check_sector for a verdict or trace_command for a line of text, and the parsers are
// given such lines as literals. SectorBuilder is not used, so a wrong field position there cannot
// hide a wrong one here.
std::vector<uint8_t> raw_sector(std::vector<uint8_t> head, bool seal = true) {
    head.resize(512, 0);
    // Left unsealed, the CRC bytes stay 0 from the padding, which the row with an unknown code and
    // a bad CRC relies on.
    if (seal) {
        const uint16_t crc = sim::crc16_xmodem(head.data(), 510);
        head[510] = static_cast<uint8_t>(crc >> 8);
        head[511] = static_cast<uint8_t>(crc);
    }
    return head;
}

TEST(SimSector, CrcMatchesKnownValues) {
    const std::string check = "123456789";
    // 0x31C3 is the well-known check value of CRC-16/XMODEM for these nine digits.
    EXPECT_EQ(sim::crc16_xmodem(reinterpret_cast<const uint8_t *>(check.data()), check.size()),
              0x31C3);
    const std::vector<uint8_t> begin = raw_sector({0x5A, 0x14, 0x01});
    // The CRC 0x3E42 is stored high byte first, so 3E comes at 510.
    EXPECT_EQ(begin[510], 0x3E);
    EXPECT_EQ(begin[511], 0x42);
}

TEST(SimSector, ChecksMagicCrcAndCode) {
    struct Row {
        const char *name;
        std::vector<uint8_t> sector;
        sim::SectorCheck expected;
    };
    std::vector<uint8_t> low_first = raw_sector({0x5A, 0x14, 0x01});
    std::swap(low_first[510], low_first[511]);
    std::vector<uint8_t> flipped_payload = raw_sector({0x5A, 0x14, 0x01});
    // Byte 300 lies far beyond the command's code bytes, yet within the 510 that the CRC covers.
    flipped_payload[300] ^= 0x01;
    std::vector<uint8_t> crc_over_511 = raw_sector({0x5A, 0x14, 0x01}, false);
    const uint16_t crc = sim::crc16_xmodem(crc_over_511.data(), 512);
    crc_over_511[510] = static_cast<uint8_t>(crc >> 8);
    crc_over_511[511] = static_cast<uint8_t>(crc);
    // The all-zero row needs the magic check: this CRC over 510 zero bytes is 0, which matches the
    // zeros stored at the end. The lower-case z is sealed correctly, so its magic alone is wrong.
    // The last row has two faults and expects BadCrc, so the CRC must be judged before the code.
    const std::vector<Row> rows = {
        {"begin with its known CRC 3E 42", raw_sector({0x5A, 0x14, 0x01}), sim::SectorCheck::Ok},
        {"CRC stored low byte first", low_first, sim::SectorCheck::BadCrc},
        {"payload bit flipped after sealing", flipped_payload, sim::SectorCheck::BadCrc},
        {"all zero", raw_sector({}, false), sim::SectorCheck::BadMagic},
        {"lower-case z", raw_sector({'z', 0x14, 0x01}), sim::SectorCheck::BadMagic},
        {"unknown op 14 02", raw_sector({0x5A, 0x14, 0x02}), sim::SectorCheck::BadCode},
        {"unknown op 0F 04", raw_sector({0x5A, 0x0F, 0x04}), sim::SectorCheck::BadCode},
        {"unknown group 15 01", raw_sector({0x5A, 0x15, 0x01}), sim::SectorCheck::BadCode},
        {"code bytes swapped (03 14)", raw_sector({0x5A, 0x03, 0x14}), sim::SectorCheck::BadCode},
        {"unknown code and bad CRC", raw_sector({0x5A, 0x14, 0x02}, false),
         sim::SectorCheck::BadCrc},
    };
    for (const Row &row : rows)
        EXPECT_EQ(sim::check_sector(row.sector.data()), row.expected) << row.name;
}

TEST(SimSector, EveryCommandOfTheSetIsKnown) {
    const uint8_t codes[][2] = {{0x14, 0x01}, {0x14, 0x03}, {0x14, 0x05}, {0x14, 0x06},
                                {0x14, 0x07}, {0x0F, 0x02}, {0x0F, 0x03}, {0x0F, 0x09},
                                {0x0F, 0x0A}, {0xF0, 0x07}, {0xF0, 0xFF}, {0xF0, 0x04},
                                {0xF0, 0x0A}, {0xF0, 0xE0}, {0xF0, 0xE2}, {0xF0, 0xE4}};
    for (const auto &code : codes) {
        // Sealed, because a CRC error would be reported ahead of the code. The fields stay 0, so
        // the check must accept a known code whatever its empty fields would mean.
        const std::vector<uint8_t> s = raw_sector({0x5A, code[0], code[1]});
        EXPECT_EQ(sim::check_sector(s.data()), sim::SectorCheck::Ok)
            << std::hex << int(code[0]) << " " << int(code[1]);
    }
}

// Field positions as the device reads them, shown through the trace line of each code.
TEST(SimSector, TraceLinesDecodeTheFields) {
    struct Row {
        std::vector<uint8_t> head;
        const char *line;
    };
    // Multi-byte fields are low byte first and len is printed in decimal: F2 01 is 0x01F2, shown
    // as 498. The cassette read's address is split, with C1 in byte 4 and 00 10 in bytes 6 and 7
    // giving C11000.
    const std::vector<Row> rows = {
        {{0x5A, 0x14, 0x01}, "cmd 1401 cassette_begin"},
        {{0x5A, 0x14, 0x03, 0x00, 0xC0, 0x00, 0xC0, 0x7F, 0x01, 0x00},
         "cmd 1403 cassette_read addr=C07FC0 len=1"},
        {{0x5A, 0x14, 0x03, 0x00, 0xC1, 0x00, 0x00, 0x10, 0x00, 0x20},
         "cmd 1403 cassette_read addr=C11000 len=8192"},
        {{0x5A, 0x14, 0x05, 0xC0, 0xC0, 0x00, 0x00, 0xFF, 0x00, 0x01},
         "cmd 1405 cassette_program chip=C0 bank=C0 offset=FF00 len=256"},
        {{0x5A, 0x14, 0x06, 0xD0, 0xD0, 0x00, 0x00, 0xFF, 0x00, 0x01},
         "cmd 1406 cassette_program_map chip=D0 bank=D0 offset=FF00 len=256"},
        {{0x5A, 0x14, 0x07, 0xE0}, "cmd 1407 cassette_status chip=E0"},
        {{0x5A, 0x0F, 0x02, 0x00, 0x24, 0x00, 0x01, 0x00}, "cmd 0F02 bus_read addr=002400 len=1"},
        {{0x5A, 0x0F, 0x03, 0x00, 0x24, 0x00, 0x00, 0x09},
         "cmd 0F03 bus_write_byte addr=002400 value=09"},
        {{0x5A, 0x0F, 0x09, 0x00, 0x00, 0x60, 0x30, 0x00, 0x00, 0x08},
         "cmd 0F09 bus_read_long addr=00306000 len=2048"},
        {{0x5A, 0x0F, 0x0A, 0x00, 0xF2, 0x61, 0x30, 0x00, 0xF2, 0x01},
         "cmd 0F0A bus_write_long addr=003061F2 len=498"},
        {{0x5A, 0xF0, 0x07, 0x00, 0x01}, "cmd F007 device_set_boot_mode flag=01"},
        {{0x5A, 0xF0, 0xFF}, "cmd F0FF device_reboot"},
        {{0x5A, 0xF0, 0x04}, "cmd F004 device_read_serial"},
        {{0x5A, 0xF0, 0x0A}, "cmd F00A device_begin_update"},
        {{0x5A, 0xF0, 0xE0, 0x00, 0x40, 0x00, 0x08}, "cmd F0E0 device_erase_block addr=08004000"},
        {{0x5A, 0xF0, 0xE2, 0x00, 0x0C, 0x00, 0x08},
         "cmd F0E2 device_block_checksum addr=08000C00"},
        {{0x5A, 0xF0, 0xE4, 0x00, 0xCD, 0x00, 0x08, 0x00, 0x01},
         "cmd F0E4 device_write_data addr=0800CD00 len=256"},
    };
    for (const Row &row : rows) {
        const std::vector<uint8_t> s = raw_sector(row.head);
        EXPECT_EQ(sim::trace_command(s.data()), row.line);
    }
}

// What tests and benchmarks read back: len in decimal, every other value in hex, and lines of
// another kind or cut short refused.
TEST(SimTrace, LinesReadBackIntoTheirFields) {
    using Fields = std::map<std::string, uint32_t>;
    struct Row {
        const char *line;
        uint16_t code;
        Fields fields;
    };
    // The digits alone do not tell the base, so the field name must: addr=002400 is 0x2400, while
    // len=256 is 256 and not 0x256. The begin command has no fields and gives an empty map.
    const Row rows[] = {
        {"cmd 1401 cassette_begin", 0x1401, {}},
        {"cmd 1403 cassette_read addr=C11000 len=8192",
         0x1403,
         {{"addr", 0xC11000}, {"len", 8192}}},
        {"cmd 1405 cassette_program chip=C0 bank=C0 offset=FF00 len=256",
         0x1405,
         {{"chip", 0xC0}, {"bank", 0xC0}, {"offset", 0xFF00}, {"len", 256}}},
        {"cmd 0F03 bus_write_byte addr=002400 value=09", 0x0F03, {{"addr", 0x2400}, {"value", 9}}},
        {"cmd F0E4 device_write_data addr=0800CD00 len=256",
         0xF0E4,
         {{"addr", 0x0800CD00}, {"len", 256}}},
    };
    for (const Row &row : rows) {
        sim::TraceCommand c;
        ASSERT_TRUE(sim::parse_trace_command(row.line, &c)) << row.line;
        EXPECT_EQ(c.code, row.code) << row.line;
        EXPECT_EQ(c.fields, row.fields) << row.line;
    }

    sim::TraceWrite w;
    ASSERT_TRUE(sim::parse_trace_write("write len=87552 sectors=171", &w));
    EXPECT_EQ(w.length, 87552u);
    EXPECT_EQ(w.sectors, 171u);
    sim::TraceRead r;
    ASSERT_TRUE(sim::parse_trace_read("read off=1024 len=8192", &r));
    EXPECT_EQ(r.offset, 1024u);
    EXPECT_EQ(r.length, 8192u);
    sim::TraceBad b;
    ASSERT_TRUE(sim::parse_trace_bad("bad crc", &b));
    EXPECT_EQ(b.reason, "crc");

    sim::TraceCommand c;
    // In turn: another kind of line, a code of two digits instead of four, a field without a
    // value, a decimal value with a trailing letter, and a write line.
    for (const char *line : {"bad crc", "cmd 14 cassette_begin", "cmd 1403 cassette_read addr=",
                             "cmd 1403 cassette_read addr=C0 len=12x", "write len=512"})
        EXPECT_FALSE(sim::parse_trace_command(line, &c)) << line;
    for (const char *line :
         {"write len=512", "write len=512 sectors=1 more", "read off=1 len=-1"}) {
        // Both parsers get each line, so a write line must also fail as a read and the reverse. A
        // missing sectors field, trailing text and a minus sign are refused.
        EXPECT_FALSE(sim::parse_trace_write(line, &w)) << line;
        EXPECT_FALSE(sim::parse_trace_read(line, &r)) << line;
    }
}

} // namespace
