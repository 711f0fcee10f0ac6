#include "insight/hashes.h"

#include <isa-l/crc.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace insight {

// Nettle rather than QCryptographicHash: Nettle's SHA-256 uses the processor's SHA
// instructions where there are any and is several times faster than Qt's, and the hashes run
// between the last read and the verdict. Nettle rather than libcrypto: as fast, and a small
// library, where loading libcrypto slowed every start (bench/RESULTS.md has the figures).

QByteArray Hashes::crc32_hex() const {
    return QByteArray::number(crc32, 16).rightJustified(8, '0');
}

uint32_t crc32_of(const uint8_t *data, size_t length) {
    // ISA-L's CRC-32 is zlib's, folded with carry-less multiplies: several times faster than
    // zlib's, and every dump sums what it saves.
    return crc32_gzip_refl(0, data, length);
}

struct ImageHasher::State {
    uint32_t crc = 0;
    sha1_ctx sha1;
    sha256_ctx sha256;
};

ImageHasher::ImageHasher() : state(new State) {
    sha1_init(&state->sha1);
    sha256_init(&state->sha256);
}

ImageHasher::~ImageHasher() = default;

void ImageHasher::add(const uint8_t *data, size_t length) {
    state->crc = crc32_gzip_refl(state->crc, data, length);
    sha1_update(&state->sha1, length, data);
    sha256_update(&state->sha256, length, data);
}

Hashes ImageHasher::finish() {
    Hashes h;
    h.crc32 = state->crc;
    uint8_t sha1[SHA1_DIGEST_SIZE];
    sha1_digest(&state->sha1, sizeof sha1, sha1);
    h.sha1 = QByteArray(reinterpret_cast<const char *>(sha1), int(sizeof sha1)).toHex();
    uint8_t sha256[SHA256_DIGEST_SIZE];
    sha256_digest(&state->sha256, sizeof sha256, sha256);
    h.sha256 = QByteArray(reinterpret_cast<const char *>(sha256), int(sizeof sha256)).toHex();
    return h;
}

Hashes hash_image(const uint8_t *data, size_t length) {
    ImageHasher hasher;
    hasher.add(data, length);
    return hasher.finish();
}

} // namespace insight
