// The one source of known, varied bytes for tests and benchmarks: deterministic, different
// from position to position and from seed to seed, so that a copy that reads the wrong place
// or keeps stale bytes cannot match by chance. Plain C++, so the benchmarks can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> pattern_bytes(size_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    uint32_t x = seed ? seed : 1; // xorshift32 never leaves 0
    for (uint8_t &b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 24);
    }
    return bytes;
}
