// The requests that reach the simulated device, in order, for the multi-request commands and
// the control-port and flash sequences; read from vantle-devsim's trace through FUSE.
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/transport.h"
#include "platform/volumes.h"
#include "tests/support/poll_limit.h"
#include "tests/support/sim_mount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// `digits` is a minimum width: hex(0x2400, 6) gives "002400", while a value that needs more digits
// is printed in full. Letters come out in upper case, and both matter because the result is
// compared with trace text character by character.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Expected device events, spelt as the trace spells them.
class Expect {
public:
    // Returns the object itself so that calls chain in request order. write(0x2400, 0x09) adds
    // "cmd 0F03 bus_write_byte addr=002400 value=09" and no reply line, since a write is not
    // followed by a reply read.
    Expect &write(uint32_t address, uint8_t value) {
        lines.push_back("cmd 0F03 bus_write_byte addr=" + hex(address, 6) +
                        " value=" + hex(value, 2));
        return *this;
    }
    // The address stays the same for the whole list; it does not advance. Two values therefore
    // mean two requests to one address.
    Expect &writes(uint32_t address, std::initializer_list<uint8_t> values) {
        for (uint8_t v : values)
            write(address, v);
        return *this;
    }
    // One byte is asked of the bus, but the reply is fetched as 1024 bytes, so a read adds two
    // lines.
    Expect &read(uint32_t address) {
        lines.push_back("cmd 0F02 bus_read addr=" + hex(address, 6) + " len=1");
        lines.push_back("read off=0 len=1024");
        return *this;
    }
    // `replied` is false for a request that got out but whose reply could not be read. The row
    // that unplugs after 7 needs this: six erase cycles and one status request, then nothing.
    Expect &status(uint8_t chip, bool replied = true) {
        lines.push_back("cmd 1407 cassette_status chip=" + hex(chip, 2));
        if (replied)
            lines.push_back("read off=0 len=1024");
        return *this;
    }
    // Wake-up, then the value; the 06/39 pair only when the port answered 0x7D.
    Expect &port_command(uint8_t value, bool answered_7d = false) {
        // The first read fetches the answer to the wake-up, the last one the answer to the value
        // itself. Without the extra pair a command comes to eight lines, with it ten.
        write(0x2400, 0x09).read(0x2400).writes(0x2401, {0x28, 0x84});
        // The flag comes from the row, as nothing here sees the device's answer; it has to agree
        // with the --port-mode the row starts the device with.
        if (answered_7d)
            writes(0x2400, {0x06, 0x39});
        return write(0x2400, value).read(0x2400);
    }
    // The chip number becomes the top byte of a 24-bit address: chip 0xC0 with step 0xAAAA is
    // written to C0AAAA. The steps must stay in order, because the trace is compared line by line.
    Expect &cycles(uint8_t chip, std::initializer_list<std::pair<uint16_t, uint8_t>> steps) {
        for (const auto &step : steps)
            write(uint32_t(chip) << 16 | step.first, step.second);
        return *this;
    }
    Expect &line(const std::string &text) {
        lines.push_back(text);
        return *this;
    }

    // Public so that a row can end its chain in `.lines`. The chain yields a reference to the
    // temporary Expect, and the row copies the list before that temporary ends.
    Lines lines;
};

// Differs from ERASE_MAP in the third and sixth values alone: 80 and 10 here, 77 and E0 there. The
// address steps are shared, so a mix-up of the two erases shows up in those values.
const std::initializer_list<std::pair<uint16_t, uint8_t>> ERASE_CHIP = {
    {0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x80}, {0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x10}};
const std::initializer_list<std::pair<uint16_t, uint8_t>> ERASE_MAP = {
    {0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x77}, {0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0xE0}};

// The values run 1, 4, 7 and wrap at 256, so byte 85 is 0. The pattern starts again after 256
// bytes, which leaves it to the trace to show which chip was read first.
std::vector<uint8_t> map_image() {
    std::vector<uint8_t> map(512);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = uint8_t(i * 3 + 1);
    return map;
}

// Each single-sector request must be a write of its own; those writes are folded away so
// that the rows read as the requests and reply reads they are.
Lines requests_and_replies(const Lines &trace) {
    Lines out;
    for (size_t i = 0; i < trace.size(); ++i) {
        // A write line is dropped only when a command line comes directly after it. A write of
        // several sectors, or one that no command follows, stays in the list and makes the
        // comparison fail. The bounds check keeps a write on the last line from looking past the
        // end.
        if (trace[i] == "write len=512 sectors=1" && i + 1 < trace.size() &&
            trace[i + 1].rfind("cmd ", 0) == 0)
            continue;
        out.push_back(trace[i]);
    }
    return out;
}

// One row of the table: the device is started with `sim_args`, `act` runs against it, then the
// text it returns is compared with `outcome` and the folded trace with `trace`. `map_state` comes
// last and has a default so that rows can leave it out.
struct Scenario {
    const char *what;
    std::vector<std::string> sim_args;
    std::function<std::string()> act; // runs the link and describes what it returned
    std::string outcome;
    Lines trace;
    bool map_state = false; // start the device with map_image() as its map areas
};

// The call under test is passed as the argument, so it has finished before last_port_byte is read
// here. Joining both in one expression at the call site would not promise that order.
std::string port_outcome(bool result) {
    return std::string(result ? "true" : "false") + " last=" + hex(last_port_byte, 2);
}

// An erase's command cycles, then the erase wait; the wait's outcome by name.
std::string erase_and_wait(uint32_t (*begin)(uint8_t, LinkStatus *), uint8_t chip) {
    begin(chip, nullptr);
    LinkStatus why;
    switch (flash_wait_within_erase_limit(chip, 1000, {}, &why)) {
    case FlashWait::Ready:
        return "Ready";
    case FlashWait::NoAnswer:
        return why.fault == LinkFault::Gone ? "NoAnswer, gone" : "NoAnswer";
    case FlashWait::PollLimit:
        return "PollLimit";
    case FlashWait::TimedOut:
        return "TimedOut";
    }
    return "?";
}

std::vector<Scenario> scenarios() {
    return {
        {"20,000 bytes are three requests, each reply its own",
         {"--rom-poke", "C0F000=11223344", "--rom-poke", "C11000=5566", "--rom-poke", "C13000=77"},
         [] {
             std::vector<uint8_t> b(20000);
             const uint32_t n = cassette_read(0xC0F000, b.data(), 20000);
             return std::to_string(n) + " " + hex(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3], 8) +
                    " " + hex(b[8192] << 8 | b[8193], 4) + " " + hex(b[16384], 2);
         },
         "20000 11223344 5566 77",
         Expect()
             .line("cmd 1403 cassette_read addr=C0F000 len=8192")
             .line("read off=0 len=8192")
             .line("cmd 1403 cassette_read addr=C11000 len=8192")
             .line("read off=0 len=8192")
             .line("cmd 1403 cassette_read addr=C13000 len=3616")
             .line("read off=0 len=4096") // direct reads are whole sectors
             .lines},
        {"a reply read straight after its request answers that request",
         {"--rom-poke", "C08000=A55A"},
         [] {
             std::string s;
             for (uint32_t a : {0xC08000, 0xC08001, 0xC08000, 0xC08001})
                 s += hex(cassette_read_byte(a), 2);
             return s;
         },
         "A55AA55A",
         Expect()
             .line("cmd 1403 cassette_read addr=C08000 len=1")
             .line("read off=0 len=1024")
             .line("cmd 1403 cassette_read addr=C08001 len=1")
             .line("read off=0 len=1024")
             .line("cmd 1403 cassette_read addr=C08000 len=1")
             .line("read off=0 len=1024")
             .line("cmd 1403 cassette_read addr=C08001 len=1")
             .line("read off=0 len=1024")
             .lines},

        {"short reads reach the device as a 2048-byte window at a 1024 boundary",
         {"--identity", "SFC_KVB05_FW307"},
         [] {
             char text[17] = {};
             uint8_t big[1024], two[2];
             const uint32_t n = read_reply(0x8003, reinterpret_cast<uint8_t *>(text), 16);
             const uint32_t m = read_reply(0, big, 1024);
             const uint32_t k = read_reply(0, two, 2);
             return std::to_string(n) + " " + text + " " + std::to_string(m) + " " +
                    std::to_string(k);
         },
         "16 _KVB05_FW307 1024 2",
         Expect()
             .line("read off=32768 len=2048")
             .line("read off=0 len=1024")
             .line("read off=0 len=2048")
             .lines},

        {"port command 4 after a 7D answer adds 06 and 39",
         {"--port-mode", "needs-7d"},
         [] {
             const uint8_t answer = port_command(4);
             return hex(answer, 2) + " last=" + hex(last_port_byte, 2);
         },
         "2A last=2A",
         Expect().port_command(4, true).lines},
        {"port command 4 after any other answer leaves 06 and 39 out",
         {"--port-mode", "locked"},
         [] {
             const uint8_t answer = port_command(4);
             return hex(answer, 2) + " last=" + hex(last_port_byte, 2);
         },
         "2A last=2A",
         Expect().port_command(4).lines},

        {"already unlocked: one read, no write",
         {"--port-mode", "unlocked"},
         [] {
             last_port_byte = 0x5C; // only port_command sets it
             return port_outcome(port_is_unlocked());
         },
         "true last=5C",
         Expect().read(0x2400).lines},
        {"unlocked by the first port command",
         {"--port-mode", "locked"},
         [] { return port_outcome(port_is_unlocked()); },
         "true last=2A",
         Expect().read(0x2400).port_command(4).lines},
        {"never unlocking: two port commands, false",
         {"--port-mode", "never"},
         [] { return port_outcome(port_is_unlocked()); },
         "false last=00",
         Expect().read(0x2400).port_command(4).port_command(4).lines},
        {"a locked cassette answers FF",
         {"--port-mode", "power-locked"},
         [] { return port_outcome(port_is_unlocked()); },
         "false last=FF",
         Expect().read(0x2400).port_command(4).port_command(4).lines},

        {"writing already enabled",
         {"--write-enable-mode", "enabled"},
         [] { return std::string(port_write_enabled() ? "true" : "false"); },
         "true",
         Expect().read(0x2401).lines},
        {"writing enabled by port command 2",
         {"--write-enable-mode", "locked"},
         [] { return std::string(port_write_enabled() ? "true" : "false"); },
         "true",
         Expect().read(0x2401).port_command(2).read(0x2401).lines},
        {"writing never enabled",
         {"--write-enable-mode", "never"},
         [] { return std::string(port_write_enabled() ? "true" : "false"); },
         "false",
         Expect().read(0x2401).port_command(2).read(0x2401).lines},

        {"flash id of the first chip",
         {"--flash-id", "C0=C2F3"},
         [] {
             const uint16_t id = flash_read_id(0xC0);
             return hex(id, 4) + " last=" + hex(last_flash_id, 4);
         },
         "C2F3 last=C2F3",
         Expect()
             .cycles(0xC0, {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x90}})
             .read(0xC00000)
             .read(0xC00002)
             .lines},
        {"flash id of the second chip",
         {"--flash-id", "E0=01F3"},
         [] {
             const uint16_t id = flash_read_id(0xE0);
             return hex(id, 4) + " last=" + hex(last_flash_id, 4);
         },
         "01F3 last=01F3",
         Expect()
             .cycles(0xE0, {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x90}})
             .read(0xE00000)
             .read(0xE00002)
             .lines},
        {"reset",
         {},
         [] { return std::to_string(flash_reset(0xE0)); },
         "1536",
         Expect().cycles(0xE0, {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0xF0}}).lines},

        {"chip erase, ready at the first poll",
         {"--write-enable-mode", "enabled"},
         [] { return erase_and_wait(flash_chip_erase_begin, 0xE0); },
         "Ready",
         Expect().cycles(0xE0, ERASE_CHIP).status(0xE0).lines},
        {"map erase of the first chip's upper half",
         {"--write-enable-mode", "enabled"},
         [] { return erase_and_wait(flash_map_erase_begin, 0xD0); },
         "Ready",
         Expect().cycles(0xD0, ERASE_MAP).status(0xD0).lines},
        {"chip erase, ready at the third poll",
         {"--write-enable-mode", "enabled", "--erase-polls", "3"},
         [] { return erase_and_wait(flash_chip_erase_begin, 0xC0); },
         "Ready",
         Expect().cycles(0xC0, ERASE_CHIP).status(0xC0).status(0xC0).status(0xC0).lines},
        {"an erase that never ends: the first read and the allowed re-polls",
         {"--write-enable-mode", "enabled", "--erase-never-ready"},
         [] {
             const PollLimit limit(3);
             return erase_and_wait(flash_chip_erase_begin, 0xC0);
         },
         "PollLimit",
         Expect()
             .cycles(0xC0, ERASE_CHIP)
             .status(0xC0)
             .status(0xC0)
             .status(0xC0)
             .status(0xC0)
             .lines},
        {"the device goes while the erase runs",
         {"--write-enable-mode", "enabled", "--erase-never-ready", "--unplug-after", "7"},
         [] { return erase_and_wait(flash_chip_erase_begin, 0xC0); },
         "NoAnswer, gone",
         Expect().cycles(0xC0, ERASE_CHIP).status(0xC0, false).lines},

        {"map areas, first chip then second",
         {},
         [] {
             std::vector<uint8_t> b(512);
             const uint32_t n = read_map_area(b.data());
             return std::to_string(n) + (b == map_image() ? " same" : " different");
         },
         "512 same",
         Expect()
             .writes(0xC00000, {0x38, 0xD0, 0x71, 0x72, 0x75})
             .line("cmd 0F02 bus_read addr=C0FF00 len=256")
             .line("read off=0 len=2048")
             .writes(0xE00000, {0x38, 0xD0, 0x71, 0x72, 0x75})
             .line("cmd 0F02 bus_read addr=E0FF00 len=256")
             .line("read off=0 len=2048")
             .lines,
         true},
    };
}

// Rows share one process, so the link's globals carry over from row to row, while the simulated
// device is new for each. A failed ASSERT leaves the function and skips the remaining rows.
TEST(LinkOnDevice, RequestsInOrder) {
    VANTLE_REQUIRE_FUSE();
    for (const Scenario &s : scenarios()) {
        SCOPED_TRACE(s.what);
        SimMount sim(s.map_state);
        if (s.map_state) {
            const std::vector<uint8_t> map = map_image();
            // Has to happen before the device starts, since the file is its starting state. The
            // stream is a temporary, so it is flushed and closed at the end of this statement.
            std::ofstream(sim.state_dir() + "/map.bin", std::ios::binary)
                .write(reinterpret_cast<const char *>(map.data()), std::streamsize(map.size()));
        }
        ASSERT_TRUE(sim.start(s.sim_args)) << sim.error();
        platform::set_drive_override({sim.mountpoint()});
        ASSERT_TRUE(find_device());
        // Drops what starting and finding the device left in the trace, so that the comparison
        // begins with the first request of `act`.
        sim.clear_trace();

        // `act` must run before the trace is fetched. EXPECT lets a wrong outcome still be
        // followed by the trace comparison and by the reset of the override.
        EXPECT_EQ(s.act(), s.outcome);
        EXPECT_EQ(requests_and_replies(sim.trace_lines()), s.trace);

        // Cleared while `sim` still exists, so the override does not outlast the mount it names.
        platform::set_drive_override({});
    }
}

// Why a sequence failed comes back with it, from the first of its requests and replies that
// failed: the device gone, the drive turned read-only, or a drive pulled out while mounted.
TEST(LinkOnDevice, ASequenceSaysWhyItFailed) {
    VANTLE_REQUIRE_FUSE();
    struct Case {
        const char *what;
        std::vector<std::string> sim_args;
        LinkFault fault;
        int error; // 0: any
    };
    // port_command makes six requests; the fault comes after the first two.
    const Case cases[] = {
        {"unplugged", {"--unplug-after", "2"}, LinkFault::Gone, 0},
        {"turned read-only", {"--read-only-after", "2"}, LinkFault::WritesRefused, EROFS},
        {"pulled out while mounted", {"--unplug-eio-after", "2"}, LinkFault::IoError, EIO},
        {"answering", {}, LinkFault::None, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SimMount sim;
        ASSERT_TRUE(sim.start(c.sim_args)) << sim.error();
        platform::set_drive_override({sim.mountpoint()});
        ASSERT_TRUE(find_device());
        LinkStatus why = link_failure(ENOSPC); // whatever it held before is not kept
        port_command(PORT_CMD_UNLOCK, &why);
        EXPECT_EQ(why.fault, c.fault);
        if (c.error != 0) {
            EXPECT_EQ(why.error, c.error);
        }
        platform::set_drive_override({});
    }
}

} // namespace
