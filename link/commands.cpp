#include "link/commands.h"

#include "link/transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Sector = uint8_t[SECTOR_SIZE];

// Offset of the payload in every sector that carries data.
constexpr uint32_t PAYLOAD_AT = 12;

void put16(uint8_t *at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put24(uint8_t *at, uint32_t value) {
    put16(at, value);
    at[2] = static_cast<uint8_t>(value >> 16);
}

void put32(uint8_t *at, uint32_t value) {
    put24(at, value);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void start_sector(uint8_t *sector, uint8_t group, uint8_t operation) {
    std::memset(sector, 0, SECTOR_SIZE);
    sector[1] = group;
    sector[2] = operation;
}

uint32_t sectors_for(uint32_t length, uint32_t per_sector) {
    return (length + per_sector - 1) / per_sector;
}

// Sends a one-sector request whose reply of `length` bytes goes into `reply`; whether both
// went through.
bool ask(Sector &sector, uint8_t *reply, uint32_t length, LinkStatus *status) {
    return send_command(sector, SECTOR_SIZE, status) != 0 &&
           read_reply(0, reply, length, status) == length;
}

// Sends a one-sector request whose reply is a single value in byte 0 of 1024 bytes.
uint8_t single_value(Sector &sector, LinkStatus *status) {
    uint8_t reply[SINGLE_REPLY_LENGTH];
    return ask(sector, reply, SINGLE_REPLY_LENGTH, status) ? reply[0] : 0;
}

// One sector re-used for every chunk; `fill` writes the address and length fields.
template <typename Fill>
uint32_t chunked_read(uint8_t group, uint8_t operation, uint32_t address, uint8_t *buffer,
                      uint32_t count, LinkStatus *status, Fill fill) {
    give_status(status, LinkStatus());
    if (!buffer) {
        give_status(status, link_misuse());
        return 0;
    }
    Sector sector;
    start_sector(sector, group, operation);
    uint32_t received = 0;
    while (received < count) {
        const uint32_t chunk = std::min(READ_CHUNK, count - received);
        fill(sector, address, chunk);
        if (send_command(sector, SECTOR_SIZE, status) == 0)
            break;
        const uint32_t got = read_reply(0, buffer + received, chunk, status);
        received += std::min(got, chunk);
        if (got != chunk)
            break;
        address += chunk;
    }
    return received;
}

// Every sector of one request carries up to `per_sector` data bytes from byte 12 on; `fill`
// writes a sector's own fields for its place `done` bytes into the data and its `chunk`.
template <typename Fill>
uint32_t multi_sector_write(uint8_t group, uint8_t operation, uint32_t per_sector,
                            const uint8_t *data, uint32_t length, LinkStatus *status, Fill fill) {
    if (!data || length == 0) {
        give_status(status, link_misuse());
        return 0;
    }
    const uint32_t sectors = sectors_for(length, per_sector);
    // Made for each request, not kept per thread: one allocation of 87,552 bytes beside a
    // 64 KB device round trip is nothing, and a thread_local with a destructor made
    // libstdc++'s per-thread clean-up hang the process's exit under Wine.
    std::vector<uint8_t> request(size_t(sectors) * SECTOR_SIZE);
    uint8_t *block = request.data();
    for (uint32_t i = 0, done = 0; i < sectors; ++i) {
        uint8_t *sector = block + size_t(i) * SECTOR_SIZE;
        const uint32_t chunk = std::min(per_sector, length - done);
        sector[1] = group;
        sector[2] = operation;
        fill(sector, done, chunk);
        std::memcpy(sector + PAYLOAD_AT, data + done, chunk);
        done += chunk;
    }
    return send_command(block, sectors * SECTOR_SIZE, status);
}

} // namespace

/* 14 01, begin a cassette session: no arguments. */
uint32_t cassette_begin(LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_CASSETTE, CASSETTE_BEGIN);
    return send_command(sector, SECTOR_SIZE, status);
}

/* 14 03, cassette flash read:
 *   3 = 0 | 4 = bank | 5 = 0 | 6-7 = offset | 8-9 = length
 * The address advances by the chunk, so a chunk crossing 64 KB moves into the next bank. */
static void fill_cassette_read(uint8_t *sector, uint32_t address, uint32_t length) {
    sector[4] = static_cast<uint8_t>(address >> 16);
    put16(sector + 6, address);
    put16(sector + 8, length);
}

uint8_t cassette_read_byte(uint32_t address, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_CASSETTE, CASSETTE_READ);
    fill_cassette_read(sector, address, 1);
    return single_value(sector, status);
}

uint32_t cassette_read(uint32_t address, uint8_t *buffer, uint32_t count, LinkStatus *status) {
    return chunked_read(GROUP_CASSETTE, CASSETTE_READ, address, buffer, count, status,
                        fill_cassette_read);
}

/* 14 05, program cassette flash; one sector per 384 data bytes, all in one request:
 *   3 = chip | 4 = bank | 5 = 0 | 6-7 = offset | 8-9 = length | 12.. = data
 * The bank stays put: callers keep one call within one 64 KB bank. */
uint32_t cassette_program(uint8_t chip, uint8_t bank, uint16_t offset, const uint8_t *data,
                          uint32_t length, LinkStatus *status) {
    return multi_sector_write(GROUP_CASSETTE, CASSETTE_PROGRAM, PROGRAM_DATA_PER_SECTOR, data,
                              length, status, [&](uint8_t *sector, uint32_t done, uint32_t chunk) {
                                  sector[3] = chip;
                                  sector[4] = bank;
                                  put16(sector + 6, offset + done);
                                  put16(sector + 8, chunk);
                              });
}

/* 14 06, program a map area:
 *   3 = chip | 4 = bank | 5 = 0 | 6-7 = offset | 8-9 = n | 12.. = n data bytes, n <= 256 */
uint32_t cassette_program_map(uint8_t chip, uint8_t bank, uint16_t offset, const uint8_t *data,
                              uint32_t length, LinkStatus *status) {
    if (!data) {
        give_status(status, link_misuse());
        return 0;
    }
    const uint32_t n = std::min(length, MAP_AREA_SIZE);
    Sector sector;
    start_sector(sector, GROUP_CASSETTE, CASSETTE_PROGRAM_MAP);
    sector[3] = chip;
    sector[4] = bank;
    put16(sector + 6, offset);
    put16(sector + 8, n);
    std::memcpy(sector + PAYLOAD_AT, data, n);
    return send_command(sector, SECTOR_SIZE, status);
}

/* 14 07, flash status of a chip (bit 7 = ready):
 *   3 = chip */
uint8_t cassette_status(uint8_t chip, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_CASSETTE, CASSETTE_STATUS);
    sector[3] = chip;
    return single_value(sector, status);
}

/* 0F 02, cartridge bus read:
 *   3-5 = 24-bit address | 6-7 = length */
static void fill_bus_read(uint8_t *sector, uint32_t address, uint32_t length) {
    put24(sector + 3, address);
    put16(sector + 6, length);
}

uint8_t bus_read_byte(uint32_t address, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_BUS, BUS_READ);
    fill_bus_read(sector, address, 1);
    return single_value(sector, status);
}

uint32_t bus_read(uint32_t address, uint8_t *buffer, uint32_t count, LinkStatus *status) {
    return chunked_read(GROUP_BUS, BUS_READ, address, buffer, count, status, fill_bus_read);
}

/* 0F 03, cartridge bus byte write:
 *   3-5 = 24-bit address | 6 = 0 | 7 = value */
uint32_t bus_write_byte(uint32_t address, uint8_t value, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_BUS, BUS_WRITE_BYTE);
    put24(sector + 3, address);
    sector[7] = value;
    return send_command(sector, SECTOR_SIZE, status);
}

/* 0F 09, cartridge bus read with a 32-bit address:
 *   3 = 0 | 4-7 = address | 8-9 = length | 10-11 = 0 */
static void fill_bus_read_long(uint8_t *sector, uint32_t address, uint32_t length) {
    put32(sector + 4, address);
    put16(sector + 8, length);
}

uint32_t bus_read_long(uint32_t address, uint8_t *buffer, uint32_t count, LinkStatus *status) {
    return chunked_read(GROUP_BUS, BUS_READ_LONG, address, buffer, count, status,
                        fill_bus_read_long);
}

/* 0F 0A, cartridge bus write with a 32-bit address; one sector per 498 data bytes, all in one
 * request:
 *   3 = 0 | 4-7 = address | 8-9 = length | 10-11 = 0 | 12-509 = data */
uint32_t bus_write_long(uint32_t address, const uint8_t *data, uint32_t length,
                        LinkStatus *status) {
    return multi_sector_write(GROUP_BUS, BUS_WRITE_LONG, BUS_WRITE_DATA_PER_SECTOR, data, length,
                              status, [&](uint8_t *sector, uint32_t done, uint32_t chunk) {
                                  put32(sector + 4, address + done);
                                  put16(sector + 8, chunk);
                              });
}

/* F0 07, choose what the device starts next time:
 *   3 = 0 | 4 = flag (1 = boot loader, 0 = application) | 5-6 = 0 */
uint32_t device_set_boot_mode(uint8_t flag, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_DEVICE, DEVICE_SET_BOOT_MODE);
    sector[4] = flag;
    return send_command(sector, SECTOR_SIZE, status);
}

/* F0 FF, restart the device: no arguments. */
uint32_t device_reboot(LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_DEVICE, DEVICE_REBOOT);
    return send_command(sector, SECTOR_SIZE, status);
}

/* F0 04, serial number: no arguments; the reply is read through the short window. */
bool device_read_serial(uint8_t *buffer, uint32_t length, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_DEVICE, DEVICE_READ_SERIAL);
    return ask(sector, buffer, length, status);
}

/* F0 0A, enter firmware update: no arguments. */
uint32_t device_begin_update(LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_DEVICE, DEVICE_BEGIN_UPDATE);
    return send_command(sector, SECTOR_SIZE, status);
}

/* F0 E0, erase one block of the device's flash:
 *   3-6 = 32-bit device address */
uint32_t device_erase_block(uint32_t address, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_DEVICE, DEVICE_ERASE_BLOCK);
    put32(sector + 3, address);
    return send_command(sector, SECTOR_SIZE, status);
}

/* F0 E2, checksum of one block of the device's flash:
 *   3-6 = 32-bit device address
 * The reply is two bytes, little-endian. */
uint16_t device_block_checksum(uint32_t address, LinkStatus *status) {
    Sector sector;
    start_sector(sector, GROUP_DEVICE, DEVICE_BLOCK_CHECKSUM);
    put32(sector + 3, address);
    uint8_t reply[2] = {0, 0};
    return ask(sector, reply, sizeof reply, status)
               ? static_cast<uint16_t>(reply[0] | reply[1] << 8)
               : 0;
}

/* F0 E4, write the device's flash; one sector per 256 data bytes, all in one request:
 *   3-6 = 32-bit device address | 7-8 = length | 9-11 = 0 | 12.. = data */
uint32_t device_write_data(uint32_t address, const uint8_t *data, uint32_t length,
                           LinkStatus *status) {
    return multi_sector_write(GROUP_DEVICE, DEVICE_WRITE_DATA, DEVICE_DATA_PER_SECTOR, data, length,
                              status, [&](uint8_t *sector, uint32_t done, uint32_t chunk) {
                                  put32(sector + 3, address + done);
                                  put16(sector + 7, chunk);
                              });
}
