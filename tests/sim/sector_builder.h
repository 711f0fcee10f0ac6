// Builds command sectors for the simulator's tests: fields are set byte by byte, the sector
// is sealed with 'Z' and the CRC the simulator checks (itself pinned by the sector tests).
#pragma once

#include "sim/sector.h"

#include <cstdint>
#include <vector>

namespace simtest {

// Builds 512-byte command sectors for the simulator to decode. SectorBuilder starts from zeros
// with the group and op in place, its chained setters fill in fields, and sealed() returns a
// finished copy with the magic and CRC. The free functions lay out particular commands on top of
// it, and block() joins sealed sectors into one request. Positions are not range-checked, and
// whatever a setter puts in bytes 0, 510 or 511 is replaced by sealing.
class SectorBuilder {
public:
    SectorBuilder(uint8_t group, uint8_t op) : bytes_(512, 0) {
        bytes_[1] = group;
        bytes_[2] = op;
    }
    SectorBuilder &byte(size_t at, uint8_t value) {
        bytes_[at] = value;
        return *this;
    }
    SectorBuilder &le16(size_t at, uint32_t value) {
        bytes_[at] = static_cast<uint8_t>(value);
        bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
        return *this;
    }
    // Low byte first, built on le16: 0x002400 at position 3 gives 00 24 00 in bytes 3 to 5.
    SectorBuilder &le24(size_t at, uint32_t value) {
        le16(at, value);
        bytes_[at + 2] = static_cast<uint8_t>(value >> 16);
        return *this;
    }
    SectorBuilder &le32(size_t at, uint32_t value) {
        le24(at, value);
        bytes_[at + 3] = static_cast<uint8_t>(value >> 24);
        return *this;
    }
    // The payload starts at byte 12 and the CRC at 510, so length may be at most 498.
    SectorBuilder &data(const uint8_t *from, size_t length) {
        std::copy(from, from + length, bytes_.begin() + 12);
        return *this;
    }
    std::vector<uint8_t> sealed() const {
        std::vector<uint8_t> s = bytes_;
        // Set before the CRC is taken, because byte 0 is among the 510 bytes it covers.
        s[0] = 'Z';
        const uint16_t crc = sim::crc16_xmodem(s.data(), 510);
        // High byte first, the opposite of the address and length fields.
        s[510] = static_cast<uint8_t>(crc >> 8);
        s[511] = static_cast<uint8_t>(crc & 0xFF);
        return s;
    }

private:
    std::vector<uint8_t> bytes_;
};

// The sectors the client's functions send, with their documented field layouts.
inline std::vector<uint8_t> cassette_read(uint32_t address, uint32_t length) {
    // The bank goes in byte 4 and the low 16 bits in bytes 6 and 7, so the address is not
    // contiguous: C11000 becomes C1 at 4 and 00 10 at 6.
    return SectorBuilder(0x14, 0x03)
        .byte(4, static_cast<uint8_t>(address >> 16))
        .le16(6, address & 0xFFFF)
        .le16(8, length)
        .sealed();
}
inline std::vector<uint8_t> bus_read(uint32_t address, uint32_t length) {
    return SectorBuilder(0x0F, 0x02).le24(3, address).le16(6, length).sealed();
}
inline std::vector<uint8_t> bus_write_byte(uint32_t address, uint8_t value) {
    return SectorBuilder(0x0F, 0x03).le24(3, address).byte(7, value).sealed();
}
inline std::vector<uint8_t> bus_read_long(uint32_t address, uint32_t length) {
    return SectorBuilder(0x0F, 0x09).le32(4, address).le16(8, length).sealed();
}
inline std::vector<uint8_t> bus_write_long(uint32_t address, const uint8_t *data, size_t length) {
    return SectorBuilder(0x0F, 0x0A)
        .le32(4, address)
        .le16(8, static_cast<uint32_t>(length))
        .data(data, length)
        .sealed();
}
inline std::vector<uint8_t> cassette_program(uint8_t chip, uint8_t bank, uint32_t offset,
                                             const uint8_t *data, size_t length) {
    // le16 keeps the low 16 bits of offset; the bank is sent separately and gets no carry.
    return SectorBuilder(0x14, 0x05)
        .byte(3, chip)
        .byte(4, bank)
        .le16(6, offset)
        .le16(8, static_cast<uint32_t>(length))
        .data(data, length)
        .sealed();
}
inline std::vector<uint8_t> cassette_program_map(uint8_t chip, uint8_t bank, uint32_t offset,
                                                 const uint8_t *data, size_t length) {
    return SectorBuilder(0x14, 0x06)
        .byte(3, chip)
        .byte(4, bank)
        .le16(6, offset)
        .le16(8, static_cast<uint32_t>(length))
        .data(data, length)
        .sealed();
}
inline std::vector<uint8_t> cassette_status(uint8_t chip) {
    return SectorBuilder(0x14, 0x07).byte(3, chip).sealed();
}
inline std::vector<uint8_t> device_sector(uint8_t op) {
    return SectorBuilder(0xF0, op).sealed();
}
inline std::vector<uint8_t> device_set_boot_mode(uint8_t flag) {
    return SectorBuilder(0xF0, 0x07).byte(4, flag).sealed();
}
inline std::vector<uint8_t> device_address(uint8_t op, uint32_t address) {
    // Device addresses start at byte 3, not at 4 as in the long bus commands.
    return SectorBuilder(0xF0, op).le32(3, address).sealed();
}
inline std::vector<uint8_t> device_write_data(uint32_t address, const uint8_t *data,
                                              size_t length) {
    return SectorBuilder(0xF0, 0xE4)
        .le32(3, address)
        .le16(7, static_cast<uint32_t>(length))
        .data(data, length)
        .sealed();
}

// A block of sectors back to back, as one request.
inline std::vector<uint8_t> block(std::initializer_list<std::vector<uint8_t>> sectors) {
    // Sectors keep their order; three sealed ones give 3 * 512 = 1536 bytes, and an empty list
    // gives an empty request.
    std::vector<uint8_t> out;
    for (const auto &s : sectors)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

} // namespace simtest
