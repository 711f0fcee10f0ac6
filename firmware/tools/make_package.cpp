// make_package: builds a firmware package (the layout is in firmware/firmware_data.h) from a
// 36 KB firmware image as the device should hold it and the images of the two supported
// boot-loader builds, with every checksum computed the way the device computes it.
//
//   make_package FIRMWARE.bin BOOT_A.bin BOOT_B.bin OUT.bin
#include "firmware/firmware_data.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 4 pages of 1,024 bytes: 4,096 bytes per boot-loader image.
constexpr size_t BOOT_LOADER_SIZE = BOOT_LOADER_PAGES * FIRMWARE_BANK_SIZE;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit first.
uint16_t page_checksum(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        // The shift binds before the XOR, so each byte enters the high half of crc.
        crc = static_cast<uint16_t>(crc ^ data[i] << 8);
        // The cast drops the bit shifted out. A lone byte 0x01 starts as 0x0100, reaches 0x8000
        // after seven shifts, and the eighth gives 0x1021.
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

// On false the reason is already printed, and *out may hold the wrong-sized contents.
bool load(const char *path, size_t expected, std::vector<uint8_t> *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_package: %s: cannot open\n", path);
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), {});
    // The size must match exactly: append_checksums indexes whole pages without a bounds check,
    // and the package offsets are fixed.
    if (out->size() != expected) {
        std::fprintf(stderr, "make_package: %s: %zu bytes, expected %zu\n", path, out->size(),
                     expected);
        return false;
    }
    return true;
}

// `image` must hold at least `pages` full pages. Each checksum goes low byte first: 0x1021 is
// appended as 21 10.
void append_checksums(std::vector<uint8_t> &package, const std::vector<uint8_t> &image,
                      size_t pages) {
    for (size_t page = 0; page < pages; ++page) {
        const uint16_t crc = page_checksum(&image[page * FIRMWARE_BANK_SIZE], FIRMWARE_BANK_SIZE);
        package.push_back(static_cast<uint8_t>(crc & 0xFF));
        package.push_back(static_cast<uint8_t>(crc >> 8));
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: make_package FIRMWARE.bin BOOT_A.bin BOOT_B.bin OUT.bin\n"
                     "  FIRMWARE.bin  %u bytes, the banks as the device should hold them\n"
                     "  BOOT_A.bin    %zu bytes, boot-loader build A from 0x08000000\n"
                     "  BOOT_B.bin    %zu bytes, boot-loader build B\n",
                     FIRMWARE_IMAGE_SIZE, BOOT_LOADER_SIZE, BOOT_LOADER_SIZE);
        return 2;
    }
    std::vector<uint8_t> image, boot_a, boot_b;
    // Stops at the first input that fails, before the output is opened, so an existing package
    // survives a bad input.
    if (!load(argv[1], FIRMWARE_IMAGE_SIZE, &image) || !load(argv[2], BOOT_LOADER_SIZE, &boot_a) ||
        !load(argv[3], BOOT_LOADER_SIZE, &boot_b))
        return 1;

    // The append order is the package layout: 36,864 + 72 + 8 + 8 = 36,952 bytes.
    std::vector<uint8_t> package = image;
    append_checksums(package, image, FIRMWARE_BANKS);
    append_checksums(package, boot_a, BOOT_LOADER_PAGES);
    append_checksums(package, boot_b, BOOT_LOADER_PAGES);

    std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(package.data()),
              static_cast<std::streamsize>(package.size()));
    // Closing flushes what is still buffered, so the one test below catches a failed open, write
    // or flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_package: %s: cannot write\n", argv[4]);
        return 1;
    }
    return 0;
}
