// The cassette's control port and the flash chips' command cycles, driven through single
// bus reads and writes. A chip is named by its bank byte: 0xC0, 0xE0, or 0xD0 for the upper
// half of the first chip.
#pragma once

#include <chrono>
#include <cstdint>

constexpr uint32_t PORT_COMMAND_REGISTER = 0x2400;
constexpr uint32_t PORT_STATUS_REGISTER = 0x2401;
constexpr uint8_t PORT_UNLOCKED = 0x2A;     // '*'
constexpr uint8_t PORT_NEEDS_WAKEUP = 0x7D; // '}'
constexpr uint8_t PORT_WRITE_ENABLED = 0x04;
constexpr uint8_t PORT_CMD_UNLOCK = 4;
constexpr uint8_t PORT_CMD_WRITE_ENABLE = 2;

constexpr uint8_t CHIP0 = 0xC0;
constexpr uint8_t CHIP0_UPPER = 0xD0;
constexpr uint8_t CHIP1 = 0xE0;
// The id both chips of a cassette this client can write answer with.
constexpr uint16_t SUPPORTED_FLASH_ID = 0xC2F3;

constexpr uint32_t FLASH_POLL_LIMIT = 6000000;
// How long an erase may keep a chip busy before we give up on it. The cassette's chips are
// 2 MB (16 Mbit) parallel NOR parts with the Macronix id C2 (MX29LV160 class; the AMD/Spansion
// Am29LV160 / S29AL016 parts are their like). From memory of those datasheets: a chip erase
// takes about 15 to 25 s typically, and the worst case they specify (hot, low supply, a worn
// chip) is a few times that, still under two minutes; a map-area erase is far shorter. Three
// minutes covers that worst case with room for slow status round trips; a chip still busy
// after it is broken or not erasing at all, and polling it for the hours that the poll count
// alone allows helps nobody.
constexpr uint32_t FLASH_ERASE_TIME_LIMIT_MS = 180000;

extern uint16_t last_flash_id;
extern uint8_t last_port_byte;
// Re-polls allowed after the first status read, and the time an erase wait may last. Tests
// lower them; nothing else touches them.
extern uint32_t flash_poll_limit;
extern uint32_t flash_erase_time_limit_ms;

// How an erase wait ended, or that it goes on (Busy: the slice is over, no bound is reached).
enum class FlashWait { Ready, Busy, NoAnswer, PollLimit, TimedOut };

// One erase wait in progress: the chip, the status reads so far and when the wait began.
struct FlashPoll {
    uint8_t chip = 0;
    uint32_t reads = 0;
    std::chrono::steady_clock::time_point started;
};

uint8_t port_command(uint8_t value);
bool port_is_unlocked();
bool port_write_enabled();

uint32_t flash_reset(uint8_t chip);
uint16_t flash_read_id(uint8_t chip);
// The erase command cycles alone; the bytes sent, 0 when a cycle was not written. The caller
// then waits with flash_poll_begin and flash_poll.
uint32_t flash_chip_erase_begin(uint8_t chip);
uint32_t flash_map_erase_begin(uint8_t chip);
// The cycles and the whole wait: true once the chip shows ready.
bool flash_chip_erase(uint8_t chip);
bool flash_map_erase(uint8_t chip);
// Starts the clock of an erase wait.
FlashPoll flash_poll_begin(uint8_t chip);
// Polls the chip's status for up to `slice_ms`: Ready once bit 7 is set, NoAnswer at once
// when a status read fails (a device that is gone will not become ready), PollLimit after
// the first read and flash_poll_limit re-polls, TimedOut once flash_erase_time_limit_ms have
// passed since flash_poll_begin, and Busy when the slice ends first.
FlashWait flash_poll(FlashPoll &poll, uint32_t slice_ms);
// The whole wait in one call: true when Ready.
bool poll_flash_ready(uint8_t chip);
// Fills 512 bytes (chip 0's map area, then chip 1's). Returns the bytes received.
uint32_t read_map_area(uint8_t *buffer);
