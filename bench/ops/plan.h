// A replay plan: the system calls one vantle-cli run made on the device's two files (and on its
// own host files), rebuilt from vantle-devsim's trace of that run, for vantle-replay to make
// again with nothing else around them.
//
// Records, back to back, multi-byte fields little-endian:
//   'W' len:u32 bytes[len]               a request: CMD.CMD created/truncated, one write,
//                                        fdatasync, close
//   'R' offset:u32 len:u32 dest:u32      a reply: T-DRIVER.DMP opened O_DIRECT, one pread,
//                                        close; dest is a place in the 4 MB buffer, or
//                                        NO_DEST for the scratch area of small replies
//   'S' len:u32 src:u32 name_len:u16 name
//                                        a host file saved from the buffer as the client
//                                        saves one: a temporary file beside it, written,
//                                        fsynced, renamed over it, the folder fsynced
//   'N' len:u32 src:u32 name_len:u16 folder
//                                        a backup saved from the buffer into the folder (made
//                                        if missing) under a name of the current second that
//                                        nothing has yet, taken in one step
//   'L' len:u32 dest:u32 name_len:u16 name
//                                        a host file loaded into the buffer: open, pread until
//                                        len bytes or the end, close
// Host file names are relative to the replay's working directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plan {

constexpr uint8_t REQUEST = 'W';
constexpr uint8_t REPLY = 'R';
constexpr uint8_t SAVE = 'S';
constexpr uint8_t SAVE_NEW = 'N';
constexpr uint8_t LOAD = 'L';
constexpr uint32_t NO_DEST = 0xFFFFFFFF;
constexpr uint32_t BUFFER_SIZE = 4 * 1024 * 1024;

inline void put_u32(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}

inline uint32_t get_u32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What the run's host files held, so that the payload of the write requests can be rebuilt,
// and which host-file calls the run made besides its requests.
struct Inputs {
    std::vector<uint8_t> rom;  // the ROM file as Flash loads it, padded with 0xFF to 4 MB
    std::vector<uint8_t> map;  // the 512-byte map file
    std::vector<uint8_t> sram; // the save file Write SRAM loads
    // Host files read before the first request: (name, bytes asked for).
    std::vector<std::pair<std::string, uint32_t>> loads;
    // The dumps and Read SRAM: each run of bulk reads (8192-byte cassette reads, 2048-byte
    // save-memory reads) not broken by another request ends with its file being saved.
    bool save_bulk_runs = false;
    // The backup a writing run keeps of what it overwrites (`backup_bytes` > 0): saved once
    // the reads of what it backs up have ended, after the last reply to a `backup_read`
    // command of `backup_read_len` bytes that comes before the first `first_write` command.
    uint32_t backup_bytes = 0;
    uint16_t backup_read = 0;
    uint32_t backup_read_len = 0;
    uint16_t first_write = 0;
};

struct Counts {
    int requests = 0;       // CMD.CMD writes
    int sectors = 0;        // command sectors in them
    int replies = 0;        // T-DRIVER.DMP reads, the identity read included
    int rom_reads = 0;      // 14 03 with 8192 bytes
    int program_writes = 0; // CMD.CMD writes made of 14 05 sectors
    int sram_reads = 0;     // 0F 09
    int sram_writes = 0;    // CMD.CMD writes made of 0F 0A sectors
    uint64_t saved_bytes = 0;
};

// False with `error` when a trace line is not understood or a request cannot be rebuilt.
bool build(const std::vector<std::string> &trace, const Inputs &inputs, std::vector<uint8_t> *out,
           Counts *counts, std::string *error);

} // namespace plan
