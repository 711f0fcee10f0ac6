// The memory cassette as the cartridge bus shows it: where its ROM, its map areas, its menu
// directory and its save memory lie, and the size of the files that hold them. Defined here
// once, below everything that reads a cassette or an image of one (ops/ on the device, insight/
// in a file).
#pragma once

#include <cstdint>

// The ROM: two 2 MB flash chips, chip 0 in banks 0xC0-0xDF and chip 1 in banks 0xE0-0xFF.
// Byte k of a ROM image (and of a whole-cassette dump) lives at ROM_BASE + k.
constexpr uint32_t ROM_BASE = 0xC00000;
constexpr uint32_t ROM_SIZE = 4 * 1024 * 1024;
constexpr uint32_t CHIP_SIZE = 2 * 1024 * 1024;

// Each chip's hidden map area, read at this offset of the chip's first bank in its map-read
// mode. A map file is chip 0's area followed by chip 1's.
constexpr uint16_t MAP_AREA_OFFSET = 0xFF00;
constexpr uint32_t MAP_AREA_SIZE = 256;
constexpr uint32_t MAP_FILE_SIZE = 2 * MAP_AREA_SIZE;

// The save memory: 32 KB in four windows of 8 KB, at offsets 0x6000-0x7FFF of banks 0x30-0x33.
constexpr uint32_t SRAM_SIZE = 32768;

// Bus address of save-memory byte `offset` (0..SRAM_SIZE-1); reads and writes share it.
constexpr uint32_t sram_address(uint32_t offset) {
    return 0x306000u | ((offset >> 13) & 3u) << 16 | (offset & 0x1FFFu);
}

namespace menu {

// The menu program's header carries this title; a cassette without it has no directory.
constexpr uint32_t SIGNATURE_ADDRESS = 0xC07FC0;
constexpr char SIGNATURE[] = "MENU PROGRAM";
constexpr uint32_t SIGNATURE_LENGTH = sizeof SIGNATURE - 1;

// The directory: 7 slots of 8 KB; of each slot only these bytes mean anything.
constexpr uint32_t DIRECTORY = 0xC60000;
constexpr uint32_t SLOT_STRIDE = 0x2000;
constexpr int SLOTS = 7;
constexpr uint32_t SLOT_INDEX = 0; // the entry's number
constexpr uint32_t SLOT_START = 1; // first bank, in 512 KB steps from ROM_BASE
constexpr uint32_t SLOT_SIZE = 3;  // size, in 128 KB steps
constexpr uint32_t SLOT_SAVE = 5;  // save-memory code in bits 3-7

} // namespace menu
