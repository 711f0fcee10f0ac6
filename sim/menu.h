// The menu cassette the simulator starts with when it is given no ROM: the menu program in
// the first 512 KB (signature "MENU PROGRAM" at 0xC07FC0, directory of 7 slots at 0xC60000 +
// k * 0x2000) and up to six games behind it, each starting on a 512 KB boundary.
//
// A slot holds index (byte 0), start slot in 512 KB steps (byte 1), size in 128 KB units
// (byte 3) and save code (byte 5); the rest of the slot is zero, and an unused slot has all
// four fields 0xFF. Entry 0 is the menu itself (start 0, size 4). Game sizes, save codes and
// contents come from the seed; every game gets different bytes (its own seed). The menu and
// every game carry a LoROM game header at their offset 0x7FC0 (titles "MENU PROGRAM" and
// "GAME <n>") whose checksum fits the entry's bytes as Dump All saves them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

class Cassette;

constexpr uint32_t kMenuSignatureAddress = 0xC07FC0;
constexpr uint32_t kMenuDirectoryAddress = 0xC60000;
constexpr uint32_t kMenuSlotStride = 0x2000;
constexpr int kMenuSlots = 7;
constexpr int kMaxGames = 6;

struct MenuEntry {
    uint8_t index;
    uint8_t start_slot; // 512 KB steps from 0xC00000
    uint8_t size_units; // 128 KB units
    uint8_t save_code;
};

// Entry 0 (the menu) and one entry per game, as the directory will describe them.
std::vector<MenuEntry> plan_menu(int games, uint32_t seed);

// The whole 4 MB ROM; bytes no entry uses stay 0xFF.
std::vector<uint8_t> build_menu_rom(int games, uint32_t seed);

// Overwrites the index byte of each of the 7 directory slots of a ROM image.
void write_menu_indexes(std::vector<uint8_t> &rom, const std::array<uint8_t, kMenuSlots> &indexes);

// Contents of the map areas and the SRAM of a fresh cassette.
std::vector<uint8_t> default_map(uint32_t seed);
std::vector<uint8_t> default_sram(uint32_t seed);

// A fresh menu cassette: its ROM, map areas and SRAM.
void install_menu_cassette(Cassette &cassette, int games, uint32_t seed);

} // namespace sim
