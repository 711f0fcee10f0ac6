// The cassette's control port and the flash chips' command cycles, driven through single
// bus reads and writes. A chip is named by its bank byte: 0xC0, 0xE0, or 0xD0 for the upper
// half of the first chip.
#pragma once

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

constexpr uint32_t FLASH_POLL_LIMIT = 6000000;

extern uint16_t last_flash_id;
extern uint8_t last_port_byte;
// Re-polls allowed after the first status read. Tests lower it; nothing else touches it.
extern uint32_t flash_poll_limit;

uint8_t port_command(uint8_t value);
bool port_is_unlocked();
bool port_write_enabled();

uint32_t flash_reset(uint8_t chip);
uint16_t flash_read_id(uint8_t chip);
bool flash_chip_erase(uint8_t chip);
bool flash_map_erase(uint8_t chip);
// False when the limit is reached, and at once when a status read fails: a device that is
// gone will not become ready.
bool poll_flash_ready(uint8_t chip);
// Fills 512 bytes (chip 0's map area, then chip 1's). Returns the bytes received.
uint32_t read_map_area(uint8_t *buffer);
