#include "insight/hashes.h"

#include <nettle/sha1.h>
#include <nettle/sha2.h>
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

// Nettle rather than QCryptographicHash: Qt's own SHA-256 takes about 33 ms for a 4 MB dump
// here, Nettle's (which uses the processor's SHA instructions where there are any) about
// 3 ms, and the hashes run between the last read and the verdict. Nettle rather than
// libcrypto: as fast, and a small library, where loading libcrypto added 2 ms to every start.
template <class Context, size_t DigestSize>
QByteArray hex_digest(void (*init)(Context *), void (*update)(Context *, size_t, const uint8_t *),
                      void (*digest)(Context *, size_t, uint8_t *), const uint8_t *data,
                      size_t length) {
    Context context;
    init(&context);
    update(&context, length, data);
    uint8_t out[DigestSize];
    digest(&context, DigestSize, out);
    return QByteArray(reinterpret_cast<const char *>(out), int(DigestSize)).toHex();
}

} // namespace

QByteArray Hashes::crc32_hex() const {
    return QByteArray::number(crc32, 16).rightJustified(8, '0');
}

Hashes hash_image(const uint8_t *data, size_t length, std::optional<uint32_t> crc32) {
    Hashes h;
    h.crc32 = crc32 ? *crc32 : zlib_crc32(data, length);
    h.sha1 =
        hex_digest<sha1_ctx, SHA1_DIGEST_SIZE>(sha1_init, sha1_update, sha1_digest, data, length);
    h.sha256 = hex_digest<sha256_ctx, SHA256_DIGEST_SIZE>(sha256_init, sha256_update, sha256_digest,
                                                          data, length);
    return h;
}

} // namespace insight
