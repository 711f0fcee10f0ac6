#include "ops/buffers.h"

#include <cstddef>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
#ifdef __linux__
// A huge page on x86-64: the transfer buffer starts on one, for the advice below.
constexpr size_t TRANSFER_ALIGNMENT = 2 * 1024 * 1024;
#else
constexpr size_t TRANSFER_ALIGNMENT = 4096;
#endif
} // namespace

// Page-aligned at least, so that bulk replies can be read into them directly (O_DIRECT).
alignas(TRANSFER_ALIGNMENT) uint8_t transfer_buffer[TRANSFER_BUFFER_SIZE] = {};
alignas(4096) uint8_t readback_buffer[READBACK_BUFFER_SIZE] = {};

#ifdef __linux__
namespace {
// Backed by two huge pages instead of a thousand small ones, the transfer buffer costs a run two
// page faults where it cost one for every 4 KB it first touched: once as a direct read pinned the
// page, and in a virtual machine that keeps shadow page tables once more as the hashes first read
// it. bench/RESULTS.md has what that was worth. Advice only: without transparent huge pages the
// buffer works as before.
[[maybe_unused]] const bool transfer_buffer_advised =
    ::madvise(transfer_buffer, TRANSFER_BUFFER_SIZE, MADV_HUGEPAGE) == 0;
} // namespace
#endif
