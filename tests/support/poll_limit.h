// Lowers the erase wait's bounds while it lives, so that a chip that never gets ready fails
// fast: the poll count alone (PollLimit), or the poll count and the time (EraseBounds).
#pragma once

#include "link/sequences.h"

#include <cstdint>

struct PollLimit {
    explicit PollLimit(uint32_t limit) : saved(flash_poll_limit) { flash_poll_limit = limit; }
    ~PollLimit() { flash_poll_limit = saved; }
    PollLimit(const PollLimit &) = delete;
    PollLimit &operator=(const PollLimit &) = delete;
    uint32_t saved;
};

struct EraseBounds {
    EraseBounds(uint32_t polls, uint32_t ms)
        : saved_polls(flash_poll_limit), saved_ms(flash_erase_time_limit_ms) {
        flash_poll_limit = polls;
        flash_erase_time_limit_ms = ms;
    }
    ~EraseBounds() {
        flash_poll_limit = saved_polls;
        flash_erase_time_limit_ms = saved_ms;
    }
    EraseBounds(const EraseBounds &) = delete;
    EraseBounds &operator=(const EraseBounds &) = delete;
    uint32_t saved_polls, saved_ms;
};
