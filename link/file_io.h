// The operating system's file calls under the link, one source per system and chosen by the
// build: file_io_posix.cpp (Linux) and file_io_windows.cpp. Paths are the bytes the user
// gave on Linux and UTF-8 on Windows. Each defines read_unbuffered,
// read_host_file, write_host_file and write_request_file of drive.h, and the two calls below
// through which the scan names the device's volume. What went wrong goes back to each call's
// caller (link/link_status.h); drive.cpp, the same everywhere, keeps the scan.
#pragma once

#include <cstdint>
#include <string>

// What an unbuffered read of `length` reply bytes at `offset` must ask the drive for, on a
// drive of `block`-byte blocks (a power of two). A small reply is read as the 2048-byte window
// from the 1024-byte boundary at or below it; a bulk one from that boundary to its end. Either
// is widened to whole blocks, which the uncached calls of every system want.
struct UnbufferedSpan {
    uint64_t first = 0;  // where the read starts in the file
    uint32_t span = 0;   // how many bytes it reads
    uint32_t start = 0;  // where the caller's bytes begin in what it reads
    bool window = false; // a small reply: handed out only when the read reached all of it
};

inline UnbufferedSpan unbuffered_span(uint32_t offset, uint32_t length, uint32_t block) {
    constexpr uint32_t WINDOW_ALIGN = 1024;
    constexpr uint32_t WINDOW_SIZE = 2048;
    const uint32_t position = offset - offset % WINDOW_ALIGN;
    const uint32_t into = offset % WINDOW_ALIGN;
    UnbufferedSpan s;
    s.window = length < WINDOW_ALIGN;
    const uint64_t wanted = s.window ? WINDOW_SIZE : uint64_t(into) + length;
    s.first = position / block * block;
    const uint64_t end = (uint64_t(position) + wanted + block - 1) / block * block;
    s.start = static_cast<uint32_t>(position - s.first) + into;
    s.span = static_cast<uint32_t>(end - s.first);
    return s;
}

// The device's volume, as the scan found it; requests go to files on it and nowhere else.
void remember_device_volume(const std::string &root);
void forget_device_volume();
