// What the link tests share: command sectors built independently of the client's encoder, and
// a drive made of plain files (tests/support/fake_drive.h) to send them to.
#pragma once

#include "tests/support/fake_drive.h"
#include "tests/support/pattern.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// CRC-16/XMODEM bit by bit: an oracle that shares nothing with the table-driven one.
inline uint16_t xmodem_bitwise(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A complete command sector as it must leave the client: `head` from byte 0, `payload` from
// byte 12, zeros elsewhere, the CRC high byte first in 510..511.
inline Bytes sector(const Bytes &head, const Bytes &payload = {}) {
    Bytes s(512, 0);
    std::copy(head.begin(), head.end(), s.begin());
    std::copy(payload.begin(), payload.end(), s.begin() + 12);
    const uint16_t crc = xmodem_bitwise(s.data(), 510);
    s[510] = uint8_t(crc >> 8);
    s[511] = uint8_t(crc);
    return s;
}

inline Bytes slice(const Bytes &b, size_t from, size_t length) {
    return Bytes(b.begin() + from, b.begin() + from + length);
}
