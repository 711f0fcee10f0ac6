// vantle-devsim's command line: each option reaches the device it builds, bad values are
// refused with the option named, and the firmware export writes the images.
#include "sim/options.h"
#include "sim/sector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each row runs the full path from arguments through parse_options and build_device to a device,
// then asks that device whether the option took effect. The first row gives only the mountpoint
// and so pins the defaults.
TEST(SimOptions, EachOptionReachesTheDevice) {
    struct Row {
        std::vector<std::string> args;
        // Takes the device by non-const reference because some checks write to it or send it
        // requests.
        std::function<bool(sim::Device &)> holds;
    };
    const std::vector<Row> rows = {
        {{"mnt"},
         [](sim::Device &d) {
             return d.identity() == "SFC_KVB05_FW307" && d.cassette().unlocked() &&
                    !d.cassette().write_enabled() && d.cassette().rom()[0x7FC0] == 'M';
         }},
        {{"mnt", "--identity", "GEN_KVB05_FW313"},
         [](sim::Device &d) { return d.identity() == "GEN_KVB05_FW313"; }},
        {{"mnt", "--blank-cassette"},
         [](sim::Device &d) { return d.cassette().rom()[0x7FC0] == 0xFF; }},
        {{"mnt", "--port-mode=power-locked"},
         [](sim::Device &d) { return d.cassette().read(0x2400) == 0xFF; }},
        {{"mnt", "--unlock-after", "1"}, [](sim::Device &d) { return !d.cassette().unlocked(); }},
        {{"mnt", "--write-enable-mode", "enabled"},
         [](sim::Device &d) { return d.cassette().read(0x2401) == 0x04; }},
        {{"mnt", "--flash-id", "E0=C2F1", "--flash-id", "0=00C2"},
         [](sim::Device &d) {
             // A chip can be named by address or by number: E0 sets chip 1 and 0 sets chip 0.
             // Giving the option twice adds a setting instead of replacing the first.
             return d.cassette().flash_id(1) == 0xC2F1 && d.cassette().flash_id(0) == 0x00C2;
         }},
        {{"mnt", "--menu-index", "0,5,1,2,FF,FF,FF"},
         [](sim::Device &d) { return d.cassette().rom()[0x60000 + 0x2000] == 0x05; }},
        {{"mnt", "--rom-poke", "C60003=08AB"},
         [](sim::Device &d) {
             // C60003 is ROM offset 0x60003, and the digits are stored in the order written: 08
             // first, AB in the next byte.
             return d.cassette().rom()[0x60003] == 0x08 && d.cassette().rom()[0x60004] == 0xAB;
         }},
        {{"mnt", "--serial", "0102030405060708"},
         [](sim::Device &d) { return d.serial()[0] == 1 && d.serial()[7] == 8; }},
        {{"mnt", "--unplug-after", "0"}, [](sim::Device &d) { return d.unplugged(); }},
        {{"mnt", "--boot-loader", "b"},
         [](sim::Device &d) {
             const std::vector<uint8_t> b = sim::boot_loader_image(sim::BootBuild::B);
             return std::equal(b.begin(), b.end(), d.device_flash().begin());
         }},
        {{"mnt", "--stuck-bit", "C00010:0:0"},
         [](sim::Device &d) { return (d.cassette().read(0xC00010) & 1) == 0; }},
        // A save-memory bit: writing cannot change what it reads as.
        {{"mnt", "--stuck-bit", "316001:7:1"},
         [](sim::Device &d) {
             // The write stores 0x00 in SRAM at 0x2001, yet the bus reads 0x80. The stuck bit is
             // applied on reading and leaves the stored byte alone.
             d.cassette().write(0x316001, 0x00);
             return d.cassette().read(0x316001) == 0x80 && d.cassette().sram()[0x2001] == 0x00;
         }},
        {{"mnt", "--garble-read", "C60001:2", "--garble-read", "C07FC0:all"},
         [](sim::Device &d) {
             // Sends a real one-byte cassette read as a sector, because garbling acts on replies
             // and a direct cassette read wouldn't show it. The bank goes in byte 4, the low and
             // high address bytes in 6 and 7, the length in 8.
             const auto read = [&](uint32_t address) {
                 uint8_t s[512] = {'Z',
                                   0x14,
                                   0x03,
                                   0,
                                   uint8_t(address >> 16),
                                   0,
                                   uint8_t(address),
                                   uint8_t(address >> 8),
                                   1};
                 // The CRC covers the first 510 bytes and is stored high byte first; any other
                 // order would make the sector bad and leave no reply.
                 const uint16_t crc = sim::crc16_xmodem(s, 510);
                 s[510] = uint8_t(crc >> 8);
                 s[511] = uint8_t(crc);
                 d.begin_request();
                 d.write_request(0, s, sizeof s);
                 uint8_t out = 0;
                 d.read_dump(0, &out, 1);
                 return out;
             };
             // Both true values are taken straight from the cassette, which doesn't use up any
             // garbled reads.
             const uint8_t dir = d.cassette().read(0xC60001);
             const uint8_t sig = d.cassette().read(0xC07FC0);
             // && runs left to right, so these are the first, second and third reads of C60001,
             // and only the second is garbled. C07FC0 is wrong each time.
             return read(0xC60001) == dir && read(0xC60001) != dir && read(0xC60001) == dir &&
                    read(0xC07FC0) != sig && read(0xC07FC0) != sig;
         }},
        {{"mnt", "--in-boot-loader"},
         [](sim::Device &d) { return d.boot_loader_running() && d.identity() == "BOOT_GEN301"; }},
        {{"mnt", "--device-stuck-bit", "08009000:3:1", "--device-stuck-bit", "08009001:0:0"},
         [](sim::Device &d) {
             // Bit 3 is mask 0x08 and bit 0 is mask 0x01. No erase or write is needed: the held
             // values already show in the starting flash.
             return (d.device_flash()[0x9000] & 0x08) != 0 &&
                    (d.device_flash()[0x9001] & 0x01) == 0;
         }},
    };
    for (const Row &row : rows) {
        // Fresh options for each row, since a setting left over from the row before could hide a
        // missing one.
        sim::DevsimOptions options;
        std::string error;
        ASSERT_TRUE(sim::parse_options(row.args, &options, &error))
            << row.args.back() << ": " << error;
        sim::Device device;
        ASSERT_TRUE(sim::build_device(options, device, &error)) << error;
        EXPECT_TRUE(row.holds(device)) << row.args.back();
    }
}

// Most rows give no mountpoint either, so the message has to name the bad option and not the
// missing argument.
TEST(SimOptions, BadValuesAreRefusedByName) {
    // Several values lie just past a limit: bit 8 of a byte, a 17-character identity, and
    // 0800D000, which is 0x08004000 + 36 * 1024, the first address after the firmware. A count of
    // 0 is refused for garbled reads, where the command line says "all" instead.
    const std::vector<std::vector<std::string>> rows = {
        {"--games", "7"},
        {"--port-mode", "open"},
        {"--flash-id", "2=C2F3"},
        {"--serial", "01020304"},
        {"--stuck-bit", "C00000:8:1"},
        {"--stuck-bit", "2400:0:1"},
        {"--device-stuck-bit", "C00000:0:1"},
        {"--device-stuck-bit", "0800D000:0:1"},
        {"--menu-index", "0,1,2"},
        {"--identity", "SEVENTEEN_CHARS_X"},
        {"--corrupt-reply", "0"},
        {"--garble-read", "1000000"},
        {"--garble-read", "C60000:0"},
        {"--delay-ms"},
        {"--no-such-option"},
        {"mnt", "other"},
    };
    for (const auto &args : rows) {
        sim::DevsimOptions options;
        std::string error;
        EXPECT_FALSE(sim::parse_options(args, &options, &error)) << args.front();
        // In the last row the first argument is valid and the second is surplus, so there the
        // message must name "other".
        EXPECT_NE(error.find(args.size() > 1 && args[0] == "mnt" ? "other" : args.front()),
                  std::string::npos)
            << error;
    }
}

TEST(SimOptions, ExportWritesTheFirmwareImages) {
    // The process id keeps test runs at the same time out of each other's directory. The test
    // doesn't create it, so the export has to.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantle-export-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(sim::export_firmware(dir.string(), &error)) << error;
    // A missing file reads as an empty vector and fails the comparison with its image.
    const auto bytes = [&](const char *name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes("fw.bin"), sim::new_firmware_image());
    EXPECT_EQ(bytes("boot-a.bin"), sim::boot_loader_image(sim::BootBuild::A));
    EXPECT_EQ(bytes("boot-b.bin"), sim::boot_loader_image(sim::BootBuild::B));
    // Reached even when a comparison fails, because EXPECT_EQ doesn't leave the test.
    std::filesystem::remove_all(dir);
}

} // namespace
