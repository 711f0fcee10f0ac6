// Command line of vantle-devsim and how it sets up the simulated device.
#pragma once

#include "sim/cassette.h"
#include "sim/device.h"
#include "sim/images.h"
#include "sim/menu.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct DevsimOptions {
    std::string mountpoint;
    bool help = false;
    bool daemon = false;
    bool exit_with_parent = false;
    std::string state_dir;
    std::string trace_path;
    std::string ready_file;
    std::string export_dir;

    int games = 3;
    uint32_t seed = 1;
    bool blank_cassette = false;
    bool menu_index_set = false;
    std::array<uint8_t, kMenuSlots> menu_index{};
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> rom_pokes;
    PortMode port_mode = PortMode::Unlocked;
    bool port_mode_set = false;
    int unlock_after = 1;
    WriteEnableMode write_enable_mode = WriteEnableMode::Locked;
    int write_enable_after = 1;
    std::array<int32_t, 2> flash_id = {-1, -1};
    int erase_polls = 1;
    bool erase_never_ready = false;
    std::vector<StuckBit> stuck_bits;
    std::vector<StaleErase> stale_erases;

    bool identity_set = false;
    std::string identity = kDefaultIdentity;
    std::string boot_identity;
    BootBuild boot_build = BootBuild::A;
    bool in_boot_loader = false;
    std::vector<StuckBit> device_stuck_bits;
    bool serial_set = false;
    std::array<uint8_t, 8> serial = kDefaultSerial;

    int64_t unplug_after = -1;
    // Unplugged as a drive pulled out while still mounted: opens go on working, every read
    // and write fails with EIO (instead of ENODEV at every open).
    bool unplug_eio = false;
    int delay_ms = 0;
    // A drive that hangs: once it has taken this many requests (0: from the start), every
    // operation on it waits until hang_ms have passed, then goes on as before.
    int64_t hang_after = -1;
    int hang_ms = 10000;
    int64_t corrupt_reply = 0;
    int64_t garble_replies_from = 0;
    // Bus address, and which read of it (from 1; 0: every one).
    std::vector<std::pair<uint32_t, int64_t>> garbled_reads;
    int unreadable_after_restart_ms = 0;
    int unreadable_after_restart_reads = 0;
    bool refuse_direct_io = false;
    bool read_only = false;
    int64_t read_only_after = -1; // requests taken before the drive turns read-only
    bool ignore_restart = false;
    // A restart unmounts the drive and mounts it again after a pause, as a real device comes
    // back as a newly attached drive: at the same place, or at restart_elsewhere.
    bool restart_remounts = false;
    std::string restart_elsewhere;
};

// `args` without the program name. False with a message on a bad option or value.
bool parse_options(const std::vector<std::string> &args, DevsimOptions *options,
                   std::string *error);

std::string usage_text(const char *program);

// Cassette contents first (generated, then --state, then --menu-index and --rom-poke), then
// identities, modes and faults, then the power-up that decides what runs.
bool build_device(const DevsimOptions &options, Device &device, std::string *error);

// Writes fw.bin, boot-a.bin and boot-b.bin into `dir` (created if missing).
bool export_firmware(const std::string &dir, std::string *error);

} // namespace sim
