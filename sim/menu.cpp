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

// The image as the console sees it: a part past the largest power of two is repeated until it
// fills as much again. Built out in full, so that the checksum the simulator writes shares
// nothing with the client's own way of computing it.
std::vector<uint8_t> as_console_sees(const uint8_t *data, size_t length) {
    size_t base = 1;
    while (base * 2 <= length)
        base *= 2;
    std::vector<uint8_t> image(data, data + std::min(base, length));
    if (length <= base)
        return image;
    const std::vector<uint8_t> rest = as_console_sees(data + base, length - base);
    while (image.size() < 2 * base)
        image.insert(image.end(), rest.begin(), rest.end());
    return image;
}

uint16_t console_checksum(const uint8_t *data, size_t length) {
    uint32_t sum = 0;
    for (uint8_t b : as_console_sees(data, length))
        sum += b;
    return uint16_t(sum);
}

uint8_t size_code(size_t bytes) {
    uint8_t code = 0;
    while ((size_t(1024) << code) < bytes)
        ++code;
    return code;
}

// A LoROM game header at 0x7FC0 of an image of `length` bytes at `start`, with the title
// padded to 21 blanks, a reset vector at 0x8000 and a checksum that fits the image.
void write_game_header(std::vector<uint8_t> &rom, size_t start, size_t length,
                       const std::string &title, uint8_t sram_code) {
    uint8_t *h = &rom[start + kTitleOffset];
    std::memset(h, ' ', 21);
    std::memcpy(h, title.data(), std::min<size_t>(title.size(), 21));
    h[0x15] = 0x20;                    // LoROM
    h[0x16] = sram_code ? 0x02 : 0x00; // ROM, or ROM + RAM + battery
    h[0x17] = size_code(length);
    h[0x18] = sram_code;
    h[0x19] = 0x00; // Japan
    h[0x1A] = 0x01;
    h[0x1B] = 0x00;
    h[0x3C] = 0x00; // reset vector 0x8000
    h[0x3D] = 0x80;
    // Any complement pair adds 0x1FE to the byte sum; sum with one in place, then write it.
    h[0x1C] = 0xFF, h[0x1D] = 0xFF, h[0x1E] = 0x00, h[0x1F] = 0x00;
    const uint16_t sum = console_checksum(&rom[start], length);
    h[0x1C] = uint8_t(~sum), h[0x1D] = uint8_t(~sum >> 8);
    h[0x1E] = uint8_t(sum), h[0x1F] = uint8_t(sum >> 8);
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
        const size_t length = entries[g].size_units * size_t(kUnitBytes);
        write_game_header(rom, start, length, "GAME " + std::to_string(g),
                          uint8_t(entries[g].save_code >> 3));
    }
    // Last, as its 512 KB hold the directory written above.
    write_game_header(rom, 0, kSlotBytes, "MENU PROGRAM", 0);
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
