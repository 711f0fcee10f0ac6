/*
 * XORs firmware_image in place with device_serial, repeated every eight bytes.
 */
#include "firmware/firmware_data.h"

uint8_t device_serial[DEVICE_SERIAL_SIZE] = {};

void scramble_image() {
    for (uint32_t j = 0; j < FIRMWARE_IMAGE_SIZE; ++j)
        firmware_image[j] ^= device_serial[j % DEVICE_SERIAL_SIZE];
}
