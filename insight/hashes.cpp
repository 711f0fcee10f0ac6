#include "insight/hashes.h"

#include <QCryptographicHash>

#include <zlib.h>

namespace insight {

QByteArray Hashes::crc32_hex() const {
    return QByteArray::number(crc32, 16).rightJustified(8, '0');
}

uint32_t crc32_of(const uint8_t *data, size_t length) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GB less one at a time; a dump is 4 MB at most, but stay honest.
    for (size_t done = 0; done < length;) {
        const uInt chunk = uInt(length - done > 0x40000000 ? 0x40000000 : length - done);
        crc = ::crc32(crc, data + done, chunk);
        done += chunk;
    }
    return uint32_t(crc);
}

Hashes hash_image(const uint8_t *data, size_t length) {
    Hashes h;
    h.crc32 = crc32_of(data, length);
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(length));
    h.md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    h.sha1 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    h.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return h;
}

} // namespace insight
