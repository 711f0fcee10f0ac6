#include "insight/hashes.h"

#include <isa-l/crc.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace insight {
namespace {

// Nettle rather than QCryptographicHash: Nettle's SHA-256 uses the processor's SHA
// instructions where there are any and is several times faster than Qt's, and the hashes run
// between the last read and the verdict. Nettle rather than libcrypto: as fast, and a small
// library, where loading libcrypto slowed every start (bench/RESULTS.md has the figures).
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

uint32_t crc32_of(const uint8_t *data, size_t length) {
    // ISA-L's CRC-32 is zlib's, folded with carry-less multiplies: several times faster than
    // zlib's, and every dump sums what it saves.
    return crc32_gzip_refl(0, data, length);
}

Hashes hash_image(const uint8_t *data, size_t length) {
    Hashes h;
    h.crc32 = crc32_of(data, length);
    h.sha1 =
        hex_digest<sha1_ctx, SHA1_DIGEST_SIZE>(sha1_init, sha1_update, sha1_digest, data, length);
    h.sha256 = hex_digest<sha256_ctx, SHA256_DIGEST_SIZE>(sha256_init, sha256_update, sha256_digest,
                                                          data, length);
    return h;
}

} // namespace insight
