// Lowers the flash poll limit while it lives, so that a chip that never gets ready fails fast.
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
