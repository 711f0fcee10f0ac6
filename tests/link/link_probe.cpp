// vantle-link-probe: the link's round trips against a real drive, built for Linux and for
// Windows alike, so that scripts/windows-check can hold the two builds side by side against
// the same simulated cassette.
//
//   vantle-link-probe [DRIVE_DIR]
//   vantle-link-probe --refused [DRIVE_DIR]
//
// Scans the drives (only DRIVE_DIR, as the drive option, when it is given), then writes into
// the working directory:
//   scan.txt       the drive table as the scan saw it ("F:removable" ...), then "device F"
//   identity.bin   the 16-byte identity record
//   status.bin     the status byte of chip 0 (14 07)
//   cassette.bin   64 KB of the cassette from 0xC00000 (eight 14 03 chunks)
//   map.bin        the two 256-byte map areas
//   sram.bin       the first 2 KB of the save memory, read back after writing 100 bytes at 0x100
// Exits with 1, naming the step, when one of them fails.
//
// With --refused, against a drive that refuses writes (the simulator's --read-only): the first
// request must fail as a drive refusing writes, with the system's error code, and not as a
// device gone. Prints "refused (error N)" then, and saves the system's words for it, as the
// link hands them up (UTF-8), into reason.txt: what the front ends must show.
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/system_error.h"
#include "platform/volumes.h"
#include "tests/support/pattern.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t CASSETTE_SPAN = 65536;
// The save memory's first 8 KB window: bank 0x30, offsets 0x6000-0x7FFF.
constexpr uint32_t SRAM_BASE = 0x306000;
constexpr uint32_t SRAM_WRITE_AT = 0x100;
constexpr uint32_t SRAM_WRITE_LENGTH = 100;
constexpr uint32_t SRAM_READ_LENGTH = 2048;

int failed(const char *step) {
    std::fprintf(stderr, "vantle-link-probe: %s failed\n", step);
    return 1;
}

bool save(const char *name, const void *data, size_t length) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), std::streamsize(length));
    return bool(out);
}

} // namespace

int main(int argc, char **argv) {
    const bool refused = argc > 1 && std::string(argv[1]) == "--refused";
    if (refused) {
        --argc;
        ++argv;
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: vantle-link-probe [--refused] [DRIVE_DIR]\n");
        return 2;
    }
    if (argc == 2)
        platform::set_drive_override({argv[1]});

    std::string scan;
    for (const platform::Drive &d : platform::drive_table())
        scan += std::string(1, d.letter) +
                (d.kind == platform::DriveKind::Removable ? ":removable\n" : ":fixed\n");
    if (!find_device())
        return failed("the scan");
    scan += std::string("device ") + drive_letter + "\n";
    if (!save("scan.txt", scan.data(), scan.size()) ||
        !save("identity.bin", DeviceIdentity, IDENTITY_LENGTH))
        return failed("saving the scan");

    if (refused) {
        LinkStatus why;
        if (cassette_begin(&why) != 0)
            return failed("refusing the request (it went through)");
        if (why.fault != LinkFault::WritesRefused || why.error == 0)
            return failed("telling a drive that refuses writes from a gone device");
        const std::string reason = system_error_text(why.error);
        if (!save("reason.txt", reason.data(), reason.size()))
            return failed("saving the reason");
        std::printf("refused (error %d)\n", why.error);
        return 0;
    }

    // The cassette as an operation finds it: control port unlocked, writing enabled.
    if (cassette_begin() == 0)
        return failed("14 01");
    if (!port_is_unlocked() || !port_write_enabled())
        return failed("unlocking the control port");

    LinkStatus why;
    const uint8_t status = cassette_status(CHIP0, &why);
    if (!why.ok() || !save("status.bin", &status, 1))
        return failed("the status request");

    Bytes rom(CASSETTE_SPAN);
    if (cassette_read(ROM_BASE, rom.data(), CASSETTE_SPAN) != CASSETTE_SPAN ||
        !save("cassette.bin", rom.data(), rom.size()))
        return failed("the cassette read");

    Bytes map(2 * MAP_AREA_SIZE);
    const uint32_t map_received = read_map_area(map.data());
    if (flash_reset(CHIP0) == 0 || flash_reset(CHIP1) == 0)
        return failed("leaving map-read mode");
    if (map_received != map.size() || !save("map.bin", map.data(), map.size()))
        return failed("the map read");

    const Bytes written = pattern_bytes(SRAM_WRITE_LENGTH, 0x5A);
    if (bus_write_long(SRAM_BASE + SRAM_WRITE_AT, written.data(), SRAM_WRITE_LENGTH) == 0)
        return failed("the SRAM write");
    Bytes sram(SRAM_READ_LENGTH);
    if (bus_read_long(SRAM_BASE, sram.data(), SRAM_READ_LENGTH) != SRAM_READ_LENGTH ||
        !save("sram.bin", sram.data(), sram.size()))
        return failed("the SRAM read-back");
    if (!std::equal(written.begin(), written.end(), sram.begin() + SRAM_WRITE_AT))
        return failed("the SRAM write (read back differs)");
    std::printf("device %c: %s\n", drive_letter, device_identity_text().c_str());
    return 0;
}
