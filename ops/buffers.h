// The two process-wide buffers the cassette operations share. Only one operation runs at a
// time, so they need no lock.
#pragma once

#include "link/cassette_layout.h"

#include <cstdint>

// Holds a whole ROM image or dump.
constexpr uint32_t TRANSFER_BUFFER_SIZE = ROM_SIZE;
constexpr uint32_t READBACK_BUFFER_SIZE = 65536;

extern uint8_t transfer_buffer[TRANSFER_BUFFER_SIZE];
extern uint8_t readback_buffer[READBACK_BUFFER_SIZE];
