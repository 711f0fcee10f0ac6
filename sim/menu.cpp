#include "sim/menu.h"

#include "sim/cassette.h"
#include "sim/images.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sim {
namespace {

constexpr uint32_t kSlotBytes = 512 * 1024;
constexpr uint32_t kUnitBytes = 128 * 1024;
constexpr uint32_t kTitleOffset = 0x7FC0;
constexpr int kRomSlots = 8;

uint64_t game_seed(uint32_t seed, int game) {
    return (uint64_t(seed) << 8 | unsigned(game)) * 0x51ull;
}

void fill_random(std::vector<uint8_t> &rom, size_t from, size_t length, uint64_t seed) {
    Prng prng(seed);
    for (size_t i = 0; i < length; ++i)
        rom[from + i] = prng.byte();
}

} // namespace

std::vector<MenuEntry> plan_menu(int games, uint32_t seed) {
    games = std::max(0, std::min(games, kMaxGames));
    std::vector<MenuEntry> entries;
    entries.push_back({0, 0, 4, 0});
    Prng prng(0x4D454E55ull ^ seed);
    int next_slot = 1;
    for (int g = 1; g <= games; ++g) {
        // Leave at least one 512 KB slot for every game still to come.
        const int free_slots = kRomSlots - next_slot - (games - g);
        const bool two_slots = free_slots >= 2 && prng.below(3) == 0;
        static const uint8_t small[] = {1, 2, 3, 4};
        static const uint8_t large[] = {5, 6, 8};
        const uint8_t size = two_slots ? large[prng.below(3)] : small[prng.below(4)];
        const uint8_t save = static_cast<uint8_t>(prng.below(5) << 3);
        entries.push_back({static_cast<uint8_t>(g), static_cast<uint8_t>(next_slot), size, save});
        next_slot += two_slots ? 2 : 1;
    }
    return entries;
}

std::vector<uint8_t> build_menu_rom(int games, uint32_t seed) {
    std::vector<uint8_t> rom(kRomSize, 0xFF);
    const std::vector<MenuEntry> entries = plan_menu(games, seed);

    fill_random(rom, 0, kSlotBytes, game_seed(seed, 0));
    std::memcpy(&rom[kMenuSignatureAddress - kRomBase], "MENU PROGRAM", 12);
    const size_t directory = kMenuDirectoryAddress - kRomBase;
    std::fill(rom.begin() + directory, rom.begin() + directory + kMenuSlots * kMenuSlotStride, 0);

    for (int k = 0; k < kMenuSlots; ++k) {
        uint8_t *slot = &rom[directory + k * kMenuSlotStride];
        if (k < static_cast<int>(entries.size())) {
            slot[0] = entries[k].index;
            slot[1] = entries[k].start_slot;
            slot[3] = entries[k].size_units;
            slot[5] = entries[k].save_code;
        } else {
            slot[0] = slot[1] = slot[3] = slot[5] = 0xFF;
        }
    }

    for (size_t g = 1; g < entries.size(); ++g) {
        const size_t start = entries[g].start_slot * size_t(kSlotBytes);
        fill_random(rom, start, entries[g].size_units * size_t(kUnitBytes),
                    game_seed(seed, static_cast<int>(g)));
        std::string title = "GAME " + std::to_string(g);
        title.resize(12, ' ');
        std::memcpy(&rom[start + kTitleOffset], title.data(), 12);
    }
    return rom;
}

void write_menu_indexes(std::vector<uint8_t> &rom, const std::array<uint8_t, kMenuSlots> &indexes) {
    for (int k = 0; k < kMenuSlots; ++k)
        rom[kMenuDirectoryAddress - kRomBase + k * kMenuSlotStride] = indexes[k];
}

std::vector<uint8_t> default_map(uint32_t seed) {
    std::vector<uint8_t> map(kMapSize);
    fill_random(map, 0, kMapSize, 0x4D4150ull ^ (uint64_t(seed) << 24));
    return map;
}

std::vector<uint8_t> default_sram(uint32_t seed) {
    std::vector<uint8_t> sram(kSramSize);
    fill_random(sram, 0, kSramSize, 0x5352414Dull ^ (uint64_t(seed) << 32));
    return sram;
}

void install_menu_cassette(Cassette &cassette, int games, uint32_t seed) {
    cassette.rom() = build_menu_rom(games, seed);
    cassette.map() = default_map(seed);
    cassette.sram() = default_sram(seed);
}

} // namespace sim
