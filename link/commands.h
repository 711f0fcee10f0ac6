// The device's command set: one function per command, plus the chunked forms of the
// commands that move more data than one request carries.
//
// Where a request or its reply can fail, the caller can find out: the chunked reads return
// the bytes actually received (less than asked when a request or reply read failed), the
// single-value reads return 0, and the commands without a reply return the count of
// send_command (0 = the request was not written). Every command takes an optional `status`
// (link/link_status.h) that tells why: the first failure of its requests and replies.
#pragma once

#include "link/cassette_layout.h"
#include "link/link_status.h"

#include <cstdint>

// Groups (sector byte 1) and operations (byte 2).
constexpr uint8_t GROUP_BUS = 0x0F;
constexpr uint8_t GROUP_CASSETTE = 0x14;
constexpr uint8_t GROUP_DEVICE = 0xF0;

constexpr uint8_t CASSETTE_BEGIN = 0x01;
constexpr uint8_t CASSETTE_READ = 0x03;
constexpr uint8_t CASSETTE_PROGRAM = 0x05;
constexpr uint8_t CASSETTE_PROGRAM_MAP = 0x06;
constexpr uint8_t CASSETTE_STATUS = 0x07;

constexpr uint8_t BUS_READ = 0x02;
constexpr uint8_t BUS_WRITE_BYTE = 0x03;
constexpr uint8_t BUS_READ_LONG = 0x09;
constexpr uint8_t BUS_WRITE_LONG = 0x0A;

constexpr uint8_t DEVICE_SET_BOOT_MODE = 0x07;
constexpr uint8_t DEVICE_REBOOT = 0xFF;
constexpr uint8_t DEVICE_READ_SERIAL = 0x04;
constexpr uint8_t DEVICE_BEGIN_UPDATE = 0x0A;
constexpr uint8_t DEVICE_ERASE_BLOCK = 0xE0;
constexpr uint8_t DEVICE_BLOCK_CHECKSUM = 0xE2;
constexpr uint8_t DEVICE_WRITE_DATA = 0xE4;

constexpr uint32_t READ_CHUNK = 8192;
constexpr uint32_t SINGLE_REPLY_LENGTH = 1024;
constexpr uint32_t PROGRAM_DATA_PER_SECTOR = 384;
constexpr uint32_t BUS_WRITE_DATA_PER_SECTOR = 498;
constexpr uint32_t DEVICE_DATA_PER_SECTOR = 256;

// Group 0x14: the memory cassette.
uint32_t cassette_begin(LinkStatus *status = nullptr);
uint8_t cassette_read_byte(uint32_t address, LinkStatus *status = nullptr);
uint32_t cassette_read(uint32_t address, uint8_t *buffer, uint32_t count,
                       LinkStatus *status = nullptr);
uint32_t cassette_program(uint8_t chip, uint8_t bank, uint16_t offset, const uint8_t *data,
                          uint32_t length, LinkStatus *status = nullptr);
uint32_t cassette_program_map(uint8_t chip, uint8_t bank, uint16_t offset, const uint8_t *data,
                              uint32_t length, LinkStatus *status = nullptr);
uint8_t cassette_status(uint8_t chip, LinkStatus *status = nullptr);

// Group 0x0F: the cartridge bus.
uint8_t bus_read_byte(uint32_t address, LinkStatus *status = nullptr);
uint32_t bus_read(uint32_t address, uint8_t *buffer, uint32_t count, LinkStatus *status = nullptr);
uint32_t bus_write_byte(uint32_t address, uint8_t value, LinkStatus *status = nullptr);
uint32_t bus_read_long(uint32_t address, uint8_t *buffer, uint32_t count,
                       LinkStatus *status = nullptr);
uint32_t bus_write_long(uint32_t address, const uint8_t *data, uint32_t length,
                        LinkStatus *status = nullptr);

// Group 0xF0: the device itself.
uint32_t device_set_boot_mode(uint8_t flag, LinkStatus *status = nullptr);
uint32_t device_reboot(LinkStatus *status = nullptr);
bool device_read_serial(uint8_t *buffer, uint32_t length, LinkStatus *status = nullptr);
uint32_t device_begin_update(LinkStatus *status = nullptr);
uint32_t device_erase_block(uint32_t address, LinkStatus *status = nullptr);
uint16_t device_block_checksum(uint32_t address, LinkStatus *status = nullptr);
uint32_t device_write_data(uint32_t address, const uint8_t *data, uint32_t length,
                           LinkStatus *status = nullptr);
