#include "insight/hashes.h"

#include <QCryptographicHash>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace insight {
namespace {

uint32_t zlib_crc32(const uint8_t *data, size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt per call.
    while (length > 0) {
        const size_t piece = std::min<size_t>(length, std::numeric_limits<uInt>::max());
        crc = crc32(crc, data, uInt(piece));
        data += piece;
        length -= piece;
    }
    return uint32_t(crc);
}

QByteArray hex_digest(QCryptographicHash::Algorithm algorithm, const uint8_t *data, size_t length) {
    QCryptographicHash hash(algorithm);
    // addData takes an int length.
    constexpr size_t PIECE = size_t(1) << 30;
    for (size_t done = 0; done < length; done += PIECE)
        hash.addData(reinterpret_cast<const char *>(data + done),
                     int(std::min(PIECE, length - done)));
    return hash.result().toHex();
}

} // namespace

QByteArray Hashes::crc32_hex() const {
    return QByteArray::number(crc32, 16).rightJustified(8, '0');
}

Hashes hash_image(const uint8_t *data, size_t length, std::optional<uint32_t> crc32) {
    Hashes h;
    h.crc32 = crc32 ? *crc32 : zlib_crc32(data, length);
    h.sha1 = hex_digest(QCryptographicHash::Sha1, data, length);
    h.sha256 = hex_digest(QCryptographicHash::Sha256, data, length);
    return h;
}

} // namespace insight
