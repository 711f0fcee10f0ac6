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
constexpr Cycle CHIP_ERASE_CYCLES[] = {
    {FLASH_CYCLE_A, FLASH_UNLOCK_1},    {FLASH_CYCLE_B, FLASH_UNLOCK_2},
    {FLASH_CYCLE_A, FLASH_ERASE_SETUP}, {FLASH_CYCLE_A, FLASH_UNLOCK_1},
    {FLASH_CYCLE_B, FLASH_UNLOCK_2},    {FLASH_CYCLE_A, FLASH_ERASE_CHIP}};
constexpr Cycle MAP_ERASE_CYCLES[] = {
    {FLASH_CYCLE_A, FLASH_UNLOCK_1},        {FLASH_CYCLE_B, FLASH_UNLOCK_2},
    {FLASH_CYCLE_A, FLASH_MAP_ERASE_SETUP}, {FLASH_CYCLE_A, FLASH_UNLOCK_1},
    {FLASH_CYCLE_B, FLASH_UNLOCK_2},        {FLASH_CYCLE_A, FLASH_MAP_ERASE}};

// Every cycle is made even after a failed one (the sequence has no way back); the result is
// the bytes sent, 0 when any cycle was not written.
template <std::size_t N> uint32_t send_cycles(uint8_t chip, const Cycle (&cycles)[N]) {
    uint32_t sent = 0;
    bool failed = false;
    for (const Cycle &cycle : cycles) {
        const uint32_t n = bus_write_byte(chip_base(chip) + cycle.offset, cycle.value);
        failed = failed || n == 0;
        sent += n;
    }
    return failed ? 0 : sent;
}

} // namespace

uint8_t port_command(uint8_t value) {
    bus_write_byte(PORT_COMMAND_REGISTER, PORT_WAKE_COMMAND);
    const uint8_t state = bus_read_byte(PORT_COMMAND_REGISTER);
    last_port_byte = state;
    bus_write_byte(PORT_STATUS_REGISTER, PORT_WAKE_STATUS_1);
    bus_write_byte(PORT_STATUS_REGISTER, PORT_WAKE_STATUS_2);
    if (state == PORT_NEEDS_WAKEUP) {
        bus_write_byte(PORT_COMMAND_REGISTER, PORT_WAKE_EXTRA_1);
        bus_write_byte(PORT_COMMAND_REGISTER, PORT_WAKE_EXTRA_2);
    }
    bus_write_byte(PORT_COMMAND_REGISTER, value);
    last_port_byte = bus_read_byte(PORT_COMMAND_REGISTER);
    return last_port_byte;
}

bool port_is_unlocked() {
    if (bus_read_byte(PORT_COMMAND_REGISTER) == PORT_UNLOCKED)
        return true;
    if (port_command(PORT_CMD_UNLOCK) == PORT_UNLOCKED)
        return true;
    // The caller keeps trying on its own schedule and looks at last_port_byte in between.
    port_command(PORT_CMD_UNLOCK);
    return false;
}

bool port_write_enabled() {
    if (bus_read_byte(PORT_STATUS_REGISTER) == PORT_WRITE_ENABLED)
        return true;
    port_command(PORT_CMD_WRITE_ENABLE);
    return bus_read_byte(PORT_STATUS_REGISTER) == PORT_WRITE_ENABLED;
}

uint32_t flash_reset(uint8_t chip) {
    return send_cycles(chip, RESET_CYCLES);
}

uint16_t flash_read_id(uint8_t chip) {
    send_cycles(chip, READ_ID_CYCLES);
    const uint32_t base = chip_base(chip);
    const uint8_t high = bus_read_byte(base);
    const uint8_t low = bus_read_byte(base + 2);
    last_flash_id = static_cast<uint16_t>(high << 8 | low);
    return last_flash_id;
}

uint32_t flash_chip_erase_begin(uint8_t chip) {
    return send_cycles(chip, CHIP_ERASE_CYCLES);
}

uint32_t flash_map_erase_begin(uint8_t chip) {
    return send_cycles(chip, MAP_ERASE_CYCLES);
}

FlashWait flash_wait_within_erase_limit(uint8_t chip, uint32_t slice_ms,
                                        const std::function<void(int seconds)> &still_busy) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::milliseconds(flash_erase_time_limit_ms);
    auto slice_end = started + std::chrono::milliseconds(slice_ms);
    for (uint32_t reads = 0;; ++reads) {
        bool ok = false;
        const uint8_t status = cassette_status(chip, &ok);
        if (!ok)
            return FlashWait::NoAnswer;
        if (status & FLASH_READY)
            return FlashWait::Ready;
        // The first read, then up to flash_poll_limit re-polls.
        if (reads == flash_poll_limit)
            return FlashWait::PollLimit;
        const auto now = Clock::now();
        if (now >= deadline)
            return FlashWait::TimedOut;
        if (now >= slice_end) {
            slice_end = now + std::chrono::milliseconds(slice_ms);
            if (still_busy)
                still_busy(
                    int(std::chrono::duration_cast<std::chrono::seconds>(now - started).count()));
        }
    }
}

uint32_t read_map_area(uint8_t *buffer) {
    if (!buffer)
        return 0;
    const uint8_t chips[] = {CHIP0, CHIP1};
    uint32_t received = 0;
    for (uint8_t chip : chips) {
        const uint32_t base = chip_base(chip);
        for (uint8_t value : MAP_READ_ENTRY)
            bus_write_byte(base, value);
        const uint32_t got = bus_read(base + MAP_AREA_OFFSET, buffer + received, MAP_AREA_SIZE);
        received += got;
        if (got != MAP_AREA_SIZE)
            break;
    }
    return received;
}
