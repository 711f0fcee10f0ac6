// The cassette behind the bus: control port, flash command cycles, erase and program rules,
// status polls, SRAM windows and the generated menu cassette.
#include "sim/cassette.h"
#include "sim/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using sim::Cassette;

namespace {

// The client's port command: wake-up writes, the read in between, the extra pair when the
// port answered 0x7D (or when `force_long`), then the value; returns both reads.
struct PortAnswer {
    // Read between the 0x09 write and the 0x28/0x84 pair; 0x7D here is what makes port_command
    // send the longer form.
    uint8_t wake;
    uint8_t after;
};
// `never_long` wins over both a 0x7D answer and `force_long`, so a caller can send the short form
// whatever the port says.
PortAnswer port_command(Cassette &c, uint8_t value, bool force_long = false,
                        bool never_long = false) {
    c.write(0x2400, 0x09);
    // Must be read before the writes to 0x2401: the value picks the form of the rest of the
    // command.
    const uint8_t wake = c.read(0x2400);
    c.write(0x2401, 0x28);
    c.write(0x2401, 0x84);
    if (!never_long && (wake == 0x7D || force_long)) {
        c.write(0x2400, 0x06);
        c.write(0x2400, 0x39);
    }
    c.write(0x2400, value);
    // `wake` was saved earlier, so the pair holds the port's answer from before the value was
    // written and its answer after.
    return {wake, c.read(0x2400)};
}

// Sends the writes strictly in list order, each at the bank joined to a 16-bit offset: bank 0xC0
// with 0xAAAA becomes 0xC0AAAA. The bank alone decides which chip sees the cycle, 0xC0 and 0xD0
// reaching chip 0 and 0xE0 chip 1.
void cycle(Cassette &c, uint32_t chip_bank,
           std::initializer_list<std::pair<uint32_t, uint8_t>> writes) {
    for (const auto &w : writes)
        c.write(chip_bank << 16 | w.first, w.second);
}
// Unlock pair, then 0xF0: brings the chip back to array mode from ID or map-read mode, leaving the
// other chip as it was.
void flash_reset(Cassette &c, uint32_t chip) {
    cycle(c, chip, {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0xF0}});
}
// The chip answers with its ID instead of its data until flash_reset is sent to it.
void flash_id_mode(Cassette &c, uint32_t chip) {
    cycle(c, chip, {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x90}});
}
// Needs two unlock pairs, one before 0x80 and one before the closing 0x10. It changes nothing
// unless writing is enabled.
void chip_erase(Cassette &c, uint32_t chip) {
    cycle(c, chip,
          {{0xAAAA, 0xAA},
           {0x5554, 0x55},
           {0xAAAA, 0x80},
           {0xAAAA, 0xAA},
           {0x5554, 0x55},
           {0xAAAA, 0x10}});
}
// Same shape as chip_erase, but opened by 0x77 and closed by 0xE0. The two openings and endings
// cannot be mixed, as WrongCyclesAreIgnored checks.
void map_erase(Cassette &c, uint32_t chip) {
    cycle(c, chip,
          {{0xAAAA, 0xAA},
           {0x5554, 0x55},
           {0xAAAA, 0x77},
           {0xAAAA, 0xAA},
           {0x5554, 0x55},
           {0xAAAA, 0xE0}});
}
// All five bytes go to one address and their order counts. The base has to be 0xC00000 or 0xE00000
// for the chip wanted; the same bytes at bank 0xD0 are ignored.
void enter_map_read(Cassette &c, uint32_t base) {
    for (uint8_t v : {0x38, 0xD0, 0x71, 0x72, 0x75})
        c.write(base, v);
}

// The shifted term changes the pattern every 4 KB; `i * 13` alone would repeat every 256 bytes.
// Offset 0 holds 0 and offset 0x1000 holds 1, so data read from the wrong 4 KB block tends to
// show.
Cassette writable_cassette() {
    Cassette c;
    // Starts with writing enabled, so tests can erase and program without sending port command 2
    // first.
    c.set_write_enable_mode(sim::WriteEnableMode::Enabled);
    for (size_t i = 0; i < c.rom().size(); ++i)
        c.rom()[i] = static_cast<uint8_t>(i * 13 + (i >> 12));
    return c;
}

TEST(SimPort, ModesAnswerAsAClientExpects) {
    struct Row {
        const char *name;
        sim::PortMode mode;
        int attempts;
        uint8_t first_read;           // 0x2400 before any command
        // Must be as long as `answers`, whose size bounds the loop that indexes both.
        std::vector<uint8_t> wakes;   // read after 0x09, per command 4
        std::vector<uint8_t> answers; // read after the command, per command 4
    };
    // In the plain "needs 7D" row the first wake-up reads 0x7D, so port_command adds 0x06/0x39 and
    // the port then answers 0x2A. The second command already wakes to 0x2A and the short form is
    // enough. With three attempts, the first two commands still answer 0x00 and only the third
    // opens the port.
    const std::vector<Row> rows = {
        {"unlocked", sim::PortMode::Unlocked, 1, 0x2A, {0x2A}, {0x2A}},
        {"locked", sim::PortMode::Locked, 1, 0x00, {0x00, 0x2A}, {0x2A, 0x2A}},
        {"locked, third attempt",
         sim::PortMode::Locked,
         3,
         0x00,
         {0x00, 0x00, 0x00},
         {0x00, 0x00, 0x2A}},
        {"needs 7D", sim::PortMode::Needs7D, 1, 0x00, {0x7D, 0x2A}, {0x2A, 0x2A}},
        {"needs 7D, second attempt",
         sim::PortMode::Needs7D,
         2,
         0x00,
         {0x7D, 0x7D, 0x2A},
         {0x00, 0x2A, 0x2A}},
        {"never",
         sim::PortMode::Never,
         1,
         0x00,
         {0x00, 0x00, 0x00, 0x00},
         {0x00, 0x00, 0x00, 0x00}},
        {"power locked", sim::PortMode::PowerLocked, 1, 0xFF, {0xFF, 0xFF}, {0xFF, 0xFF}},
    };
    for (const Row &row : rows) {
        // A new cassette per row, because an unlocked port stays unlocked and would carry over
        // into the next row.
        Cassette c;
        c.set_port_mode(row.mode, row.attempts);
        EXPECT_EQ(c.read(0x2400), row.first_read) << row.name;
        for (size_t i = 0; i < row.answers.size(); ++i) {
            const PortAnswer a = port_command(c, 4);
            EXPECT_EQ(a.wake, row.wakes[i]) << row.name << ", command " << i;
            EXPECT_EQ(a.after, row.answers[i]) << row.name << ", command " << i;
        }
    }
}

TEST(SimPort, WrongSequencesLeaveThePortLocked) {
    struct Row {
        const char *name;
        sim::PortMode mode;
        std::vector<std::pair<uint32_t, uint8_t>> writes;
    };
    // Each row spoils the accepted sequence in one way. The flash write row shows that the
    // sequence must be unbroken on the whole bus: a write to 0xC0AAAA between 0x28 and 0x84 is
    // enough to lose it.
    const std::vector<Row> rows = {
        {"no wake-up", sim::PortMode::Locked, {{0x2401, 0x28}, {0x2401, 0x84}, {0x2400, 4}}},
        {"84 before 28",
         sim::PortMode::Locked,
         {{0x2400, 0x09}, {0x2401, 0x84}, {0x2401, 0x28}, {0x2400, 4}}},
        {"wake-up pair to 0x2400",
         sim::PortMode::Locked,
         {{0x2400, 0x09}, {0x2400, 0x28}, {0x2400, 0x84}, {0x2400, 4}}},
        {"flash write in between",
         sim::PortMode::Locked,
         {{0x2400, 0x09}, {0x2401, 0x28}, {0xC0AAAA, 0xAA}, {0x2401, 0x84}, {0x2400, 4}}},
        {"command 2 instead of 4",
         sim::PortMode::Locked,
         {{0x2400, 0x09}, {0x2401, 0x28}, {0x2401, 0x84}, {0x2400, 2}}},
        {"06/39 where no 7D was answered",
         sim::PortMode::Locked,
         {{0x2400, 0x09},
          {0x2401, 0x28},
          {0x2401, 0x84},
          {0x2400, 0x06},
          {0x2400, 0x39},
          {0x2400, 4}}},
        {"short form where 7D was answered",
         sim::PortMode::Needs7D,
         {{0x2400, 0x09}, {0x2401, 0x28}, {0x2401, 0x84}, {0x2400, 4}}},
        {"39 before 06",
         sim::PortMode::Needs7D,
         {{0x2400, 0x09},
          {0x2401, 0x28},
          {0x2401, 0x84},
          {0x2400, 0x39},
          {0x2400, 0x06},
          {0x2400, 4}}},
    };
    for (const Row &row : rows) {
        Cassette c;
        c.set_port_mode(row.mode);
        for (const auto &w : row.writes)
            c.write(w.first, w.second);
        // Checks the cassette's own state as well as what a client would read from the port.
        EXPECT_FALSE(c.unlocked()) << row.name;
        EXPECT_NE(c.read(0x2400), 0x2A) << row.name;
    }
}

TEST(SimPort, WriteEnableModes) {
    struct Row {
        const char *name;
        sim::WriteEnableMode mode;
        int attempts;
        std::vector<uint8_t> after_command; // 0x2401 after each port command 2
    };
    const std::vector<Row> rows = {
        {"enabled", sim::WriteEnableMode::Enabled, 1, {0x04}},
        {"locked", sim::WriteEnableMode::Locked, 1, {0x04, 0x04}},
        {"locked, third attempt", sim::WriteEnableMode::Locked, 3, {0x00, 0x00, 0x04}},
        {"never", sim::WriteEnableMode::Never, 1, {0x00, 0x00, 0x00}},
    };
    for (const Row &row : rows) {
        Cassette c;
        c.set_write_enable_mode(row.mode, row.attempts);
        // Before any command, bit 2 of 0x2401 is set only where writing starts out enabled.
        EXPECT_EQ(c.read(0x2401), row.mode == sim::WriteEnableMode::Enabled ? 0x04 : 0x00)
            << row.name;
        for (size_t i = 0; i < row.after_command.size(); ++i) {
            port_command(c, 2);
            EXPECT_EQ(c.read(0x2401), row.after_command[i]) << row.name << ", command " << i;
        }
        // Command 4 never enables writing.
        Cassette other;
        // One attempt, not the row's count: with three, a single command would fail anyway and
        // prove nothing about command 4.
        other.set_write_enable_mode(row.mode, 1);
        port_command(other, 4);
        // Equality both ways: command 4 neither turns writing on nor takes it away where it was
        // already enabled.
        EXPECT_EQ(other.write_enabled(), row.mode == sim::WriteEnableMode::Enabled) << row.name;
    }
}

TEST(SimFlash, IdModeAndResetPerChip) {
    Cassette c = writable_cassette();
    c.set_flash_id(1, 0x00C2);
    // Saved while the chip is still in array mode; the same address returns an ID byte once ID
    // mode is on.
    const uint8_t data0 = c.read(0xC00000);

    flash_id_mode(c, 0xC0);
    EXPECT_EQ(c.read(0xC00000), 0xC2);
    EXPECT_EQ(c.read(0xC00002), 0xF3);
    EXPECT_EQ(c.chip_mode(1), sim::ChipMode::Array) << "chip 1 is not addressed";

    flash_id_mode(c, 0xE0);
    // The 16-bit ID is read high byte first, at offsets 0 and 2: 0x00C2 gives 0x00, then 0xC2.
    EXPECT_EQ(c.read(0xE00000), 0x00);
    EXPECT_EQ(c.read(0xE00002), 0xC2);

    // Chip 0 is named by any of its banks.
    flash_reset(c, 0xD0);
    EXPECT_EQ(c.chip_mode(0), sim::ChipMode::Array);
    EXPECT_EQ(c.read(0xC00000), data0);
    // The reset went to chip 0 alone, so chip 1 stays in ID mode.
    EXPECT_EQ(c.chip_mode(1), sim::ChipMode::Id);
}

TEST(SimFlash, WrongCyclesAreIgnored) {
    using Writes = std::vector<std::pair<uint32_t, uint8_t>>;
    struct Row {
        const char *name;
        Writes writes;
        // Rows that leave this out address chip 0 through its first bank.
        uint32_t bank = 0xC0;
    };
    const std::vector<Row> rows = {
        {"55 at A", {{0xAAAA, 0xAA}, {0xAAAA, 0x55}, {0xAAAA, 0x90}}},
        {"AA at B", {{0x5554, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x90}}},
        {"5555 instead of 5554", {{0xAAAA, 0xAA}, {0x5555, 0x55}, {0xAAAA, 0x90}}},
        {"90 without unlock", {{0xAAAA, 0x90}}},
        {"erase cut short", {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x80}, {0xAAAA, 0x10}}},
        {"map erase with chip-erase end",
         {{0xAAAA, 0xAA},
          {0x5554, 0x55},
          {0xAAAA, 0x77},
          {0xAAAA, 0xAA},
          {0x5554, 0x55},
          {0xAAAA, 0x10}}},
        {"chip erase with map-erase end",
         {{0xAAAA, 0xAA},
          {0x5554, 0x55},
          {0xAAAA, 0x80},
          {0xAAAA, 0xAA},
          {0x5554, 0x55},
          {0xAAAA, 0xE0}}},
        {"map read out of order",
         {{0x0000, 0x38}, {0x0000, 0x71}, {0x0000, 0xD0}, {0x0000, 0x72}, {0x0000, 0x75}}},
        {"map read at bank D0",
         {{0x0000, 0x38}, {0x0000, 0xD0}, {0x0000, 0x71}, {0x0000, 0x72}, {0x0000, 0x75}},
         0xD0},
    };
    for (const Row &row : rows) {
        Cassette c = writable_cassette();
        // Copies, not references, so they keep the contents from before the writes below.
        const std::vector<uint8_t> rom = c.rom();
        const std::vector<uint8_t> map = c.map();
        for (const auto &w : row.writes)
            c.write(row.bank << 16 | w.first, w.second);
        EXPECT_EQ(c.chip_mode(0), sim::ChipMode::Array) << row.name;
        EXPECT_TRUE(c.rom() == rom) << row.name;
        EXPECT_TRUE(c.map() == map) << row.name;
        EXPECT_EQ(c.poll_status(0xC0), 0x80) << row.name;
    }
}

TEST(SimFlash, EraseAndProgramNeedWriteEnable) {
    Cassette c = writable_cassette();
    c.set_write_enable_mode(sim::WriteEnableMode::Locked);
    const std::vector<uint8_t> rom = c.rom();
    const std::vector<uint8_t> map = c.map();
    // Programming clears bits, so zeros make a write that got through visible: the pattern at
    // 0xC00000 starts 0, 13, 26, 39.
    const uint8_t zeros[4] = {};
    chip_erase(c, 0xC0);
    map_erase(c, 0xE0);
    c.program(0xC0, 0xC00000, zeros, sizeof zeros);
    c.program_map(0xD0, 0xD0FF00, zeros, sizeof zeros);
    EXPECT_TRUE(c.rom() == rom);
    EXPECT_TRUE(c.map() == map);
    EXPECT_EQ(c.poll_status(0xC0), 0x80) << "no erase was started";

    port_command(c, 2);
    // Stops here on failure, since the erase below would be refused and its checks would mean
    // nothing.
    ASSERT_TRUE(c.write_enabled());
    chip_erase(c, 0xE0);
    EXPECT_TRUE(std::all_of(c.rom().begin() + sim::kChipSize, c.rom().end(),
                            [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(rom.begin(), rom.begin() + sim::kChipSize, c.rom().begin()))
        << "chip 0 untouched";
}

// The result of programming is the old byte ANDed with the new one, starting from the erased 0xFF:
// 0xF0 then 0x0F leaves 0x00, 0x3C then 0xFF stays 0x3C, and 0xFF then 0x81 leaves 0x81.
TEST(SimFlash, ProgrammingOnlyClearsBits) {
    Cassette c = writable_cassette();
    chip_erase(c, 0xC0);
    const uint8_t first[] = {0xF0, 0x3C, 0xFF};
    const uint8_t second[] = {0x0F, 0xFF, 0x81};
    c.program(0xC0, 0xC12340, first, 3);
    c.program(0xC0, 0xC12340, second, 3);
    EXPECT_EQ(c.read(0xC12340), 0x00);
    EXPECT_EQ(c.read(0xC12341), 0x3C);
    EXPECT_EQ(c.read(0xC12342), 0x81);

    // Bytes that fall outside the named chip are not written.
    const std::vector<uint8_t> rom = c.rom();
    const uint8_t zeros[4] = {};
    // Four bytes from 0xDFFFFE: two fit in chip 0, and the other two would land at 0xE00000 and
    // 0xE00001 in chip 1. The pattern holds 13 at 0xE00001, so a zero written there would show.
    c.program(0xC0, 0xDFFFFE, zeros, 4);
    EXPECT_EQ(c.read(0xDFFFFE), 0x00);
    EXPECT_EQ(c.read(0xDFFFFF), 0x00);
    EXPECT_EQ(c.read(0xE00000), rom[sim::kChipSize]);
    EXPECT_EQ(c.read(0xE00001), rom[sim::kChipSize + 1]);
}

TEST(SimFlash, MapEraseProgramAndMapRead) {
    Cassette c = writable_cassette();
    c.map() = sim::default_map(7);
    const std::vector<uint8_t> old_map = c.map();
    // 256 different values, 255 down to 0, so a byte stored or read at the wrong offset cannot
    // match.
    std::vector<uint8_t> area(256);
    for (size_t i = 0; i < area.size(); ++i)
        area[i] = static_cast<uint8_t>(255 - i);

    map_erase(c, 0xD0); // chip 0 through its upper half
    EXPECT_TRUE(
        std::all_of(c.map().begin(), c.map().begin() + 256, [](uint8_t b) { return b == 0xFF; }));
    // The map holds chip 0's 256 bytes first and chip 1's after them; erasing one half must leave
    // the other alone.
    EXPECT_TRUE(std::equal(old_map.begin() + 256, old_map.end(), c.map().begin() + 256));
    // Has to follow the erase, as programming can only clear bits. The area is written at 0xD0FF00
    // but read back below at 0xC0FF00.
    c.program_map(0xD0, 0xD0FF00, area.data(), area.size());
    EXPECT_TRUE(std::equal(area.begin(), area.end(), c.map().begin()));

    // The array at C0FF00 until the chip is in map-read mode, the map area afterwards, and the
    // array again after a reset.
    const uint8_t array_byte = c.read(0xC0FF00);
    EXPECT_EQ(array_byte, c.rom()[0xFF00]);
    enter_map_read(c, 0xC00000);
    EXPECT_EQ(c.chip_mode(0), sim::ChipMode::MapRead);
    // ASSERT ends the test at the first wrong byte instead of reporting up to 256 of them.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(c.read(0xC0FF00 + i), area[i]) << i;
    EXPECT_EQ(c.read(0xE0FF00), c.rom()[sim::kChipSize + 0xFF00]) << "chip 1 still in array mode";
    enter_map_read(c, 0xE00000);
    // Chip 1's area starts at 256 in the map, so 0xE0FF10 reads entry 0x110, which still holds its
    // first value.
    EXPECT_EQ(c.read(0xE0FF10), old_map[256 + 0x10]);
    flash_reset(c, 0xC0);
    EXPECT_EQ(c.read(0xC0FF00), array_byte);
}

TEST(SimFlash, StatusPolls) {
    struct Row {
        const char *name;
        int polls;
        bool never;
        // 0x80 is ready and 0x00 busy. The poll count includes the one that answers ready, so
        // three polls give two busy answers, then 0x80 from there on.
        std::vector<uint8_t> statuses;
    };
    const std::vector<Row> rows = {
        {"default: ready on the first poll", 1, false, {0x80, 0x80}},
        {"three polls", 3, false, {0x00, 0x00, 0x80, 0x80}},
        {"never ready", 1, true, std::vector<uint8_t>(50, 0x00)},
    };
    for (const Row &row : rows) {
        Cassette c = writable_cassette();
        c.set_erase_polls(row.polls);
        c.set_erase_never_ready(row.never);
        EXPECT_EQ(c.poll_status(0xE0), 0x80) << row.name << ": idle chip";
        chip_erase(c, 0xE0);
        // Polling the other chip must not use up this chip's busy answers: the sequence checked
        // below still starts at its first entry.
        EXPECT_EQ(c.poll_status(0xC0), 0x80) << row.name << ": the other chip";
        for (size_t i = 0; i < row.statuses.size(); ++i)
            EXPECT_EQ(c.poll_status(0xE0), row.statuses[i]) << row.name << ", poll " << i;
    }
}

TEST(SimFlash, StuckBitDefeatsEraseAndProgram) {
    Cassette c = writable_cassette();
    // Address, bit number, then the value the bit is stuck at: bit 3 stuck at 0 turns an erased
    // 0xFF into 0xF7.
    c.add_stuck_bit({0xC10005, 3, 0});
    c.add_stuck_bit({0xE00000, 0, 1});
    chip_erase(c, 0xC0);
    chip_erase(c, 0xE0);
    EXPECT_EQ(c.read(0xC10005), 0xF7) << "erase cannot set a bit stuck at 0";
    EXPECT_EQ(c.read(0xC10004), 0xFF);
    const uint8_t zero = 0x00;
    c.program(0xE0, 0xE00000, &zero, 1);
    EXPECT_EQ(c.read(0xE00000), 0x01) << "programming cannot clear a bit stuck at 1";
    // On a sound cell this would leave 0x08. Here bit 3 is already 0 after the erase, and 0xF7 AND
    // 0x08 gives 0x00.
    const uint8_t keeps_bit = 0x08;
    c.program(0xC0, 0xC10005, &keeps_bit, 1);
    EXPECT_EQ(c.read(0xC10005), 0x00);
}

// SRAM shows through four 8 KB windows, 0x6000 to 0x7FFF in banks 0x30 to 0x33, each continuing
// where the last ended. For 0x326800 that is 2 * 0x2000 + 0x800 = 0x4800. Addresses just outside a
// window or in other banks give -1.
TEST(SimSram, WindowsMapToOffsets) {
    struct Row {
        uint32_t address;
        long offset;
    };
    const std::vector<Row> rows = {
        {0x306000, 0x0000}, {0x307FFF, 0x1FFF}, {0x316000, 0x2000}, {0x326800, 0x4800},
        {0x337800, 0x7800}, {0x337FFF, 0x7FFF}, {0x305FFF, -1},     {0x308000, -1},
        {0x2F6000, -1},     {0x346000, -1},     {0x006000, -1},
    };
    Cassette c;
    for (const Row &row : rows) {
        EXPECT_EQ(Cassette::sram_offset(row.address), row.offset) << std::hex << row.address;
        // An offset of -1 would become a huge index into sram() below.
        if (row.offset < 0)
            continue;
        c.write(row.address, static_cast<uint8_t>(row.offset * 3 + 1));
        EXPECT_EQ(c.sram()[static_cast<size_t>(row.offset)],
                  static_cast<uint8_t>(row.offset * 3 + 1));
        EXPECT_EQ(c.read(row.address), static_cast<uint8_t>(row.offset * 3 + 1));
    }
}

// Reads the directory the way the client counts and sizes entries.
struct Directory {
    int count = 0;
    std::vector<sim::MenuEntry> entries;
};
// Takes the raw image, so bus addresses are turned into offsets by subtracting the ROM base.
// Entries are kept for every slot, counted or not, so a slot number can index them directly.
Directory read_directory(const std::vector<uint8_t> &rom) {
    Directory d;
    for (int k = 0; k < sim::kMenuSlots; ++k) {
        const uint8_t *slot =
            &rom[sim::kMenuDirectoryAddress - sim::kRomBase + k * sim::kMenuSlotStride];
        // The count moves on only when a slot holds the next expected index, starting from 0;
        // other slots are passed over without ending the scan.
        if (slot[0] == d.count)
            ++d.count;
        d.entries.push_back({slot[0], slot[1], slot[3], slot[5]});
    }
    return d;
}

TEST(SimMenu, GeneratedCassetteHasSignatureDirectoryAndDistinctGames) {
    for (int games = 0; games <= sim::kMaxGames; ++games) {
        const std::vector<uint8_t> rom = sim::build_menu_rom(games, 42);
        ASSERT_EQ(rom.size(), sim::kRomSize);
        EXPECT_EQ(std::string(rom.begin() + 0x7FC0, rom.begin() + 0x7FCC), "MENU PROGRAM");
        const Directory d = read_directory(rom);
        // One more than the games, because the menu itself takes index 0.
        EXPECT_EQ(d.count, games + 1) << games;
        EXPECT_EQ(d.entries[0].start_slot, 0);
        EXPECT_EQ(d.entries[0].size_units, 4);
        std::set<std::vector<uint8_t>> contents;
        // The menu's own 4 units of 128 KB, where the first game may begin at the earliest.
        uint32_t end_of_previous = 512 * 1024;
        for (int g = 1; g <= games; ++g) {
            const sim::MenuEntry &e = d.entries[g];
            // Starts count in 512 KB steps and sizes in 128 KB steps: start 1 with size 4 covers
            // 512 KB up to 1 MB.
            const uint32_t start = e.start_slot * 512u * 1024u;
            const uint32_t size = e.size_units * 128u * 1024u;
            EXPECT_GE(start, end_of_previous) << "game " << g << " overlaps";
            EXPECT_LE(start + size, sim::kRomSize) << "game " << g;
            EXPECT_GT(size, 0u);
            EXPECT_EQ(e.save_code & 0x07, 0);
            // Six characters, "GAME " and a single digit.
            EXPECT_EQ(std::string(rom.begin() + start + 0x7FC0, rom.begin() + start + 0x7FC6),
                      "GAME " + std::to_string(g));
            // The set drops equal blocks, so two games with the same start would leave it smaller
            // than the game count. 128 KB is the smallest size an entry other than zero can name,
            // so the block stays inside its game.
            contents.insert(
                std::vector<uint8_t>(rom.begin() + start, rom.begin() + start + 128 * 1024));
            end_of_previous = start + size;
        }
        EXPECT_EQ(contents.size(), static_cast<size_t>(games)) << "games must differ";
        for (int k = games + 1; k < sim::kMenuSlots; ++k)
            EXPECT_EQ(d.entries[k].index, 0xFF) << "unused slot " << k;
    }
    // The same seed must rebuild the same image, and another seed a different one.
    EXPECT_EQ(sim::build_menu_rom(3, 1), sim::build_menu_rom(3, 1));
    EXPECT_NE(sim::build_menu_rom(3, 1), sim::build_menu_rom(3, 2));
}

TEST(SimMenu, CustomIndexesChangeTheCount) {
    std::vector<uint8_t> rom = sim::build_menu_rom(6, 1);
    // Index 0 takes the count to 1, 5 is passed over, then 1 and 2 take it to 3; the 0xFF slots
    // never match.
    sim::write_menu_indexes(rom, {0x00, 0x05, 0x01, 0x02, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(read_directory(rom).count, 3);
    // No slot holds 0, so the count never starts, even though the indexes are consecutive.
    sim::write_menu_indexes(rom, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    EXPECT_EQ(read_directory(rom).count, 0);
}

} // namespace
