#include "insight/hashes.h"

#include <QCryptographicHash>

#include <zlib.h>

namespace insight {

QByteArray Hashes::crc32_hex() const {
    return QByteArray::number(crc32, 16).rightJustified(8, '0');
}

namespace {

// zlib takes at most 4 GB less one at a time; a dump is 4 MB at most, but stay honest.
uint32_t crc32_add(uint32_t crc, const uint8_t *data, size_t length) {
    uLong sum = crc;
    for (size_t done = 0; done < length;) {
        const uInt chunk = uInt(length - done > 0x40000000 ? 0x40000000 : length - done);
        sum = ::crc32(sum, data + done, chunk);
        done += chunk;
    }
    return uint32_t(sum);
}

} // namespace

uint32_t crc32_of(const uint8_t *data, size_t length) {
    return crc32_add(uint32_t(::crc32(0L, Z_NULL, 0)), data, length);
}

HashSum::HashSum()
    : crc32_(uint32_t(::crc32(0L, Z_NULL, 0))), md5_(QCryptographicHash::Md5),
      sha1_(QCryptographicHash::Sha1), sha256_(QCryptographicHash::Sha256) {}

void HashSum::add(const uint8_t *data, size_t length) {
    crc32_ = crc32_add(crc32_, data, length);
    // One call both Qt 5 and Qt 6 take without a deprecation warning: Qt 6 deprecates the
    // pointer-and-length overload, and Qt 5 has no QByteArrayView.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(length));
    md5_.addData(bytes);
    sha1_.addData(bytes);
    sha256_.addData(bytes);
}

Hashes HashSum::result() {
    Hashes h;
    h.crc32 = crc32_;
    h.md5 = md5_.result().toHex();
    h.sha1 = sha1_.result().toHex();
    h.sha256 = sha256_.result().toHex();
    return h;
}

Hashes hash_image(const uint8_t *data, size_t length) {
    HashSum sum;
    sum.add(data, length);
    return sum.result();
}

} // namespace insight
