#include "ops/buffers.h"

uint8_t transfer_buffer[TRANSFER_BUFFER_SIZE] = {};
uint8_t readback_buffer[READBACK_BUFFER_SIZE] = {};
