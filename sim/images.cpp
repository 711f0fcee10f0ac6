/*
 * Each 1 KB page is filled by a fresh Prng with its own seed, so its bytes depend on that seed
 * alone and one page can be replaced without disturbing the rest.
 */
#include "sim/images.h"

namespace sim {
namespace {

void fill(uint8_t *out, size_t length, uint64_t seed) {
    Prng prng(seed);
    for (size_t i = 0; i < length; ++i)
        out[i] = prng.byte();
}

// The low 24 bits are zero, so adding a bank or page number never carries into the upper part and
// no two images share a seed.
constexpr uint64_t kNewSeed = 0x4657333136000000ull;
constexpr uint64_t kOldSeed = 0x4657333037000000ull;
constexpr uint64_t kBootSeedA = 0x424F4F5441000000ull;
constexpr uint64_t kBootSeedB = 0x424F4F5442000000ull;

} // namespace

uint64_t Prng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::vector<uint8_t> new_firmware_image() {
    std::vector<uint8_t> image(kFirmwareSize);
    for (size_t bank = 0; bank < kFirmwareBanks; ++bank)
        fill(&image[bank * kDevicePageSize], kDevicePageSize, kNewSeed + bank);
    return image;
}

std::vector<size_t> old_firmware_banks() {
    return {1, 7, 20, 35};
}

// Starting from the new image keeps the unlisted banks byte for byte equal. Bank 7, for instance,
// overwrites only bytes 7168 to 8191.
std::vector<uint8_t> old_firmware_image() {
    std::vector<uint8_t> image = new_firmware_image();
    for (size_t bank : old_firmware_banks())
        fill(&image[bank * kDevicePageSize], kDevicePageSize, kOldSeed + bank);
    return image;
}

std::vector<uint8_t> boot_loader_image(BootBuild build) {
    const uint64_t seed = build == BootBuild::A ? kBootSeedA : kBootSeedB;
    std::vector<uint8_t> image(kBootSize);
    for (size_t page = 0; page < kBootPages; ++page)
        fill(&image[page * kDevicePageSize], kDevicePageSize, seed + page);
    return image;
}

const char *default_boot_identity(BootBuild build) {
    return build == BootBuild::A ? "BOOT_GEN301" : "BOOT_GEN_V2_400";
}

} // namespace sim
