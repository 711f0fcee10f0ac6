// What --state keeps between runs of the simulator, one file per memory in the directory:
//   rom.bin       cassette ROM, bus address 0xC00000 upwards (a shorter image is padded
//                 with 0xFF up to 4 MB; a longer one is refused)
//   map.bin       the two map areas, chip 0's first (512 bytes)
//   sram.bin      cassette SRAM (32 KB)
//   devflash.bin  device flash from 0x08000000 (53,248 bytes: boot loader, gap, firmware)
//   identity.txt  the application's identity text, one line
// Missing files leave the generated contents in place. Saving writes all five, each to a
// temporary name first and then renamed, so a crash never leaves half a file.
#pragma once

#include <string>
#include <vector>

namespace sim {

class Device;

struct StateSnapshot {
    std::vector<unsigned char> rom, map, sram, device_flash;
    std::string identity;
};

StateSnapshot snapshot_state(const Device &device);
bool load_state(const std::string &dir, Device &device, bool load_identity, std::string *error);
bool save_state(const std::string &dir, const StateSnapshot &state, std::string *error);

} // namespace sim
