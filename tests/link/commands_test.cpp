// Every request the client can send, byte for byte, and what each command makes of its reply
// or of a failed request, against a plain directory standing in for the device's drive.
#include "tests/link/sectors.h"

#include "link/commands.h"
#include "link/transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>

namespace {

// What a command call gave back: its value (byte, checksum, count or bool), why it failed as
// its status says, and the bytes it delivered into the caller's buffer.
struct Outcome {
    // A bool arrives here as 0 or 1. For the calls that only send, it is the number of bytes
    // written, 512 for one sector.
    uint32_t value = 0;
    LinkFault fault = LinkFault::None;
    Bytes data;
    // All three parts count, so a row that expects a failure also demands that no data came with
    // it.
    bool operator==(const Outcome &o) const {
        return value == o.value && fault == o.fault && data == o.data;
    }
};

// GoogleTest finds this by its argument's type, so it must stay in the same namespace as Outcome.
// It prints the size of the data only, since a chunked read can hold 20,000 bytes.
void PrintTo(const Outcome &o, std::ostream *os) {
    *os << "{value 0x" << std::hex << o.value << std::dec << ", fault " << int(o.fault) << ", "
        << o.data.size() << " data bytes}";
}

// What is done to the drive, as opposed to LinkFault, which is what the call reports about it. In
// the rows below a missing reply file shows as Gone, a short one as NoReply, and a request that
// cannot be written as Failed.
enum class Fault {
    None,
    NoReplyFile,  // T-DRIVER.DMP is gone
    ShortReply,   // T-DRIVER.DMP ends after `cut` bytes
    RequestsFail, // CMD.CMD cannot be created
};

// One exchange: the call, the request it must leave in CMD.CMD (empty: none can be written),
// the reply the device gives or the fault it shows, and what the call must return.
struct Row {
    const char *what;
    // Kept as a function because it may run only once the row's own drive is current. Building the
    // table sends nothing.
    std::function<Outcome(LinkStatus *)> call;
    Bytes request;
    Bytes reply;
    Fault fault;
    Outcome expected;
    // Last and with a default, so only the ShortReply rows need to give it.
    qint64 cut = 0;
};

Outcome value(uint32_t v, LinkFault fault = LinkFault::None) {
    return Outcome{v, fault, {}};
}
// Count and bytes are given separately, so a call that returns one number and delivers another
// does not pass.
Outcome data(uint32_t count, Bytes bytes, LinkFault fault = LinkFault::None) {
    return Outcome{count, fault, std::move(bytes)};
}

// Runs any of the chunked reads, which share one signature, and keeps only as many bytes as the
// call says it delivered.
Outcome chunked(uint32_t (*read)(uint32_t, uint8_t *, uint32_t, LinkStatus *), uint32_t address,
                uint32_t count, LinkStatus *status) {
    // The filling shows up in the comparison where a call claims bytes that it never wrote.
    Bytes buffer(count, 0xEE);
    const uint32_t n = read(address, buffer.data(), count, status);
    buffer.resize(n);
    return data(n, buffer);
}

// The drive gives the same reply to every request, so a read in several chunks gets the start of
// that reply again each time. 20,000 bytes are 8192 + 8192 + 3616, which is three copies cut at
// 20,000.
Bytes repeat(const Bytes &b, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Each pattern has its own seed, so data from the wrong source cannot pass for the right one.
const Bytes reply_8k = pattern_bytes(8192, 0x31);
const Bytes reply_small = pattern_bytes(1024, 0x52);
// Longer than the 256 bytes a map request takes, so the cut can be seen.
const Bytes payload_300 = pattern_bytes(300, 0x10);
const Bytes serial = {'V', 'N', 'T', 0x01, 0x02, 0x03, 0x04, 0x05};

// Each request starts with 0x5A, the group and the command, and numbers go low byte first. The
// groups lay out addresses differently: 14 03 sends the bank, a zero and then the offset, so
// C0:7FC0 is C0 00 C0 7F, while 0F 02 sends one 24-bit address, so C0:0002 is 02 00 C0. Replies
// are often longer than what was asked for, and the extra bytes must be ignored.
std::vector<Row> chat() {
    return {
        // Group 0x14.
        {"14 01 begin",
         [](LinkStatus *s) { return value(cassette_begin(s)); },
         sector({0x5A, 0x14, 0x01}),
         {},
         Fault::None,
         value(512)},
        {"14 03 one byte at C0:7FC0",
         [](LinkStatus *s) { return value(cassette_read_byte(0xC07FC0, s)); },
         sector({0x5A, 0x14, 0x03, 0x00, 0xC0, 0x00, 0xC0, 0x7F, 0x01, 0x00}),
         {0xA7, 0x11},
         Fault::None,
         value(0xA7)},
        {"14 03 one chunk from C0:F000",
         [](LinkStatus *s) { return chunked(cassette_read, 0xC0F000, 8192, s); },
         sector({0x5A, 0x14, 0x03, 0x00, 0xC0, 0x00, 0x00, 0xF0, 0x00, 0x20}), reply_8k,
         Fault::None, data(8192, reply_8k)},
        // The last of three requests; the sequence as a whole is watched on the simulator.
        {"14 03 20,000 bytes ends with 3616 at C1:3000",
         [](LinkStatus *s) { return chunked(cassette_read, 0xC0F000, 20000, s); },
         sector({0x5A, 0x14, 0x03, 0x00, 0xC1, 0x00, 0x00, 0x30, 0x20, 0x0E}), reply_8k,
         Fault::None, data(20000, slice(repeat(reply_8k, 3), 0, 20000))},
        {"14 06 map of 300 bytes is cut to 256",
         [](LinkStatus *s) {
             // Both the length field (00 01, which is 256) and the data must show the cut; a
             // length of 300 with 256 bytes behind it would be wrong. The result is the 512 bytes
             // of the sector, not the payload.
             return value(cassette_program_map(0xD0, 0xD0, 0xFF00, payload_300.data(), 300, s));
         },
         sector({0x5A, 0x14, 0x06, 0xD0, 0xD0, 0x00, 0x00, 0xFF, 0x00, 0x01},
                slice(payload_300, 0, 256)),
         {},
         Fault::None,
         value(512)},
        {"14 07 status of E0",
         [](LinkStatus *s) { return value(cassette_status(0xE0, s)); },
         sector({0x5A, 0x14, 0x07, 0xE0}),
         {0x80},
         Fault::None,
         value(0x80)},

        // Group 0x0F.
        {"0F 02 one byte at C0:0002",
         [](LinkStatus *s) { return value(bus_read_byte(0xC00002, s)); },
         sector({0x5A, 0x0F, 0x02, 0x02, 0x00, 0xC0, 0x01, 0x00}),
         {0xF3},
         Fault::None,
         value(0xF3)},
        {"0F 02 map area of E0", [](LinkStatus *s) { return chunked(bus_read, 0xE0FF00, 256, s); },
         sector({0x5A, 0x0F, 0x02, 0x00, 0xFF, 0xE0, 0x00, 0x01}), reply_small, Fault::None,
         data(256, slice(reply_small, 0, 256))},
        {"0F 03 writes 09 to 2400",
         [](LinkStatus *s) { return value(bus_write_byte(0x2400, 0x09, s)); },
         sector({0x5A, 0x0F, 0x03, 0x00, 0x24, 0x00, 0x00, 0x09}),
         {},
         Fault::None,
         value(512)},
        {"0F 09 save memory window",
         [](LinkStatus *s) { return chunked(bus_read_long, 0x00306000, 2048, s); },
         sector({0x5A, 0x0F, 0x09, 0x00, 0x00, 0x60, 0x30, 0x00, 0x00, 0x08, 0x00, 0x00}), reply_8k,
         Fault::None, data(2048, slice(reply_8k, 0, 2048))},

        // Group 0xF0.
        {"F0 07 boot loader next",
         [](LinkStatus *s) { return value(device_set_boot_mode(1, s)); },
         sector({0x5A, 0xF0, 0x07, 0x00, 0x01, 0x00, 0x00}),
         {},
         Fault::None,
         value(512)},
        {"F0 FF reboot",
         [](LinkStatus *s) { return value(device_reboot(s)); },
         sector({0x5A, 0xF0, 0xFF}),
         {},
         Fault::None,
         value(512)},
        {"F0 04 serial",
         [](LinkStatus *s) {
             // The one serial row that looks at the buffer. The rows with a fault check the
             // returned flag only.
             Bytes b(8, 0);
             const bool ok = device_read_serial(b.data(), 8, s);
             return Outcome{ok, LinkFault::None, b};
         },
         sector({0x5A, 0xF0, 0x04}), serial, Fault::None, Outcome{1, LinkFault::None, serial}},
        {"F0 0A begin update",
         [](LinkStatus *s) { return value(device_begin_update(s)); },
         sector({0x5A, 0xF0, 0x0A}),
         {},
         Fault::None,
         value(512)},
        {"F0 E0 erase block",
         [](LinkStatus *s) { return value(device_erase_block(0x08004400, s)); },
         sector({0x5A, 0xF0, 0xE0, 0x00, 0x44, 0x00, 0x08}),
         {},
         Fault::None,
         value(512)},
        {"F0 E2 checksum 34 12",
         [](LinkStatus *s) { return value(device_block_checksum(0x08000000, s)); },
         sector({0x5A, 0xF0, 0xE2, 0x00, 0x00, 0x00, 0x08}),
         {0x34, 0x12, 0x99},
         Fault::None,
         value(0x1234)},

        // A request that cannot be written is no reason to read a reply.
        {"14 03 byte, request not written",
         [](LinkStatus *s) { return value(cassette_read_byte(0xC07FC0, s)); },
         {},
         {0xA7},
         Fault::RequestsFail,
         value(0, LinkFault::Failed)},
        {"0F 02 byte, request not written",
         [](LinkStatus *s) { return value(bus_read_byte(0x2400, s)); },
         {},
         {0x2A},
         Fault::RequestsFail,
         value(0, LinkFault::Failed)},
        {"0F 03, request not written",
         [](LinkStatus *s) { return value(bus_write_byte(0x2400, 0x09, s)); },
         {},
         {},
         Fault::RequestsFail,
         value(0, LinkFault::Failed)},
        {"14 03 chunks, request not written",
         [](LinkStatus *s) { return chunked(cassette_read, 0xC00000, 8192, s); },
         {},
         reply_8k,
         Fault::RequestsFail,
         data(0, {}, LinkFault::Failed)},
        {"14 05, request not written",
         [](LinkStatus *s) {
             // The result is 0 although there were 300 bytes to send: nothing is counted as
             // written when the request fails.
             return value(cassette_program(0xC0, 0xC0, 0, payload_300.data(), 300, s));
         },
         {},
         {},
         Fault::RequestsFail,
         value(0, LinkFault::Failed)},
        {"F0 04 serial, request not written",
         [](LinkStatus *s) {
             // The contents of b are never compared, so it needs no starting value.
             uint8_t b[8];
             return value(device_read_serial(b, 8, s));
         },
         {},
         serial,
         Fault::RequestsFail,
         value(0, LinkFault::Failed)},
        {"F0 0A begin update, request not written",
         [](LinkStatus *s) { return value(device_begin_update(s)); },
         {},
         {},
         Fault::RequestsFail,
         value(0, LinkFault::Failed)},

        // The request went out but no reply can be read.
        {"14 03 byte, no reply file",
         [](LinkStatus *s) { return value(cassette_read_byte(0xC07FC0, s)); },
         sector({0x5A, 0x14, 0x03, 0x00, 0xC0, 0x00, 0xC0, 0x7F, 0x01, 0x00}),
         {},
         Fault::NoReplyFile,
         value(0, LinkFault::Gone)},
        {"14 07 status, no reply file",
         [](LinkStatus *s) { return value(cassette_status(0xC0, s)); },
         sector({0x5A, 0x14, 0x07, 0xC0}),
         {},
         Fault::NoReplyFile,
         value(0, LinkFault::Gone)},
        // Stops after the first chunk: the request left behind is still the first one.
        {"14 03 20,000 bytes, no reply file",
         [](LinkStatus *s) { return chunked(cassette_read, 0xC0F000, 20000, s); },
         sector({0x5A, 0x14, 0x03, 0x00, 0xC0, 0x00, 0x00, 0xF0, 0x00, 0x20}),
         {},
         Fault::NoReplyFile,
         data(0, {}, LinkFault::Gone)},
        {"F0 E2 checksum, no reply file",
         [](LinkStatus *s) { return value(device_block_checksum(0x08000400, s)); },
         sector({0x5A, 0xF0, 0xE2, 0x00, 0x04, 0x00, 0x08}),
         {},
         Fault::NoReplyFile,
         value(0, LinkFault::Gone)},
        {"F0 04 serial, no reply file",
         [](LinkStatus *s) {
             // The same call as above, but here the request does get out. That is why this row
             // expects a sector in CMD.CMD and Gone instead of Failed.
             uint8_t b[8];
             return value(device_read_serial(b, 8, s));
         },
         sector({0x5A, 0xF0, 0x04}),
         {},
         Fault::NoReplyFile,
         value(0, LinkFault::Gone)},

        // The reply file ends early: a chunk says how much of it arrived, a short read fails.
        {"14 03 chunk, reply ends after 4096 bytes",
         [](LinkStatus *s) { return chunked(cassette_read, 0xC00000, 20000, s); },
         sector({0x5A, 0x14, 0x03, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x20}), reply_8k,
         Fault::ShortReply, data(4096, slice(reply_8k, 0, 4096), LinkFault::NoReply), 4096},
        {"F0 04 serial, reply ends after 4 bytes",
         [](LinkStatus *s) {
             // Four of the eight bytes arrive. A flag cannot tell how many there were, so the call
             // must return false, where the chunked read above returns 4096.
             uint8_t b[8];
             return value(device_read_serial(b, 8, s));
         },
         sector({0x5A, 0xF0, 0x04}), serial, Fault::ShortReply, value(0, LinkFault::NoReply), 4},
    };
}

TEST(CommandChat, EachCallSendsItsSectorAndJudgesItsReply) {
    for (const Row &row : chat()) {
        SCOPED_TRACE(row.what);
        // New for each row, so a removed reply file or blocked requests do not reach the next one.
        FakeDrive drive;
        // The commands take no drive argument, so this must come before any of them.
        drive.make_current();
        // The comparison at the end is with the whole file. If a command wrote over the old
        // request without shortening it, 1024 bytes of 0xCC would be left behind its sector.
        drive.write("CMD.CMD", Bytes(3 * 512, 0xCC)); // an earlier, longer request
        // Rows for commands that only send have no reply, and the drive keeps what it starts with.
        if (!row.reply.empty())
            drive.set_reply(row.reply);
        // Comes after the reply has been set, because cutting or removing the file only makes
        // sense once the row's reply is in place.
        switch (row.fault) {
        case Fault::None:
            break;
        case Fault::NoReplyFile:
            drive.remove("T-DRIVER.DMP");
            break;
        case Fault::ShortReply:
            drive.cut_reply_file(row.cut);
            break;
        case Fault::RequestsFail:
            drive.block_requests();
            break;
        }

        // The status says what happened even where it was already set by an earlier call.
        LinkStatus status = link_failure(EIO);
        // The lambdas leave the fault at None, so the status has to be copied in before comparing.
        // A call that forgot to set it would still show the failure put there beforehand.
        Outcome got = row.call(&status);
        got.fault = status.fault;
        EXPECT_EQ(got, row.expected);
        // Holds the last request only. For a read in chunks this shows how far the call went: the
        // third request after success, the first if no reply came.
        EXPECT_EQ(drive.read("CMD.CMD"), row.request);
    }
}

// Multi-sector requests: one write, one sector per data slice, the address or offset field
// advancing by the slice, zeros after the data.
struct BlockCase {
    const char *what;
    // Called without a status, and returns the number of bytes written, padding included.
    std::function<uint32_t(const Bytes &)> call;
    uint32_t length;
    // Data starts at byte 12 of a sector. The largest slice here, 498, therefore ends at byte 510,
    // with two bytes of the 512 left after it.
    uint32_t per_sector;
    // Bytes 0..11 of sector i, given its first data byte's position and its slice length.
    std::function<Bytes(uint32_t at, uint32_t slice)> head;
};

TEST(CommandBlocks, PackEverySliceIntoOneRequest) {
    // 65536 / 384 and 2048 / 498 leave a shorter last slice, while 1024 / 256 comes out even at
    // four sectors. Both kinds of ending are covered, and an even one must not add an empty
    // sector.
    const BlockCase cases[] = {
        {"14 05 64 KB from offset 0",
         [](const Bytes &d) { return cassette_program(0xC0, 0xC3, 0x0000, d.data(), 65536); },
         65536, 384,
         [](uint32_t at, uint32_t n) {
             // The two bank bytes stay the same in every sector and only the offset moves. Its
             // highest value is 65280 (0xFF00), so 16 bits are enough.
             return Bytes{0x5A,        0x14,
                          0x05,        0xC0,
                          0xC3,        0x00,
                          uint8_t(at), uint8_t(at >> 8),
                          uint8_t(n),  uint8_t(n >> 8),
                          0,           0};
         }},
        {"0F 0A 2048 bytes of save memory",
         [](const Bytes &d) { return bus_write_long(0x00306000, d.data(), 2048); }, 2048, 498,
         [](uint32_t at, uint32_t n) {
             // The full 32-bit address is sent, after a zero byte. The second sector is at
             // 0x306000 + 498 = 0x3061F2, sent as F2 61 30 00.
             const uint32_t a = 0x00306000 + at;
             return Bytes{0x5A,
                          0x0F,
                          0x0A,
                          0x00,
                          uint8_t(a),
                          uint8_t(a >> 8),
                          uint8_t(a >> 16),
                          uint8_t(a >> 24),
                          uint8_t(n),
                          uint8_t(n >> 8),
                          0,
                          0};
         }},
        {"F0 E4 1024 bytes of firmware",
         [](const Bytes &d) { return device_write_data(0x08004000, d.data(), 1024); }, 1024, 256,
         [](uint32_t at, uint32_t n) {
             // No zero byte comes before the address here, so address and length sit one byte
             // earlier than in 0F 0A, and three zeros fill up to byte 12. The second sector is at
             // 0x08004100, sent as 00 41 00 08.
             const uint32_t a = 0x08004000 + at;
             return Bytes{0x5A,
                          0xF0,
                          0xE4,
                          uint8_t(a),
                          uint8_t(a >> 8),
                          uint8_t(a >> 16),
                          uint8_t(a >> 24),
                          uint8_t(n),
                          uint8_t(n >> 8),
                          0,
                          0,
                          0};
         }},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive drive;
        drive.make_current();
        const Bytes data = pattern_bytes(c.length, 0x3C);
        Bytes expected;
        // Builds the whole request from the row's own numbers, one padded sector for each slice,
        // in the order in which the data lies.
        for (uint32_t at = 0; at < c.length; at += c.per_sector) {
            // Only the last slice can be shorter: for 65536 bytes it is 65536 - 65280 = 256.
            const uint32_t n = std::min(c.per_sector, c.length - at);
            const Bytes s = sector(c.head(at, n), slice(data, at, n));
            expected.insert(expected.end(), s.begin(), s.end());
        }
        // Whole sectors are counted, not data: 2048 bytes of save memory return 5 * 512 = 2560.
        EXPECT_EQ(c.call(data), expected.size());
        const Bytes written = drive.read("CMD.CMD");
        ASSERT_EQ(written.size(), expected.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 87,552 bytes.
        EXPECT_TRUE(written == expected);
    }
}

// The figures the device's users know by heart, written out rather than derived.
TEST(CommandBlocks, SixtyFourKilobytesOfProgrammingIs171SectorsEndingAtFF00) {
    FakeDrive drive;
    drive.make_current();
    const Bytes data = pattern_bytes(65536, 0x77);
    // 170 full slices of 384 make 65280 bytes, and the remaining 256 need one more sector.
    EXPECT_EQ(cassette_program(0xC0, 0xC0, 0x0000, data.data(), 65536), 171u * 512);
    const Bytes written = drive.read("CMD.CMD");
    // Must stop the test if the size is wrong, since the pointer below goes straight to the last
    // sector.
    ASSERT_EQ(written.size(), 87552u);
    const uint8_t *last = written.data() + 170 * 512;
    // The offset of the last slice is 65280, or 0xFF00, low byte first.
    EXPECT_EQ(last[6], 0x00);
    EXPECT_EQ(last[7], 0xFF);
    EXPECT_EQ(last[8], 0x00); // 256 data bytes
    EXPECT_EQ(last[9], 0x01);
    // The 256 bytes from byte 12 on must be the end of the data, which shows that no slice before
    // them was skipped or sent twice.
    EXPECT_TRUE(std::equal(last + 12, last + 268, data.end() - 256));
    // The sector before this one held 384 data bytes. Were the buffer used again without clearing,
    // 128 of them would still be here. The check ends at 510, where the longest data could end.
    EXPECT_TRUE(std::all_of(last + 268, last + 510, [](uint8_t b) { return b == 0; }));
}

TEST(CommandBlocks, SaveMemoryWriteSlicesAre498x4Then56) {
    FakeDrive drive;
    drive.make_current();
    const Bytes data = pattern_bytes(2048, 0x05);
    EXPECT_EQ(bus_write_long(0x00306000, data.data(), 2048), 5u * 512);
    const Bytes written = drive.read("CMD.CMD");
    ASSERT_EQ(written.size(), 5u * 512);
    // Four slices of 498 make 1992, which leaves 56 of the 2048.
    const uint16_t slices[] = {498, 498, 498, 498, 56};
    // Each address is 498 (0x1F2) past the one before. The last slice ends at 0x3067C8 + 56 =
    // 0x306800, exactly 2048 bytes from the start.
    const uint32_t addresses[] = {0x306000, 0x3061F2, 0x3063E4, 0x3065D6, 0x3067C8};
    for (int i = 0; i < 5; ++i) {
        const uint8_t *s = written.data() + i * 512;
        // The shift binds more tightly than the |, so this joins the low byte and the shifted high
        // byte without brackets.
        EXPECT_EQ(s[8] | s[9] << 8, slices[i]) << "sector " << i;
        // The bytes become int before they are shifted. The cast gives both sides of the
        // comparison the same unsigned type.
        EXPECT_EQ(uint32_t(s[4] | s[5] << 8 | s[6] << 16 | s[7] << 24), addresses[i])
            << "sector " << i;
    }
}

} // namespace
