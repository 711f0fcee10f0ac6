#include "ops/buffers.h"

// Page-aligned, so that bulk replies can be read into them directly (O_DIRECT; unbuffered
// reads on Windows).
alignas(4096) uint8_t transfer_buffer[TRANSFER_BUFFER_SIZE] = {};
alignas(4096) uint8_t readback_buffer[READBACK_BUFFER_SIZE] = {};
