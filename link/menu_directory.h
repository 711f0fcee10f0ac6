// Reading the cassette's menu directory: which of its 7 slots hold entries, and which part of
// the ROM each entry's dump covers. The directory is the cassette's own data and may hold
// anything; these are plain functions over the bytes read from the slots, so that what they
// make of any bytes at all can be checked without a device.
#pragma once

#include "link/cassette_layout.h"

#include <cstdint>

namespace menu {

constexpr unsigned FIRST_ROM_BANK = ROM_BASE >> 16;
constexpr unsigned LAST_ROM_BANK = 0xFF;
constexpr unsigned BANKS_PER_START_SLOT = 8; // 512 KB steps
constexpr int KB_PER_SIZE_UNIT = 128;
constexpr int KB_PER_BANK = 64;
// The menu program's own entry: its size byte is not trusted, the menu is always 512 KB.
constexpr int MENU_ENTRY_KB = 512;

// How much of the cassette lies from `first_bank` to its end, in KB; 0 outside the ROM.
inline int readable_kb(unsigned first_bank) {
    if (first_bank < FIRST_ROM_BANK || first_bank > LAST_ROM_BANK)
        return 0;
    return int(LAST_ROM_BANK + 1 - first_bank) * KB_PER_BANK;
}

// An entry counts when its index is the next number; a slot that does not match is passed
// over, and a later one may still match.
inline int count_entries(const uint8_t (&index)[SLOTS]) {
    int count = 0;
    for (uint8_t value : index) {
        if (value == count)
            ++count;
    }
    return count;
}

struct EntryPlan {
    unsigned bank; // the entry's first bank, as the log shows it (may lie past 0xFF)
    int size_kb;   // the entry's size, as the log shows it
    int dump_kb;   // what is read from `bank` on; 0 when the entry starts past the ROM
    bool outside;  // starts past the end of the cassette: not dumped at all
    bool clamped;  // reaches past the end of the cassette: only dump_kb are read
};

// The dump of the entry at `position` (0 is the menu itself), from its slot's bytes 1 and 3.
// An entry is read only as far as the ROM goes, never past bank 0xFF or the 4 MB buffer.
inline EntryPlan plan_entry(int position, uint8_t start_slot, uint8_t size_units) {
    EntryPlan plan;
    plan.bank = FIRST_ROM_BANK + BANKS_PER_START_SLOT * start_slot;
    plan.size_kb = KB_PER_SIZE_UNIT * size_units;
    const int wanted = position == 0 ? MENU_ENTRY_KB : plan.size_kb;
    const int available = readable_kb(plan.bank);
    plan.outside = available == 0;
    plan.clamped = !plan.outside && wanted > available;
    plan.dump_kb = plan.outside ? 0 : (plan.clamped ? available : wanted);
    return plan;
}

} // namespace menu
