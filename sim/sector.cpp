/*
 * Checks a 512-byte sector by its first byte, its checksum and its code, in that order, and names
 * codes and results as short words. check_sector ties the parts together: the checksum uses a
 * table built once at start-up, and code_name doubles as the list of accepted codes.
 */
#include "sim/sector.h"

#include <array>

namespace sim {
namespace {

// Entry i is the checksum of the single byte i. For i = 1, seven shifts take 0x0100 to 0x8000, and
// the eighth drops the top bit and leaves 0x1021.
std::array<uint16_t, 256> make_crc_table() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

const std::array<uint16_t, 256> crc_table = make_crc_table();

} // namespace

// Returns null for an unlisted value, so a new Code needs a case here or check_sector refuses it.
const char *code_name(uint16_t code) {
    switch (static_cast<Code>(code)) {
    case Code::CassetteBegin:
        return "cassette_begin";
    case Code::CassetteRead:
        return "cassette_read";
    case Code::CassetteProgram:
        return "cassette_program";
    case Code::CassetteProgramMap:
        return "cassette_program_map";
    case Code::CassetteStatus:
        return "cassette_status";
    case Code::BusRead:
        return "bus_read";
    case Code::BusWriteByte:
        return "bus_write_byte";
    case Code::BusReadLong:
        return "bus_read_long";
    case Code::BusWriteLong:
        return "bus_write_long";
    case Code::DeviceSetBootMode:
        return "device_set_boot_mode";
    case Code::DeviceReboot:
        return "device_reboot";
    case Code::DeviceReadSerial:
        return "device_read_serial";
    case Code::DeviceBeginUpdate:
        return "device_begin_update";
    case Code::DeviceEraseBlock:
        return "device_erase_block";
    case Code::DeviceBlockChecksum:
        return "device_block_checksum";
    case Code::DeviceWriteData:
        return "device_write_data";
    }
    return nullptr;
}

const char *check_reason(SectorCheck check) {
    switch (check) {
    case SectorCheck::Ok:
        return "ok";
    case SectorCheck::BadMagic:
        return "magic";
    case SectorCheck::BadCrc:
        return "crc";
    case SectorCheck::BadCode:
        return "code";
    }
    return "?";
}

// An empty input gives 0.
uint16_t crc16_xmodem(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ crc_table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

SectorCheck check_sector(const uint8_t *sector) {
    if (sector[0] != kMagic)
        return SectorCheck::BadMagic;
    // The high byte comes first: 0x12 at 510 and 0x34 at 511 give 0x1234.
    const uint16_t stored = static_cast<uint16_t>(sector[510] << 8 | sector[511]);
    if (crc16_xmodem(sector, kCrcSpan) != stored)
        return SectorCheck::BadCrc;
    if (code_name(sector_code(sector)) == nullptr)
        return SectorCheck::BadCode;
    return SectorCheck::Ok;
}

} // namespace sim
