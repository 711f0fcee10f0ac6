// The menu directory is the cassette's own data: whatever its 7 slots hold, the count stays
// within 0..7, and no entry's dump reaches past bank 0xFF or past the 4 MB transfer buffer.
// The input is the slots' first 6 bytes each, slot after slot; bytes not given read as erased
// flash (0xFF).
#include "link/menu_directory.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t SLOT_BYTES = 6;
constexpr uint32_t BUFFER_BYTES = 4 * 1024 * 1024;
constexpr uint32_t CHUNK = 8192;

uint8_t slot_byte(const uint8_t *data, size_t size, int slot, size_t byte) {
    const size_t at = size_t(slot) * SLOT_BYTES + byte;
    return at < size ? data[at] : 0xFF;
}

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t index[menu::SLOTS];
    for (int k = 0; k < menu::SLOTS; ++k)
        index[k] = slot_byte(data, size, k, 0);
    const int count = menu::count_entries(index);

    // The count is the number of slots whose index is the next number at their turn.
    int expected = 0;
    for (int k = 0; k < menu::SLOTS; ++k)
        expected += index[k] == expected;
    check(count == expected && count >= 0 && count <= menu::SLOTS);

    for (int i = 0; i < count; ++i) {
        const uint8_t start_slot = slot_byte(data, size, i, 1);
        const uint8_t size_units = slot_byte(data, size, i, 3);
        const menu::EntryPlan plan = menu::plan_entry(i, start_slot, size_units);
        const int wanted = i == 0 ? menu::MENU_ENTRY_KB : 128 * size_units;

        check(plan.bank == 0xC0u + 8u * start_slot && plan.size_kb == 128 * size_units);
        check(plan.outside == (plan.bank > 0xFF));
        check(plan.dump_kb >= 0 && plan.dump_kb <= wanted);
        check(plan.clamped == (!plan.outside && plan.dump_kb < wanted));
        check(!plan.outside || plan.dump_kb == 0);
        if (plan.outside)
            continue;

        // The chunks the dump reads: addresses within the ROM, bytes within the buffer.
        const uint32_t first = plan.bank << 16;
        const uint32_t length = uint32_t(plan.dump_kb) * 1024;
        check(length <= BUFFER_BYTES);
        for (uint32_t done = 0; done < length; done += CHUNK) {
            const uint32_t chunk = length - done < CHUNK ? length - done : CHUNK;
            check(first + done >= 0xC00000 && first + done + chunk - 1 <= 0xFFFFFF);
            check(done + chunk <= BUFFER_BYTES);
        }
        // Clamped entries take all the cassette has from their first bank.
        check(!plan.clamped || first + length == 0x1000000);
    }
    return 0;
}
