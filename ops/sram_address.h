// Where the cassette's 32 KB save memory sits on the cartridge bus: four 8 KB windows at
// offsets 0x6000-0x7FFF of banks 0x30-0x33.
#pragma once

#include <cstdint>

constexpr uint32_t SRAM_SIZE = 32768;
constexpr uint32_t SRAM_CHUNK = 2048;

// Bus address of save-memory byte `offset` (0..SRAM_SIZE-1); reads and writes share it.
constexpr uint32_t sram_address(uint32_t offset) {
    return 0x306000u | ((offset >> 13) & 3u) << 16 | (offset & 0x1FFFu);
}
