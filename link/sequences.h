// The cassette's control port and the flash chips' command cycles, driven through single
// bus reads and writes. A chip is named by its bank byte: 0xC0, 0xE0, or 0xD0 for the upper
// half of the first chip.
#pragma once

#include "link/link_status.h"

#include <cstdint>
#include <functional>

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

// How an erase wait ended.
enum class FlashWait { Ready, NoAnswer, PollLimit, TimedOut };

// Each sequence takes an optional `status` (link/link_status.h): the first failure among its
// requests and replies, or the one that found the device gone. A sequence makes all its
// requests whatever an earlier one gave, as the device expects them.
uint8_t port_command(uint8_t value, LinkStatus *status = nullptr);
bool port_is_unlocked(LinkStatus *status = nullptr);
bool port_write_enabled(LinkStatus *status = nullptr);

uint32_t flash_reset(uint8_t chip, LinkStatus *status = nullptr);
uint16_t flash_read_id(uint8_t chip, LinkStatus *status = nullptr);
// The erase command cycles alone; the bytes sent, 0 when a cycle was not written. The caller
// then waits with flash_wait_within_erase_limit.
uint32_t flash_chip_erase_begin(uint8_t chip, LinkStatus *status = nullptr);
uint32_t flash_map_erase_begin(uint8_t chip, LinkStatus *status = nullptr);
// The one erase wait: polls the chip's status until bit 7 is set (Ready), for no longer than
// flash_erase_time_limit_ms (TimedOut) and no more than the first read and flash_poll_limit
// re-polls (PollLimit); a status read that fails ends it at once (NoAnswer: a device that is
// gone will not become ready; `status` then says why). While the chip stays busy, `still_busy`
// (if set) is called every `slice_ms` with the whole seconds waited so far.
FlashWait flash_wait_within_erase_limit(uint8_t chip, uint32_t slice_ms = 1000,
                                        const std::function<void(int seconds)> &still_busy = {},
                                        LinkStatus *status = nullptr);
// Fills 512 bytes (chip 0's map area, then chip 1's). Returns the bytes received.
uint32_t read_map_area(uint8_t *buffer, LinkStatus *status = nullptr);
