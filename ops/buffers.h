// The two process-wide buffers the cassette operations share. Only one operation runs at a
// time, so they need no lock.
#pragma once

#include <cstdint>

constexpr uint32_t TRANSFER_BUFFER_SIZE = 4194304;
constexpr uint32_t READBACK_BUFFER_SIZE = 65536;

extern uint8_t transfer_buffer[TRANSFER_BUFFER_SIZE];
extern uint8_t readback_buffer[READBACK_BUFFER_SIZE];
