// The simulated cartridge reader/writer: the two files of its drive, its command set, its own
// flash with boot loader and firmware, and the faults a test can inject. The FUSE front end
// and the unit tests drive the same object.
//
// Requests: every write to CMD.CMD lands at its offset in the buffer of the current file
// generation (creating or truncating the file starts a new one). As soon as a 512-byte sector
// at a 512-aligned offset is complete, and all before it have been taken, it is checked and,
// if good, executed; a bad sector is counted, traced and skipped.
//
// Replies: T-DRIVER.DMP offset 0 holds the reply of the last request that has one (bulk data
// for reads, the value in byte 0 for single values, zero beyond), offset 0x8000 the 16-byte
// identity record; every other byte reads as zero. A request without a reply leaves the last
// reply in place.
#pragma once

#include "sim/cassette.h"
#include "sim/images.h"
#include "sim/trace.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

constexpr uint64_t kIdentityOffset = 0x8000;
constexpr size_t kIdentitySize = 16;
// Clients read a 2048-byte window at the identity; the file is at least that long.
constexpr uint64_t kDumpFileSize = 0x8800;
// Replies never reach into the identity record.
constexpr size_t kMaxReply = 0x8000;
// A request file larger than this is cut; the biggest real request is 87,552 bytes.
constexpr size_t kMaxRequestFile = 1024 * 1024;

constexpr std::array<uint8_t, 8> kDefaultSerial = {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x28, 0xB6, 0x7F};
constexpr const char *kDefaultIdentity = "SFC_KVB05_FW307";

class Device {
public:
    using Clock = std::chrono::steady_clock;

    // A fresh device with the given ROM contents still to be loaded: an empty (0xFF) cassette,
    // the old firmware in device flash, boot loader build A, the application running.
    Device();

    Cassette &cassette() { return cassette_; }
    const Cassette &cassette() const { return cassette_; }

    // ---- the drive's files
    // CMD.CMD created or truncated.
    void begin_request();
    // One write call on CMD.CMD. Returns the number of sectors it completed.
    size_t write_request(uint64_t offset, const uint8_t *data, size_t length);
    // Whether the device vanished during the last write_request with part of that write not
    // yet taken: a drive pulled mid-write fails that write, it does not report it done.
    bool last_write_cut_short() const { return last_write_cut_short_; }
    uint64_t request_file_size() const { return request_.size(); }
    size_t read_request_file(uint64_t offset, uint8_t *out, size_t length) const;
    // One read of T-DRIVER.DMP: always fills `length` bytes.
    void read_dump(uint64_t offset, uint8_t *out, size_t length);

    // ---- identity, device flash, boot loader
    std::string identity() const { return running_identity_; }
    std::array<uint8_t, kIdentitySize> identity_record() const;
    // The identity the application shows (unless device flash holds the new firmware).
    void set_identity(const std::string &text) { application_identity_ = text; }
    const std::string &application_identity() const { return application_identity_; }
    // Empty: the build's own identity.
    void set_boot_identity(const std::string &text) { boot_identity_ = text; }
    // Puts that build's pages into device flash.
    void set_boot_build(BootBuild build);
    void set_serial(const std::array<uint8_t, 8> &serial) { serial_ = serial; }
    const std::array<uint8_t, 8> &serial() const { return serial_; }
    // Device flash from 0x08000000, kDeviceFlashSize bytes.
    std::vector<uint8_t> &device_flash() { return device_flash_; }
    const std::vector<uint8_t> &device_flash() const { return device_flash_; }
    bool boot_loader_running() const { return boot_loader_running_; }
    uint8_t boot_flag() const { return boot_flag_; }
    // What F0 07 would leave behind: 1 starts the boot loader at the next power-up or restart.
    void set_boot_flag(uint8_t flag) { boot_flag_ = flag != 0 ? 1 : 0; }
    // Chooses what runs as a restart does, without the restart's fault window. Call after
    // changing flash or identities behind the device's back.
    void power_up();

    // ---- faults
    // The device disappears once it has taken this many sectors (0: at once; <0: never).
    void set_unplug_after(int64_t sectors);
    bool unplugged() const { return unplugged_; }
    // A device-flash bit (address 0x08000000..) that keeps its value through erase and write.
    void add_device_stuck_bit(const StuckBit &stuck);
    // 0: none; N > 0: the Nth reply (counting from 1) has every byte inverted; -1: every reply.
    void set_corrupt_reply(int64_t nth) { corrupt_reply_ = nth; }
    // 0: none; N > 0: from the Nth reply on, each reply's bytes are XORed with a value of its
    // own, so no two of a few replies in a row are garbled alike.
    void set_garble_replies_from(int64_t nth) { garble_from_ = nth; }
    // A fault aimed at one place however many requests come before it: the `nth` read (from 1;
    // 0: every one) whose bytes cover bus `address` has its reply XORed with a value of its own
    // (a different one at each hit, so no two garbled replies agree). Repeatable.
    void add_garbled_read(uint32_t address, int64_t nth);
    // After a restart: every file operation fails for `ms`; the next `reads` dump reads fail.
    void set_unreadable_after_restart(int ms, int reads);
    // A device whose restart request is lost: whatever runs keeps running.
    void set_ignore_restart(bool ignore) { ignore_restart_ = ignore; }
    // Called after every restart (a drive that goes away and comes back is the caller's).
    void set_restart_hook(std::function<void()> hook) { restart_hook_ = std::move(hook); }
    void set_clock(std::function<Clock::time_point()> now) { now_ = std::move(now); }
    // False while unplugged or restarting: the drive's files cannot be used at all.
    bool reachable() const;
    // True when this dump read is one of those that fail after a restart (consumes it).
    bool take_failed_read();

    // ---- observation
    void set_trace(TraceSink sink) { trace_ = std::move(sink); }
    uint64_t sectors_taken() const { return sectors_taken_; }
    uint64_t sectors_executed() const { return sectors_executed_; }
    uint64_t bad_sectors() const { return bad_sectors_; }
    // Bumped by every change of what --state keeps (cassette, device flash, identity).
    uint64_t changes() const { return cassette_.changes() + device_changes_; }

private:
    void take_sector(const uint8_t *sector);
    void execute(const uint8_t *sector);
    void set_reply(std::vector<uint8_t> reply);
    void set_reply_byte(uint8_t value) { set_reply(std::vector<uint8_t>(1, value)); }
    std::vector<uint8_t> bus_read(uint32_t address, size_t length) const;
    // The reply to a read of `data.size()` bytes from bus `address`, after any aimed garbling.
    void set_read_reply(uint32_t address, std::vector<uint8_t> data);
    void restart();
    bool device_flash_writable(uint32_t address) const;
    void hold_stuck_bits(uint32_t first, uint32_t end);
    void emit(const std::string &line);

    Cassette cassette_;
    std::vector<uint8_t> device_flash_;
    std::vector<StuckBit> device_stuck_bits_;
    std::array<uint8_t, 8> serial_ = kDefaultSerial;
    std::string application_identity_ = kDefaultIdentity;
    std::string boot_identity_;
    BootBuild boot_build_ = BootBuild::A;
    std::string running_identity_;
    uint8_t boot_flag_ = 0;
    bool boot_loader_running_ = false;
    uint64_t device_changes_ = 0;

    // Current CMD.CMD generation.
    std::vector<uint8_t> request_;
    std::vector<bool> written_;
    size_t next_sector_ = 0;

    std::vector<uint8_t> reply_;
    uint64_t replies_ = 0;

    int64_t unplug_after_ = -1;
    bool unplugged_ = false;
    bool last_write_cut_short_ = false;
    int64_t corrupt_reply_ = 0;
    int64_t garble_from_ = 0;
    struct GarbledRead {
        uint32_t address;
        int64_t nth;
        int64_t hits = 0;
    };
    std::vector<GarbledRead> garbled_reads_;
    int unreadable_ms_ = 0;
    int unreadable_reads_ = 0;
    bool ignore_restart_ = false;
    std::function<void()> restart_hook_;
    Clock::time_point unreachable_until_{};
    int failed_reads_left_ = 0;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };

    TraceSink trace_;
    std::vector<std::string> *pending_lines_ = nullptr;
    uint64_t sectors_taken_ = 0;
    uint64_t sectors_executed_ = 0;
    uint64_t bad_sectors_ = 0;
};

} // namespace sim
