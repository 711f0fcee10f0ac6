/*
 * Drives the control port and the flash chips by fixed series of byte accesses, whose order is the
 * command itself. A sequence gathers the outcomes of its accesses in a Calls object, which hands
 * the total to the caller's status as it goes out of scope; one sequence runs inside another
 * through Calls::add. The erase functions only send their cycles, and
 * flash_wait_within_erase_limit must follow to learn whether the chip finished. The port and id
 * sequences also leave their last answer in globals that callers can look at afterwards.
 */
#include "link/sequences.h"

#include "link/commands.h"

#include <chrono>
#include <cstddef>

uint16_t last_flash_id = 0;
uint8_t last_port_byte = 0;
uint32_t flash_poll_limit = FLASH_POLL_LIMIT;
uint32_t flash_erase_time_limit_ms = FLASH_ERASE_TIME_LIMIT_MS;

namespace {

constexpr uint8_t PORT_WAKE_COMMAND = 0x09;
constexpr uint8_t PORT_WAKE_STATUS_1 = 0x28;
constexpr uint8_t PORT_WAKE_STATUS_2 = 0x84;
constexpr uint8_t PORT_WAKE_EXTRA_1 = 0x06;
constexpr uint8_t PORT_WAKE_EXTRA_2 = 0x39;

constexpr uint32_t FLASH_CYCLE_A = 0xAAAA;
constexpr uint32_t FLASH_CYCLE_B = 0x5554;
constexpr uint8_t FLASH_UNLOCK_1 = 0xAA;
constexpr uint8_t FLASH_UNLOCK_2 = 0x55;
constexpr uint8_t FLASH_RESET = 0xF0;
constexpr uint8_t FLASH_READ_ID = 0x90;
constexpr uint8_t FLASH_ERASE_SETUP = 0x80;
constexpr uint8_t FLASH_ERASE_CHIP = 0x10;
constexpr uint8_t FLASH_MAP_ERASE_SETUP = 0x77;
constexpr uint8_t FLASH_MAP_ERASE = 0xE0;
constexpr uint8_t FLASH_READY = 0x80; // status bit 7

constexpr uint8_t MAP_READ_ENTRY[] = {0x38, 0xD0, 0x71, 0x72, 0x75};

// The bank byte becomes bits 16 to 23 of the bus address: chip 0xE0 starts at 0xE00000, so its
// cycle at offset 0x5554 goes to 0xE05554.
uint32_t chip_base(uint8_t chip) {
    return uint32_t(chip) << 16;
}

struct Cycle {
    uint32_t offset; // from the chip's base
    uint8_t value;
};

constexpr Cycle RESET_CYCLES[] = {
    {FLASH_CYCLE_A, FLASH_UNLOCK_1}, {FLASH_CYCLE_B, FLASH_UNLOCK_2}, {FLASH_CYCLE_A, FLASH_RESET}};
constexpr Cycle READ_ID_CYCLES[] = {{FLASH_CYCLE_A, FLASH_UNLOCK_1},
                                    {FLASH_CYCLE_B, FLASH_UNLOCK_2},
                                    {FLASH_CYCLE_A, FLASH_READ_ID}};
// The unlock pair comes twice, once ahead of the setup byte and once ahead of the erase byte; the
// rows are sent as they stand, so their order must not change.
constexpr Cycle CHIP_ERASE_CYCLES[] = {
    {FLASH_CYCLE_A, FLASH_UNLOCK_1},    {FLASH_CYCLE_B, FLASH_UNLOCK_2},
    {FLASH_CYCLE_A, FLASH_ERASE_SETUP}, {FLASH_CYCLE_A, FLASH_UNLOCK_1},
    {FLASH_CYCLE_B, FLASH_UNLOCK_2},    {FLASH_CYCLE_A, FLASH_ERASE_CHIP}};
// The same six steps as the chip erase; only the setup byte and the last byte differ, and they
// alone decide that the map area is erased instead.
constexpr Cycle MAP_ERASE_CYCLES[] = {
    {FLASH_CYCLE_A, FLASH_UNLOCK_1},        {FLASH_CYCLE_B, FLASH_UNLOCK_2},
    {FLASH_CYCLE_A, FLASH_MAP_ERASE_SETUP}, {FLASH_CYCLE_A, FLASH_UNLOCK_1},
    {FLASH_CYCLE_B, FLASH_UNLOCK_2},        {FLASH_CYCLE_A, FLASH_MAP_ERASE}};

// The calls of one sequence, each adding its outcome to the sequence's, which goes to the
// caller's `status` at the end.
class Calls {
public:
    explicit Calls(LinkStatus *out) : out_(out) {}
    // Runs on every way out of a sequence, early returns included, and after the return value has
    // been worked out; the caller's status is filled in only at this point.
    ~Calls() { give_status(out_, status_); }
    // A copy would deliver its own total to the same status when it is destroyed.
    Calls(const Calls &) = delete;
    Calls &operator=(const Calls &) = delete;

    uint32_t write(uint32_t address, uint8_t value) {
        LinkStatus call;
        const uint32_t n = bus_write_byte(address, value, &call);
        status_.add(call);
        return n;
    }
    uint8_t read(uint32_t address) {
        LinkStatus call;
        const uint8_t value = bus_read_byte(address, &call);
        status_.add(call);
        return value;
    }
    // Runs a nested sequence or a block read with a status of its own, so that its outcome is
    // added to the total rather than replacing it. `call` must return a value, which is passed on
    // unchanged.
    template <typename Call> auto add(Call call) {
        LinkStatus one;
        const auto result = call(&one);
        status_.add(one);
        return result;
    }

private:
    LinkStatus *out_;
    LinkStatus status_;
};

// Every cycle is made even after a failed one (the sequence has no way back); the result is
// the bytes sent, 0 when any cycle was not written.
template <std::size_t N>
uint32_t send_cycles(uint8_t chip, const Cycle (&cycles)[N], LinkStatus *status) {
    Calls calls(status);
    uint32_t sent = 0;
    bool failed = false;
    for (const Cycle &cycle : cycles) {
        const uint32_t n = calls.write(chip_base(chip) + cycle.offset, cycle.value);
        // Kept apart from the sum because the other cycles still add to it: if only the second of
        // three fails, `sent` is above 0 but the result must be 0.
        failed = failed || n == 0;
        sent += n;
    }
    return failed ? 0 : sent;
}

} // namespace

// Wake-up writes first, then the command, then a read-back that is both returned and left in
// last_port_byte. The state read after the first write decides on the two extra writes, which are
// made only for PORT_NEEDS_WAKEUP.
uint8_t port_command(uint8_t value, LinkStatus *status) {
    Calls calls(status);
    calls.write(PORT_COMMAND_REGISTER, PORT_WAKE_COMMAND);
    const uint8_t state = calls.read(PORT_COMMAND_REGISTER);
    last_port_byte = state;
    calls.write(PORT_STATUS_REGISTER, PORT_WAKE_STATUS_1);
    calls.write(PORT_STATUS_REGISTER, PORT_WAKE_STATUS_2);
    if (state == PORT_NEEDS_WAKEUP) {
        calls.write(PORT_COMMAND_REGISTER, PORT_WAKE_EXTRA_1);
        calls.write(PORT_COMMAND_REGISTER, PORT_WAKE_EXTRA_2);
    }
    calls.write(PORT_COMMAND_REGISTER, value);
    last_port_byte = calls.read(PORT_COMMAND_REGISTER);
    return last_port_byte;
}

// Sends nothing when the register already reads PORT_UNLOCKED, and then leaves last_port_byte as
// it was. Otherwise up to two unlock commands go out; the answer to the second is not judged here,
// so false can come back with last_port_byte already showing PORT_UNLOCKED.
bool port_is_unlocked(LinkStatus *status) {
    Calls calls(status);
    if (calls.read(PORT_COMMAND_REGISTER) == PORT_UNLOCKED)
        return true;
    if (calls.add([](LinkStatus *s) { return port_command(PORT_CMD_UNLOCK, s); }) == PORT_UNLOCKED)
        return true;
    // The caller keeps trying on its own schedule and looks at last_port_byte in between.
    calls.add([](LinkStatus *s) { return port_command(PORT_CMD_UNLOCK, s); });
    return false;
}

// Sends the enable command at most once. Its answer is dropped, as it comes from the command
// register; only a fresh read of the status register decides.
bool port_write_enabled(LinkStatus *status) {
    Calls calls(status);
    if (calls.read(PORT_STATUS_REGISTER) == PORT_WRITE_ENABLED)
        return true;
    calls.add([](LinkStatus *s) { return port_command(PORT_CMD_WRITE_ENABLE, s); });
    return calls.read(PORT_STATUS_REGISTER) == PORT_WRITE_ENABLED;
}

uint32_t flash_reset(uint8_t chip, LinkStatus *status) {
    return send_cycles(chip, RESET_CYCLES, status);
}

// Joins two bytes read two addresses apart, the high one first: 0xC2 at the base and 0xF3 at base
// + 2 give 0xC2F3. The global is set even when an access failed, so `status` has to be checked
// before the id is believed. No reset cycles are sent here; the caller sends them with
// flash_reset.
uint16_t flash_read_id(uint8_t chip, LinkStatus *status) {
    Calls calls(status);
    calls.add([chip](LinkStatus *s) { return send_cycles(chip, READ_ID_CYCLES, s); });
    const uint32_t base = chip_base(chip);
    const uint8_t high = calls.read(base);
    const uint8_t low = calls.read(base + 2);
    last_flash_id = static_cast<uint16_t>(high << 8 | low);
    return last_flash_id;
}

uint32_t flash_chip_erase_begin(uint8_t chip, LinkStatus *status) {
    return send_cycles(chip, CHIP_ERASE_CYCLES, status);
}

uint32_t flash_map_erase_begin(uint8_t chip, LinkStatus *status) {
    return send_cycles(chip, MAP_ERASE_CYCLES, status);
}

FlashWait flash_wait_within_erase_limit(uint8_t chip, uint32_t slice_ms,
                                        const std::function<void(int seconds)> &still_busy,
                                        LinkStatus *status) {
    // Gives the caller a fresh status up front, since of the four ways out only NoAnswer writes to
    // it again.
    give_status(status, LinkStatus());
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::milliseconds(flash_erase_time_limit_ms);
    auto slice_end = started + std::chrono::milliseconds(slice_ms);
    // The order of the tests matters: the ready bit is looked at before both limits, so a chip
    // that turns ready on the last allowed read, or during a read that outlasts the deadline,
    // still counts as Ready. With flash_poll_limit at 3, `reads` runs from 0 to 3, which makes
    // four status reads.
    for (uint32_t reads = 0;; ++reads) {
        LinkStatus call;
        const uint8_t value = cassette_status(chip, &call);
        if (!call.ok()) {
            give_status(status, call);
            return FlashWait::NoAnswer;
        }
        if (value & FLASH_READY)
            return FlashWait::Ready;
        // The first read, then up to flash_poll_limit re-polls.
        if (reads == flash_poll_limit)
            return FlashWait::PollLimit;
        const auto now = Clock::now();
        if (now >= deadline)
            return FlashWait::TimedOut;
        if (now >= slice_end) {
            // Counted from now, not from the old end: after a status read of 5 s with 1000 ms
            // slices, still_busy is called once instead of five times in a row.
            slice_end = now + std::chrono::milliseconds(slice_ms);
            if (still_busy)
                still_busy(
                    int(std::chrono::duration_cast<std::chrono::seconds>(now - started).count()));
        }
    }
}

uint32_t read_map_area(uint8_t *buffer, LinkStatus *status) {
    if (!buffer) {
        give_status(status, link_misuse());
        return 0;
    }
    Calls calls(status);
    const uint8_t chips[] = {CHIP0, CHIP1};
    uint32_t received = 0;
    for (uint8_t chip : chips) {
        const uint32_t base = chip_base(chip);
        // The entry bytes all go to the chip's base address, one after another, and are sent again
        // for the second chip before its own read.
        for (uint8_t value : MAP_READ_ENTRY)
            calls.write(base, value);
        const uint32_t got = calls.add([&](LinkStatus *s) {
            return bus_read(base + MAP_AREA_OFFSET, buffer + received, MAP_AREA_SIZE, s);
        });
        received += got;
        // The second chip's bytes are placed right after those received, so going on after a short
        // read would put them at the wrong offset: with 100 bytes from the first chip, at 100
        // instead of MAP_AREA_SIZE.
        if (got != MAP_AREA_SIZE)
            break;
    }
    return received;
}
