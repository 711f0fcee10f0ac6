// Whole-file reads and writes and known contents, for tests that put files in place and look
// at what a run left behind.
#pragma once

#include "insight/sfc_header.h"
#include "tests/support/pattern.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The file's bytes; empty when it cannot be read.
inline QByteArray read_file(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline QByteArray read_file(const std::string &path) {
    return read_file(QString::fromStdString(path));
}
inline std::vector<uint8_t> read_bytes(const QString &path) {
    const QByteArray all = read_file(path);
    return std::vector<uint8_t>(all.begin(), all.end());
}
inline std::vector<uint8_t> read_bytes(const std::string &path) {
    return read_bytes(QString::fromStdString(path));
}

// True when the file now holds exactly `bytes`.
inline bool write_file(const QString &path, const char *bytes, size_t length) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes, qint64(length)) == qint64(length);
}
inline bool write_file(const QString &path, const QByteArray &bytes) {
    return write_file(path, bytes.constData(), size_t(bytes.size()));
}
inline bool write_file(const QString &path, const std::vector<uint8_t> &bytes) {
    return write_file(path, reinterpret_cast<const char *>(bytes.data()), bytes.size());
}
template <class Bytes> bool write_file(const std::string &path, const Bytes &bytes) {
    return write_file(QString::fromStdString(path), bytes);
}

// pattern_bytes() as a QByteArray.
inline QByteArray pattern(int size, uint32_t seed) {
    const std::vector<uint8_t> bytes = pattern_bytes(size_t(size), seed);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), size);
}

// pattern() with a plausible LoROM game header at 0x7FC0 ("TEST GAME", a complement pair, a
// reset vector into ROM), as Flash wants to see before it erases anything. `size` >= 32 KB.
inline QByteArray game_rom(int size, uint32_t seed) {
    QByteArray rom = pattern(size, seed);
    char *h = rom.data() + 0x7FC0;
    const char title[] = "TEST GAME            ";
    std::copy(title, title + 21, h);
    h[0x15] = 0x20; // LoROM
    h[0x16] = 0x00;
    h[0x17] = 0x0A;
    h[0x18] = 0x00;
    h[0x1C] = char(0xFF), h[0x1D] = char(0xFF), h[0x1E] = 0x00, h[0x1F] = 0x00;
    h[0x3C] = 0x00, h[0x3D] = char(0x80);
    // Any complement pair adds the same to the sum: sum with one in place, then write it.
    const uint16_t sum =
        insight::image_checksum(reinterpret_cast<const uint8_t *>(rom.constData()), size_t(size));
    h[0x1C] = char(~sum & 0xFF), h[0x1D] = char((~sum >> 8) & 0xFF);
    h[0x1E] = char(sum & 0xFF), h[0x1F] = char(sum >> 8);
    return rom;
}
