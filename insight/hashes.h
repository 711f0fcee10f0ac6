// The hashes published databases of verified dumps list for every ROM. zlib's CRC-32 and Qt's
// digests, on every system: at the speed a drive answers, a faster library saves nothing a
// user could see.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>

namespace insight {

struct Hashes {
    uint32_t crc32 = 0;
    QByteArray md5;    // 32 lower-case hex digits
    QByteArray sha1;   // 40 lower-case hex digits
    QByteArray sha256; // 64 lower-case hex digits

    // The CRC-32 as 8 lower-case hex digits, as file names and DAT files write it.
    QByteArray crc32_hex() const;
};

Hashes hash_image(const uint8_t *data, size_t length);

// The same hashes of an image given in pieces, in order.
class HashSum {
public:
    HashSum();
    void add(const uint8_t *data, size_t length);
    // Once, after the last piece.
    Hashes result();

private:
    uint32_t crc32_;
    QCryptographicHash md5_, sha1_, sha256_;
};

// zlib's CRC-32 (the reflected IEEE one gzip uses) alone: the one CRC-32 of the program.
uint32_t crc32_of(const uint8_t *data, size_t length);

} // namespace insight
