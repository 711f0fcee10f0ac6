// The device's own flash and the images the simulator keeps in it.
//
// Layout: four 1 KB boot-loader pages at 0x08000000, then (after a gap the boot loader does not
// use) 36 firmware banks of 1 KB from 0x08004000 to 0x0800CFFF.
//
// All images are generated, so tests and the firmware package can be rebuilt anywhere:
// - new firmware: bank i is 1024 bytes of splitmix64 output seeded with 0x4657333136000000 + i
//   (the image exactly as it ends up stored in device flash after an update);
// - old firmware: the new image with banks 1, 7, 20 and 35 replaced by output seeded with
//   0x4657333037000000 + i, so an update has real work to do but skips most banks;
// - boot loader build A / B: 4096 bytes seeded with 0x424F4F5441000000 / 0x424F4F5442000000
//   plus the page number, so the two builds differ on every page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr uint32_t kDeviceFlashBase = 0x08000000;
constexpr uint32_t kFirmwareBase = 0x08004000;
constexpr size_t kDevicePageSize = 1024;
constexpr size_t kBootPages = 4;
constexpr size_t kBootSize = kBootPages * kDevicePageSize;
constexpr size_t kFirmwareBanks = 36;
constexpr size_t kFirmwareSize = kFirmwareBanks * kDevicePageSize;
constexpr size_t kDeviceFlashSize = 0xD000;

enum class BootBuild { A, B };

// Deterministic byte source for everything the simulator generates.
class Prng {
public:
    explicit Prng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    uint8_t byte() { return static_cast<uint8_t>(next() >> 56); }
    // Uniform-enough value in [0, bound).
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }

private:
    uint64_t state_;
};

std::vector<uint8_t> new_firmware_image();
std::vector<uint8_t> old_firmware_image();
// Banks in which the old image differs from the new one.
std::vector<size_t> old_firmware_banks();
std::vector<uint8_t> boot_loader_image(BootBuild build);
// Identity a build shows while it runs, unless configured otherwise.
const char *default_boot_identity(BootBuild build);

// The identity the application shows once device flash holds exactly new_firmware_image().
constexpr const char *kUpdatedIdentity = "GEN_KVB05_FW316";

} // namespace sim
