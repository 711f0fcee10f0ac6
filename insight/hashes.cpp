#include "insight/hashes.h"

#include <openssl/evp.h>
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

// libcrypto rather than QCryptographicHash: Qt's own SHA-256 takes about 33 ms for a 4 MB
// dump here, libcrypto's (which uses the processor's SHA instructions where there are any)
// about 3 ms, and the hashes run between the last read and the verdict.
QByteArray hex_digest(const EVP_MD *algorithm, const uint8_t *data, size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data, length, digest, &size, algorithm, nullptr) != 1)
        return QByteArray(); // shown as an empty hash, never as a made-up one
    return QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex();
}

} // namespace

QByteArray Hashes::crc32_hex() const {
    return QByteArray::number(crc32, 16).rightJustified(8, '0');
}

Hashes hash_image(const uint8_t *data, size_t length, std::optional<uint32_t> crc32) {
    Hashes h;
    h.crc32 = crc32 ? *crc32 : zlib_crc32(data, length);
    h.sha1 = hex_digest(EVP_sha1(), data, length);
    h.sha256 = hex_digest(EVP_sha256(), data, length);
    return h;
}

} // namespace insight
