// The device behind the two files: request reassembly, replies, the device commands, its own
// flash and identities, and the injected faults. Driven the way the FUSE front drives it.
#include "sim/device.h"
#include "sim/images.h"
#include "sim/menu.h"
#include "sim/sector.h"
#include "tests/sim/sector_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace simtest;

namespace {

// Drives a device without a FUSE mount: each request goes in as one file write, the reply comes
// out of the dump window, and the device's trace lines pile up in order. Tests build a fresh one
// per row, because SRAM, flash, counters and trace carry over between requests.
struct Harness {
    sim::Device device;
    std::vector<std::string> trace;

    Harness() {
        // The callback captures this, so a harness has to stay where it was built; a copied or
        // moved one would leave the device writing to the old object's trace.
        device.set_trace([this](const std::string &line) { trace.push_back(line); });
    }
    // One request: the file re-created and written in one call.
    size_t send(const std::vector<uint8_t> &request) {
        // Stands for re-creating the file. Without it a second write at offset 0 would land on a
        // sector the device has already taken and run nothing. The value returned is the number of
        // sectors this write completed.
        device.begin_request();
        return device.write_request(0, request.data(), request.size());
    }
    std::vector<uint8_t> dump(uint64_t offset, size_t length) {
        // The 0xEE fill marks bytes the device didn't touch, so a later check for zeros proves
        // that the device wrote them.
        std::vector<uint8_t> out(length, 0xEE);
        device.read_dump(offset, out.data(), length);
        return out;
    }
    // Sends first and then reads from the start of the dump. A command that has no reply would
    // hand back the previous command's reply here.
    std::vector<uint8_t> ask(const std::vector<uint8_t> &request, size_t length) {
        send(request);
        return dump(0, length);
    }
    uint16_t checksum(uint32_t address) {
        // The reply holds the checksum low byte first: bytes 0x34, 0x12 become 0x1234.
        const std::vector<uint8_t> r = ask(device_address(0xE2, address), 2);
        return static_cast<uint16_t>(r[0] | r[1] << 8);
    }
    std::vector<std::string> lines(const std::string &prefix) const {
        std::vector<std::string> out;
        for (const std::string &line : trace) {
            // compare() is also non-zero for a line shorter than the prefix, so short lines are
            // skipped. Matches keep their trace order.
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        }
        return out;
    }
};

// There is no bounds check: from + length must stay within data.
uint16_t crc_of(const std::vector<uint8_t> &data, size_t from, size_t length) {
    return sim::crc16_xmodem(data.data() + from, length);
}

// from may equal the size, which gives an empty range and true; a larger value is out of range.
bool all_zero(const std::vector<uint8_t> &v, size_t from = 0) {
    return std::all_of(v.begin() + static_cast<long>(from), v.end(),
                       [](uint8_t b) { return b == 0; });
}

// Three writes of one SRAM byte: only execution in order leaves the last value.
std::vector<uint8_t> ordered_request() {
    // Three sectors of 512 bytes, 1536 in all. Address 0x306000 is SRAM byte 0, so the tests look
    // for a 3 there.
    return block(
        {bus_write_byte(0x306000, 1), bus_write_byte(0x306000, 2), bus_write_byte(0x306000, 3)});
}

// A sector runs once it is complete and all sectors before it have run. Each row sends the same
// 1536 bytes in different pieces and states how many sectors each piece sets free.
TEST(SimTransport, SectorsRunInOrderHoweverTheWriteIsSplit) {
    struct Row {
        const char *name;
        std::vector<std::pair<size_t, size_t>> pieces; // offset, length
        std::vector<size_t> completed;                 // sectors each write completes
    };
    // In the second row 100 bytes complete nothing, 800 bytes complete the first sector, and the
    // last piece completes two. In the third row the second sector waits at 0, then the first
    // sector releases both. In the last row the tail waits until the first 1024 bytes release all
    // three.
    const std::vector<Row> rows = {
        {"one write", {{0, 1536}}, {3}},
        {"split inside sectors", {{0, 100}, {100, 700}, {800, 736}}, {0, 1, 2}},
        {"second sector first", {{512, 512}, {0, 512}, {1024, 512}}, {0, 2, 1}},
        {"tail first", {{1024, 512}, {0, 1024}}, {0, 3}},
    };
    for (const Row &row : rows) {
        Harness h;
        const std::vector<uint8_t> request = ordered_request();
        // Called once for all pieces. Harness::send would start a new request for each piece and
        // drop the sectors held back.
        h.device.begin_request();
        for (size_t i = 0; i < row.pieces.size(); ++i) {
            const auto &p = row.pieces[i];
            EXPECT_EQ(h.device.write_request(p.first, &request[p.first], p.second),
                      row.completed[i])
                << row.name << ", piece " << i;
        }
        // The final 3 shows the order; the count of three commands shows that no sector was run
        // twice or lost.
        EXPECT_EQ(h.device.cassette().sram()[0], 3) << row.name;
        EXPECT_EQ(h.lines("cmd ").size(), 3u) << row.name;
        EXPECT_EQ(h.device.bad_sectors(), 0u) << row.name;
    }
}

TEST(SimTransport, BadSectorsAreSkippedCountedAndTraced) {
    Harness h;
    std::vector<uint8_t> bad_crc = bus_write_byte(0x306001, 0x22);
    // The CRC sits in the last two bytes, so flipping the final one breaks the match while the
    // command itself stays intact.
    bad_crc[511] ^= 0xFF;
    std::vector<uint8_t> bad_magic = bus_write_byte(0x306002, 0x33);
    // The CRC covers this byte and now fails as well. The trace still has to say "bad magic", so
    // the magic is checked before the CRC.
    bad_magic[0] = 'Y';
    // An intact sector whose command code the device doesn't know, so it must get past the magic
    // and CRC checks and be refused for its code.
    const std::vector<uint8_t> bad_code = SectorBuilder(0x0F, 0x04).le24(3, 0x306003).sealed();
    // Bad sectors count as completed too: the return value tells how many sectors were taken in,
    // not how many were obeyed.
    EXPECT_EQ(h.send(block({bus_write_byte(0x306000, 0x11), bad_crc, bad_magic, bad_code,
                            bus_write_byte(0x306004, 0x55)})),
              5u);
    // One line for the write, then one per sector in request order. A refused sector leaves only
    // its reason and doesn't stop the good one behind it.
    EXPECT_EQ(h.trace, (std::vector<std::string>{
                           "write len=2560 sectors=5",
                           "cmd 0F03 bus_write_byte addr=306000 value=11",
                           "bad crc",
                           "bad magic",
                           "bad code",
                           "cmd 0F03 bus_write_byte addr=306004 value=55",
                       }));
    const std::vector<uint8_t> &sram = h.device.cassette().sram();
    EXPECT_EQ(sram[0], 0x11);
    EXPECT_EQ(sram[4], 0x55);
    // Each sector lands in exactly one counter: 3 bad plus 2 executed make the 5 sent.
    EXPECT_EQ(h.device.bad_sectors(), 3u);
    EXPECT_EQ(h.device.sectors_executed(), 2u);
}

TEST(SimTransport, OnlyANewFileStartsANewRequest) {
    Harness h;
    h.send(bus_write_byte(0x306000, 1));
    // Written again without re-creating the file: the device has taken that sector already.
    const std::vector<uint8_t> second = bus_write_byte(0x306000, 2);
    // Nothing completes and SRAM keeps the 1, because the first sector of this request has already
    // run.
    EXPECT_EQ(h.device.write_request(0, second.data(), second.size()), 0u);
    EXPECT_EQ(h.device.cassette().sram()[0], 1);
    EXPECT_EQ(h.send(second), 1u);
    EXPECT_EQ(h.device.cassette().sram()[0], 2);

    // An incomplete sector is reported when the next request starts.
    h.device.begin_request();
    // 300 of 512 bytes leave the sector unfinished, so it neither runs nor counts as bad yet. The
    // file size follows the bytes written.
    h.device.write_request(0, second.data(), 300);
    EXPECT_EQ(h.device.request_file_size(), 300u);
    // Cleared so that the first line seen next is what the new request reports about the old one.
    h.trace.clear();
    h.send(bus_write_byte(0x306000, 3));
    // The leftover is reported by begin_request, ahead of the new request's own write line. The
    // new sector then runs normally, and the file size starts over at 512.
    EXPECT_EQ(h.trace.front(), "bad short");
    EXPECT_EQ(h.device.cassette().sram()[0], 3);
    EXPECT_EQ(h.device.request_file_size(), 512u);
}

// Follows the reply area through single values, bulk data, the identity window and SRAM. The order
// matters: the check that a reply survives relies on the status reply just before it.
TEST(SimReplies, ValuesBulkDataAndIdentityWindow) {
    Harness h;
    sim::install_menu_cassette(h.device.cassette(), 3, 1);
    const std::vector<uint8_t> &rom = h.device.cassette().rom();

    // A single value: byte 0, zero after it.
    std::vector<uint8_t> r = h.ask(cassette_read(0xC07FC0, 1), 1024);
    // Address 0xC07FC0 is ROM offset 0x7FC0. The other 1023 bytes must have been overwritten with
    // zeros, since the harness filled them with 0xEE.
    EXPECT_EQ(r[0], 'M');
    EXPECT_TRUE(all_zero(r, 1));
    r = h.ask(cassette_status(0xC0), 1024);
    EXPECT_EQ(r[0], 0x80);
    EXPECT_TRUE(all_zero(r, 1));

    // A request without a reply leaves the last reply in place.
    h.send(bus_write_byte(0x2400, 0x09));
    // Still the 0x80 of the status reply: a bus write gives no answer and must not clear the old
    // one.
    EXPECT_EQ(h.dump(0, 1)[0], 0x80);

    // Bulk data crosses bank boundaries.
    r = h.ask(cassette_read(0xC0F000, 8192), 8192);
    // The read starts at ROM offset 0xF000 and passes into the next 64 KB bank after 4096 bytes,
    // so a 16-bit address that wraps would repeat the bank's start.
    EXPECT_TRUE(std::equal(r.begin(), r.end(), rom.begin() + 0xF000));
    // 16 bytes come from the end of bank C1 and 16 from the start of C2; beyond these 32 the dump
    // is zero.
    r = h.ask(bus_read(0xC1FFF0, 32), 1024);
    EXPECT_TRUE(std::equal(r.begin(), r.begin() + 32, rom.begin() + 0x1FFF0));
    EXPECT_TRUE(all_zero(r, 32));

    // Identity at 0x8000, inside a zero-filled window; zero far beyond.
    r = h.dump(0x8000, 2048);
    // The string ends at the first zero byte. The default identity has 15 characters, hence the
    // zero check from 15 on.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.data())), sim::kDefaultIdentity);
    EXPECT_TRUE(all_zero(r, 15));
    // A read across the start of the window: 8 zero bytes below 0x8000, then the first 8
    // characters of the identity.
    r = h.dump(0x7FF8, 16);
    EXPECT_TRUE(std::all_of(r.begin(), r.begin() + 8, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::string(r.begin() + 8, r.end()), "SFC_KVB0");
    EXPECT_TRUE(all_zero(h.dump(1 << 20, 4096)));

    // SRAM through the 32-bit bus form, in and out.
    std::vector<uint8_t> save(498);
    for (size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<uint8_t>(i ^ 0x5A);
    h.send(bus_write_long(0x3261F2, save.data(), save.size()));
    r = h.ask(bus_read_long(0x3261F2, 498), 1024);
    EXPECT_TRUE(std::equal(save.begin(), save.end(), r.begin()));
    // Each bank from 0x30 up shows 0x2000 bytes of SRAM at 0x6000, so 0x3261F2 is 2 * 0x2000 +
    // 0x1F2 = 0x41F2.
    EXPECT_TRUE(std::equal(save.begin(), save.end(), h.device.cassette().sram().begin() + 0x41F2));

    EXPECT_EQ(h.lines("read ").front(), "read off=0 len=1024");
}

// The boot mode flag is looked at only on a restart. Each row sets it, restarts into the boot
// loader, and comes back, checking the identity after each step.
TEST(SimDevice, SerialAndBootModeRestarts) {
    struct Row {
        const char *name;
        sim::BootBuild build;
        std::string boot_identity;
        const char *expected;
    };
    // The first two rows show the name each build brings along; the third shows that a name set by
    // hand wins over build A's own.
    const std::vector<Row> rows = {
        {"build A", sim::BootBuild::A, "", "BOOT_GEN301"},
        {"build B", sim::BootBuild::B, "", "BOOT_GEN_V2_400"},
        {"build A shown as V2", sim::BootBuild::A, "BOOT_GEN_V2_400", "BOOT_GEN_V2_400"},
    };
    for (const Row &row : rows) {
        Harness h;
        h.device.set_boot_build(row.build);
        h.device.set_boot_identity(row.boot_identity);
        h.device.set_identity("GEN_KVB05_FW313");
        h.device.power_up();
        EXPECT_EQ(h.device.identity(), "GEN_KVB05_FW313") << row.name;

        h.send(device_sector(0xFF));
        EXPECT_EQ(h.device.identity(), "GEN_KVB05_FW313") << row.name << ": flag still 0";
        h.send(device_set_boot_mode(1));
        EXPECT_EQ(h.device.identity(), "GEN_KVB05_FW313")
            << row.name << ": only a restart switches";
        h.send(device_sector(0xFF));
        EXPECT_EQ(h.device.identity(), row.expected) << row.name;
        EXPECT_TRUE(h.device.boot_loader_running()) << row.name;
        // Sectors of one block run in order, so the flag is 0 by the time the restart reads it.
        h.send(block({device_set_boot_mode(0), device_sector(0xFF)}));
        EXPECT_EQ(h.device.identity(), "GEN_KVB05_FW313") << row.name;
    }

    Harness h;
    h.device.set_serial({1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> r = h.ask(device_sector(0x04), 2048);
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 8),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The serial fills only the first 8 bytes of the 2048 read; the rest must be zero.
    EXPECT_TRUE(all_zero(r, 8));
}

// While the application runs, flash commands are taken but change nothing; the next test sends
// erases and writes from the boot loader, where they work.
TEST(SimDevice, ApplicationRefusesFlashChanges) {
    Harness h;
    // A copy, not a reference: a reference would follow the flash and always compare equal to it.
    const std::vector<uint8_t> before = h.device.device_flash();
    const uint8_t zeros[256] = {};
    h.send(block({device_sector(0x0A), device_address(0xE0, 0x08004000),
                  device_write_data(0x08004400, zeros, sizeof zeros)}));
    EXPECT_TRUE(h.device.device_flash() == before);
    const std::vector<uint8_t> old_image = sim::old_firmware_image();
    // The checksum command still answers in the application, and shows the old image's first bank.
    EXPECT_EQ(h.checksum(0x08004000), crc_of(old_image, 0, 1024));
}

// Runs a whole update: compare each bank's checksum, erase and rewrite those that differ, verify,
// then restart into the new firmware. Erases and writes need the boot loader, while the checksums
// at the top are read from the application.
TEST(SimDevice, BootLoaderUpdateInstallsTheNewFirmware) {
    Harness h;
    // All eight bytes differ, so data keyed with the wrong serial byte can't pass.
    const std::array<uint8_t, 8> serial = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    h.device.set_serial(serial);
    const std::vector<uint8_t> image = sim::new_firmware_image();
    const std::vector<uint8_t> boot = sim::boot_loader_image(sim::BootBuild::A);

    // Checksums are CRC-16/XMODEM of the stored page, little-endian, for any address in it.
    EXPECT_EQ(h.checksum(0x08000410), crc_of(boot, 1024, 1024));
    // Read raw, without Harness::checksum, so that the byte order is tested on its own. Offset
    // 0xC00 is page 3.
    const std::vector<uint8_t> raw = h.ask(device_address(0xE2, 0x08000C00), 2);
    const uint16_t page3 = crc_of(boot, 3072, 1024);
    EXPECT_EQ(raw[0], page3 & 0xFF);
    EXPECT_EQ(raw[1], page3 >> 8);

    h.send(block({device_set_boot_mode(1), device_sector(0xFF)}));
    ASSERT_TRUE(h.device.boot_loader_running());

    // The boot loader keeps its own pages.
    h.send(device_address(0xE0, 0x08000400));
    EXPECT_EQ(h.checksum(0x08000400), crc_of(boot, 1024, 1024));

    // A write without an erase can only clear bits, and every byte is keyed by its address.
    h.send(device_address(0xE0, 0x08004000));
    // An erased bank reads as 1024 bytes of 0xFF.
    EXPECT_EQ(h.checksum(0x08004000), crc_of(std::vector<uint8_t>(1024, 0xFF), 0, 1024));
    const uint8_t plain = 0x5A;
    h.send(device_write_data(0x08004003, &plain, 1));
    // Address 0x08004003 modulo 8 picks serial[3], so 0x5A ^ 0x76 stores 0x2C. The cell was just
    // erased, so clearing bits alone can reach that value.
    EXPECT_EQ(h.device.device_flash()[0x4003], 0x5A ^ serial[3]);

    size_t rewritten = 0;
    for (size_t bank = 0; bank < sim::kFirmwareBanks; ++bank) {
        const uint32_t address = sim::kFirmwareBase + static_cast<uint32_t>(bank * 1024);
        const uint16_t expected = crc_of(image, bank * 1024, 1024);
        // A bank that already matches is neither erased nor written.
        if (h.checksum(address) == expected)
            continue;
        ++rewritten;
        // The erase must come first in the request: writes can only clear bits, so data laid over
        // old content would end up as the AND of both.
        std::vector<uint8_t> request = device_address(0xE0, address);
        for (size_t piece = 0; piece < 4; ++piece) {
            uint8_t data[256];
            for (size_t j = 0; j < 256; ++j) {
                const size_t k = bank * 1024 + piece * 256 + j;
                // The device applies the same XOR when it stores, which cancels this one and
                // leaves the plain image byte. The offset k can stand in for the address, since
                // the firmware base is a multiple of 8.
                data[j] = static_cast<uint8_t>(image[k] ^ serial[k % 8]);
            }
            const std::vector<uint8_t> s =
                device_write_data(address + static_cast<uint32_t>(piece * 256), data, 256);
            request.insert(request.end(), s.begin(), s.end());
        }
        h.send(request);
        EXPECT_EQ(h.checksum(address), expected) << "bank " << bank;
    }
    // Bank 0 was erased above; the others are those the old image differs in.
    EXPECT_EQ(rewritten, sim::old_firmware_banks().size() + 1);

    h.send(block({device_set_boot_mode(0), device_sector(0xFF)}));
    // The name now comes from the installed image, which is reported only when all of its banks
    // are right.
    EXPECT_EQ(h.device.identity(), "GEN_KVB05_FW316");

    // One bank off, and the application shows its configured identity again.
    h.send(block({device_set_boot_mode(1), device_sector(0xFF), device_address(0xE0, 0x0800CC00),
                  device_set_boot_mode(0), device_sector(0xFF)}));
    // 0x0800CC00 is bank (0xCC00 - 0x4000) / 1024 = 35, the last of 36, so a fault at the very end
    // is noticed too.
    EXPECT_EQ(h.device.identity(), sim::kDefaultIdentity);
}

TEST(SimDevice, StuckDeviceFlashBitsHoldThroughEraseAndWrite) {
    Harness h;
    // The fields are address, bit and the value the bit is held at: bit 0 of the first cell stays
    // 0, bit 7 of the second stays 1.
    h.device.add_device_stuck_bit({0x08009000, 0, 0});
    h.device.add_device_stuck_bit({0x08009001, 7, 1});
    h.send(block({device_set_boot_mode(1), device_sector(0xFF), device_address(0xE0, 0x08009000)}));
    // An erase sets all bits, so only the bit held at 0 shows: 0xFE. The one held at 1 agrees with
    // the erased state and stays hidden until the write.
    EXPECT_EQ(h.device.device_flash()[0x9000], 0xFE);
    EXPECT_EQ(h.device.device_flash()[0x9001], 0xFF);
    // Data keyed so that both cells would store 0x00.
    const std::array<uint8_t, 8> &serial = h.device.serial();
    const uint8_t data[2] = {serial[0], serial[1]};
    h.send(device_write_data(0x08009000, data, 2));
    EXPECT_EQ(h.device.device_flash()[0x9000], 0x00);
    // The write asks for 0x00, and bit 7 can't be cleared, which leaves 0x80.
    EXPECT_EQ(h.device.device_flash()[0x9001], 0x80);
}

TEST(SimImages, BuildsDifferWhereTheyShould) {
    const std::vector<uint8_t> fresh = sim::new_firmware_image();
    const std::vector<uint8_t> old = sim::old_firmware_image();
    // 36 banks of 1024 bytes.
    ASSERT_EQ(fresh.size(), 36864u);
    const std::vector<size_t> differing = sim::old_firmware_banks();
    for (size_t bank = 0; bank < sim::kFirmwareBanks; ++bank) {
        const bool same = std::equal(fresh.begin() + bank * 1024,
                                     fresh.begin() + bank * 1024 + 1024, old.begin() + bank * 1024);
        const bool listed = std::find(differing.begin(), differing.end(), bank) != differing.end();
        // Exactly one of the two must be true: a bank is either equal in both images or listed as
        // differing. This catches a missing entry as well as a needless one.
        EXPECT_NE(same, listed) << "bank " << bank;
    }
    const std::vector<uint8_t> a = sim::boot_loader_image(sim::BootBuild::A);
    const std::vector<uint8_t> b = sim::boot_loader_image(sim::BootBuild::B);
    ASSERT_EQ(a.size(), 4096u);
    // All four pages differ, so the checksum of any one of them tells the two builds apart.
    for (size_t page = 0; page < 4; ++page)
        EXPECT_NE(crc_of(a, page * 1024, 1024), crc_of(b, page * 1024, 1024)) << "page " << page;
    // Building the image again must give the same bytes, since tests build their own copy to
    // compare with.
    EXPECT_EQ(sim::new_firmware_image(), fresh);
}

// The device disappears after a set number of executed sectors. The rows lie on both sides of the
// request's length.
TEST(SimFaults, UnplugAfterSectors) {
    // The request is one write of three sectors.
    struct Row {
        int64_t after;
        size_t executed;
        bool cut_short; // the write must fail: a sector of it never reached the device
    };
    // With 2, the third sector is lost and the write fails. With 3, the device leaves only after
    // the last sector, so that write still succeeds. With 4, the limit isn't reached and the
    // device stays.
    for (const Row &row :
         std::vector<Row>{{0, 0, false}, {2, 2, true}, {3, 3, false}, {4, 3, false}}) {
        Harness h;
        h.device.set_unplug_after(row.after);
        EXPECT_EQ(h.device.reachable(), row.after != 0) << row.after;
        // With 0 the device is gone from the start, so nothing is sent and nothing counts as cut
        // short.
        if (h.device.reachable())
            h.send(ordered_request());
        EXPECT_EQ(h.device.sectors_executed(), row.executed) << row.after;
        EXPECT_EQ(h.device.reachable(), row.after > 3) << row.after;
        EXPECT_EQ(h.device.last_write_cut_short(), row.cut_short) << row.after;
    }
}

TEST(SimFaults, CorruptedReplies) {
    struct Row {
        int64_t setting;
        std::vector<bool> corrupted; // per status reply
    };
    // A positive setting picks one reply counted from 1, 0 corrupts none, and -1 corrupts each of
    // them.
    for (const Row &row : std::vector<Row>{
             {0, {false, false, false}}, {2, {false, true, false}}, {-1, {true, true, true}}}) {
        Harness h;
        h.device.set_corrupt_reply(row.setting);
        for (size_t i = 0; i < row.corrupted.size(); ++i) {
            const std::vector<uint8_t> r = h.ask(cassette_status(0xC0), 2);
            // A corrupted reply has its bits inverted: 0x80 becomes 0x7F. The zero after it is
            // padding and stays 0, where inversion would give 0xFF.
            EXPECT_EQ(r[0], row.corrupted[i] ? 0x7F : 0x80) << row.setting << ", reply " << i;
            EXPECT_EQ(r[1], 0) << "only the reply's own bytes";
        }
    }
}

// A read aimed at by address: only the chosen hit of that address is garbled, whichever command
// reads it and however many reads of other addresses come before; reads that miss it, by one
// byte on either side, are left alone.
TEST(SimFaults, GarbledReadHitsOnlyTheChosenRead) {
    struct Row {
        const char *name;
        int64_t nth;            // 0: every hit
        std::vector<bool> hits; // per read that covers the address: garbled?
    };
    const std::vector<Row> rows = {
        {"first", 1, {true, false, false}},
        {"third", 3, {false, false, true}},
        {"every", 0, {true, true, true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Harness h;
        sim::install_menu_cassette(h.device.cassette(), 2, 5);
        h.device.add_garbled_read(0xC60001, row.nth);
        // Reads the cassette directly, past the reply path where the garbling happens, and so
        // gives the true byte to compare with.
        const auto byte_at = [&](uint32_t address) { return h.device.cassette().read(address); };
        std::vector<std::vector<uint8_t>> garbled;
        // Misses: just below, just above, and another command's read elsewhere.
        for (int miss = 0; miss < 2; ++miss) {
            // These four reads come before the first hit. If they were counted, the row for the
            // first read would find its one hit used up.
            EXPECT_EQ(h.ask(cassette_read(0xC60000, 1), 1)[0], byte_at(0xC60000));
            EXPECT_EQ(h.ask(bus_read(0xC60002, 4), 1)[0], byte_at(0xC60002));
        }
        // The hits: a byte read, a bus read spanning it, a long read spanning it.
        const std::vector<std::vector<uint8_t>> reads = {
            cassette_read(0xC60001, 1), bus_read(0xC60000, 8), bus_read_long(0xC60001, 2)};
        for (size_t i = 0; i < reads.size(); ++i) {
            // Only the bus read starts one byte below the address, so its garbled byte is at index
            // 1; the other two have it at index 0.
            const uint32_t from = i == 1 ? 0xC60000 : 0xC60001;
            const std::vector<uint8_t> got = h.ask(reads[i], i == 1 ? 8 : i == 2 ? 2 : 1);
            bool changed = false;
            // Looks at the whole reply, so a change in a neighbouring byte would also show in a
            // row that expects none.
            for (size_t k = 0; k < got.size(); ++k)
                changed = changed || got[k] != byte_at(from + uint32_t(k));
            EXPECT_EQ(changed, row.hits[i]) << "read " << i;
            if (changed)
                garbled.push_back({got[from == 0xC60000 ? 1 : 0]});
        }
        // Every garbled answer differs from every other: three reads can never agree on one.
        for (size_t a = 0; a < garbled.size(); ++a)
            for (size_t b = a + 1; b < garbled.size(); ++b)
                EXPECT_NE(garbled[a], garbled[b]);
    }
}

TEST(SimFaults, UnreadableAfterRestart) {
    Harness h;
    // A clock moved by hand, captured by reference, so the test reaches the exact millisecond
    // without sleeping.
    sim::Device::Clock::time_point now{};
    h.device.set_clock([&now] { return now; });
    // Arms two effects for the next restart: 250 ms out of reach, then two failing reads. Until
    // then the device behaves normally.
    h.device.set_unreadable_after_restart(250, 2);
    EXPECT_TRUE(h.device.reachable());
    EXPECT_FALSE(h.device.take_failed_read());

    h.send(device_sector(0xFF));
    EXPECT_FALSE(h.device.reachable());
    now += std::chrono::milliseconds(249);
    EXPECT_FALSE(h.device.reachable());
    // 249 + 1 = 250 ms: the device is back when the time is reached, not one step later.
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(h.device.reachable());
    // Each call uses up one of the two failures, so the third finds none left.
    EXPECT_TRUE(h.device.take_failed_read());
    EXPECT_TRUE(h.device.take_failed_read());
    EXPECT_FALSE(h.device.take_failed_read());
}

} // namespace
