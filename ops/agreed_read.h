// Replies carry no checksum, so one garbled reply would be saved as if it were the cassette's
// data. A read that matters is made twice; when the two differ, a third decides, and only data
// that two reads agree on is kept.
#pragma once

#include <cstdint>
#include <cstring>

enum class Agreement {
    FirstTwo,   // the first two reads gave the same bytes
    ByThird,    // they differed, and the third agrees with one of them
    NoneAgree,  // three different answers: nothing is trustworthy
    ReadFailed, // a read did not arrive at all
};

// What an agreed read reads, for the lines that report how it came out
// (DumpThread::report_read, ops/agreed_read.cpp).
enum class ReadOf {
    Menu,             // Dump All: the menu's signature and directory bytes, at an address
    RomChunk,         // Dump 4MB, Dump All: a chunk of the ROM, at an address
    MapAreas,         // Dump Map: both map areas
    MapAreasBackup,   // Flash: both map areas, before they are erased
    ChipsBackup,      // Flash: a chunk of the flash chips it erases, at an offset
    SaveMemory,       // Read SRAM: a chunk of the save memory, at an offset
    SaveMemoryBackup, // Write SRAM: the same, before it is overwritten
    Serial,           // Update: the device's serial number, the image's key
};

// `read(dest)` fills `length` bytes and says whether they arrived. The agreed bytes end up in
// `out`; `spare1` and `spare2` take the other reads and may be clobbered.
template <typename Read>
Agreement read_agreed(uint8_t *out, uint8_t *spare1, uint8_t *spare2, uint32_t length,
                      Read &&read) {
    if (!read(out) || !read(spare1))
        return Agreement::ReadFailed;
    if (std::memcmp(out, spare1, length) == 0)
        return Agreement::FirstTwo;
    if (!read(spare2))
        return Agreement::ReadFailed;
    if (std::memcmp(out, spare2, length) == 0)
        return Agreement::ByThird;
    if (std::memcmp(spare1, spare2, length) == 0) {
        std::memcpy(out, spare1, length);
        return Agreement::ByThird;
    }
    return Agreement::NoneAgree;
}
