// Requests go to the device as 512-byte command sectors written to CMD.CMD in one write;
// replies come back from T-DRIVER.DMP at offset 0, read past every cache.
#pragma once

#include "link/link_status.h"

#include <cstdint>
#include <functional>

constexpr uint32_t SECTOR_SIZE = 512;
constexpr uint32_t SECTOR_CRC_SPAN = 510; // bytes 0..509 are covered, 510..511 hold the CRC

// CRC-16/XMODEM over bytes 0..509 of one sector.
uint16_t sector_crc16(const uint8_t *sector);

// Stamps 'Z' and the CRC into every sector of `block` (in place), truncates the device's
// CMD.CMD and writes the whole block in one synchronous write (write_request_file: CMD.CMD
// must exist and be on the drive the scan found). Returns the bytes written, 0 on failure,
// with why in `status` (if given). `length` is a positive multiple of 512.
uint32_t send_command(uint8_t *block, uint32_t length, LinkStatus *status = nullptr);

// Reads `length` bytes of T-DRIVER.DMP at `offset`, bypassing the cache. Returns the bytes
// read; fewer than `length` is a failure, with why in `status` (NoReply for a short reply).
uint32_t read_reply(uint32_t offset, uint8_t *buffer, uint32_t length,
                    LinkStatus *status = nullptr);

// While a request or reply is under way (a hung drive can hold one for minutes): calls
// `say(ms)` with how long it has waited and returns true. The call's end waits for `say` to
// return, so nothing said about a call can follow what its caller does next. False when no
// call is under way.
bool with_device_call_waiting(const std::function<void(int64_t ms)> &say);
