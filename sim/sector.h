// How the device reads a command sector: 'Z' in byte 0, a known group/operation in bytes 1-2,
// arguments from byte 3, and a CRC-16/XMODEM of bytes 0-509 stored high byte first in 510-511.
// The simulator decodes sectors on its own so that a fault in the client's encoder shows up
// as a rejected sector rather than being mirrored by shared code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

constexpr size_t kSectorSize = 512;
constexpr size_t kCrcSpan = 510;
constexpr uint8_t kMagic = 0x5A;

// Group and operation codes, written group first as the sector carries them.
enum class Code : uint16_t {
    CassetteBegin = 0x1401,
    CassetteRead = 0x1403,
    CassetteProgram = 0x1405,
    CassetteProgramMap = 0x1406,
    CassetteStatus = 0x1407,
    BusRead = 0x0F02,
    BusWriteByte = 0x0F03,
    BusReadLong = 0x0F09,
    BusWriteLong = 0x0F0A,
    DeviceSetBootMode = 0xF007,
    DeviceReboot = 0xF0FF,
    DeviceReadSerial = 0xF004,
    DeviceBeginUpdate = 0xF00A,
    DeviceEraseBlock = 0xF0E0,
    DeviceBlockChecksum = 0xF0E2,
    DeviceWriteData = 0xF0E4,
};

// Name used in trace lines; nullptr for a code the device does not know.
const char *code_name(uint16_t group_then_op);

enum class SectorCheck { Ok, BadMagic, BadCrc, BadCode };

// Trace word for a rejected sector ("magic", "crc", "code").
const char *check_reason(SectorCheck check);

uint16_t crc16_xmodem(const uint8_t *data, size_t length);

// Magic first, then CRC, then the code: a sector with a wrong CRC is reported as such even
// when its code is unknown too.
SectorCheck check_sector(const uint8_t *sector);

// The code of a sector as group << 8 | operation.
inline uint16_t sector_code(const uint8_t *sector) {
    return static_cast<uint16_t>(sector[1] << 8 | sector[2]);
}

// Little-endian fields, assembled byte by byte.
inline uint32_t le16(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
inline uint32_t le24(const uint8_t *p) {
    return le16(p) | uint32_t(p[2]) << 16;
}
inline uint32_t le32(const uint8_t *p) {
    return le24(p) | uint32_t(p[3]) << 24;
}

} // namespace sim
