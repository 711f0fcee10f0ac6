// Game headers written into test images, with checksums computed the slow way: the image the
// console sees is built out in full (each part past the largest power of two repeated until it
// fills as much again) and its bytes added up, sharing nothing with the client's own sum.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace sfc_image {

inline std::vector<uint8_t> as_mirrored(const std::vector<uint8_t> &image) {
    size_t base = 1;
    while (base * 2 <= image.size())
        base *= 2;
    if (base >= image.size())
        return image;
    std::vector<uint8_t> rest =
        as_mirrored(std::vector<uint8_t>(image.begin() + long(base), image.end()));
    std::vector<uint8_t> out(image.begin(), image.begin() + long(base));
    while (out.size() < 2 * base)
        out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

inline uint16_t slow_checksum(const std::vector<uint8_t> &image) {
    uint32_t sum = 0;
    for (uint8_t b : as_mirrored(image))
        sum += b;
    return uint16_t(sum);
}

enum class Sum { Right, Stale, Broken };

struct Header {
    uint32_t at;       // 0x7FC0 or 0xFFC0
    const char *title; // 21 bytes at most; padded with blanks
    uint8_t map_mode;
    uint8_t chip_set;
    uint8_t rom_code;
    uint8_t sram_code;
    uint8_t region;
    uint8_t version;
};

// The header fields, with a reset vector of 0x8000; the checksum pair is left as it was.
inline void put_header(uint8_t *image, const Header &h) {
    uint8_t *p = image + h.at;
    std::memset(p, ' ', 21);
    std::memcpy(p, h.title, std::strlen(h.title));
    p[0x15] = h.map_mode;
    p[0x16] = h.chip_set;
    p[0x17] = h.rom_code;
    p[0x18] = h.sram_code;
    p[0x19] = h.region;
    p[0x1A] = 0x01;
    p[0x1B] = h.version;
    p[0x3C] = 0x00;
    p[0x3D] = 0x80;
}

// The checksum pair of the header at `at`, over all of `image`: right, stale (a consistent
// pair off by 0x1234) or broken (a right checksum whose complement does not add up to 0xFFFF
// with it). Returns the image's real sum.
inline uint16_t put_checksum(std::vector<uint8_t> &image, uint32_t at, Sum sum) {
    uint8_t *p = image.data() + at;
    // Any pair that adds up to 0xFFFF adds 0x1FE to the byte sum: set one, sum, then the real.
    p[0x1C] = 0xFF, p[0x1D] = 0xFF, p[0x1E] = 0x00, p[0x1F] = 0x00;
    const uint16_t real = slow_checksum(image);
    const uint16_t value = sum == Sum::Stale ? uint16_t(real + 0x1234) : real;
    const uint16_t complement = uint16_t(~value);
    p[0x1C] = uint8_t(complement), p[0x1D] = uint8_t(complement >> 8);
    p[0x1E] = uint8_t(value), p[0x1F] = uint8_t(value >> 8);
    // Broken: one complement byte up, the other down, so the byte sum stays right.
    if (sum == Sum::Broken) {
        const int step = p[0x1C] < 0xFF && p[0x1D] > 0x00 ? 1 : -1;
        p[0x1C] = uint8_t(p[0x1C] + step);
        p[0x1D] = uint8_t(p[0x1D] - step);
    }
    return real;
}

} // namespace sfc_image
