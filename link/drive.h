// Finding the device among the removable drives, its identity record, and the file
// primitives everything else stands on. Counts are byte counts; 0 always means failure.
#pragma once

#include "platform/volumes.h"

#include <cstdint>
#include <string>
#include <vector>

// Written by every scan; after a successful one they describe the device.
extern char drive_letter;
// The 16-byte identity record, plus one byte that stays NUL so that a record without a
// terminator still reads as a 16-character text.
extern char DeviceIdentity[17];

constexpr uint32_t IDENTITY_OFFSET = 0x8000;
constexpr uint32_t IDENTITY_LENGTH = 16;

bool find_device();
// The scan itself, over a given table: letters D..Z in order, the first removable drive
// whose identity record can be read wins.
bool find_device_in(const std::vector<platform::Drive> &drives);

// Path of a file in the root of the drive `drive_letter` names.
std::string device_file(const char *file_name);

// Identity text (up to the first NUL, at most 16 characters).
std::string device_identity_text();
// Byte 0 of the identity: 'S', 'G' or 'B' on the devices we know.
char device_kind();
// The decimal number at byte 12: leading blanks and a sign allowed, 0 when there are no digits.
int firmware_version();

uint32_t read_unbuffered(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset);
uint32_t read_host_file(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset);
uint32_t write_host_file(const char *path, const uint8_t *buffer, uint32_t length);

// Blocks the calling thread for at least `ms` milliseconds.
void busy_wait_ms(int ms);
