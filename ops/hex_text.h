// How the log writes a byte and a cassette address: 0x45, 0xC12346.
#pragma once

#include <QString>

#include <cstdint>

inline QString hex_byte(uint8_t value) {
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

inline QString hex_address(uint32_t address) {
    return QStringLiteral("0x") +
           QString::number(address, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}
