/*
 * Fills out with firmware_image XOR the repeating serial; byte 9 uses serial[1].
 */
#include "firmware/firmware_data.h"

void unscramble_image(const uint8_t serial[DEVICE_SERIAL_SIZE], uint8_t out[FIRMWARE_IMAGE_SIZE]) {
    for (uint32_t j = 0; j < FIRMWARE_IMAGE_SIZE; ++j)
        out[j] = firmware_image[j] ^ serial[j % DEVICE_SERIAL_SIZE];
}
