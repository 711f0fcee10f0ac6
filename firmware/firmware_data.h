// The firmware the client carries, embedded at build time from a package file
// (firmware/package.bin unless VANTLE_FIRMWARE_PACKAGE names another), and the key that
// turns its stored form into what the device expects.
//
// Package layout, 36,952 bytes, every checksum an unsigned 16-bit little-endian value:
//   0 .. 36863        the image in its stored form, bank i = bytes i*1024 .. i*1024+1023
//   36864 .. 36935    36 bank checksums, entry i for bank i
//   36936 .. 36943    the four page checksums of boot-loader build A
//   36944 .. 36951    the four page checksums of boot-loader build B
// A checksum is the CRC-16/XMODEM that the device reports (F0 E2) for a 1 KB page of its
// flash. The device stores every byte it is sent XOR serial[address mod 8], so the stored
// form of the image is exactly what ends up in its flash, whatever its serial.
#pragma once

#include <cstdint>

constexpr uint32_t FIRMWARE_BANKS = 36;
constexpr uint32_t FIRMWARE_BANK_SIZE = 1024;
constexpr uint32_t FIRMWARE_IMAGE_SIZE = FIRMWARE_BANKS * FIRMWARE_BANK_SIZE;
constexpr uint32_t BOOT_LOADER_PAGES = 4;
constexpr uint32_t FIRMWARE_PACKAGE_SIZE =
    FIRMWARE_IMAGE_SIZE + 2 * (FIRMWARE_BANKS + 2 * BOOT_LOADER_PAGES);

// Device flash: the boot loader's pages, then the firmware banks.
constexpr uint32_t BOOT_LOADER_ADDRESS = 0x08000000;
constexpr uint32_t FIRMWARE_ADDRESS = 0x08004000;

constexpr uint32_t DEVICE_SERIAL_SIZE = 8;

extern const uint8_t firmware_image[FIRMWARE_IMAGE_SIZE];
extern const uint16_t bank_checksums[FIRMWARE_BANKS];
extern const uint16_t boot_checksums_a[BOOT_LOADER_PAGES];
extern const uint16_t boot_checksums_b[BOOT_LOADER_PAGES];

// out[j] = firmware_image[j] ^ serial[j mod 8]: what is sent to the device with that serial so
// that its flash ends up holding the stored form. The embedded image itself is never changed.
void unscramble_image(const uint8_t serial[DEVICE_SERIAL_SIZE], uint8_t out[FIRMWARE_IMAGE_SIZE]);
