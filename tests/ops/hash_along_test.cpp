// A dump's hashes taken piece by piece on their own thread: the same as the whole image's,
// however the image is cut. (A dump given up part-way drops its hasher: the cancel tests.)
#include "insight/hashes.h"
#include "ops/hash_along.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> image(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 13 + (i >> 11));
    return bytes;
}

void expect_same(const insight::Hashes &got, const insight::Hashes &want) {
    EXPECT_EQ(got.crc32, want.crc32);
    EXPECT_EQ(got.md5, want.md5);
    EXPECT_EQ(got.sha1, want.sha1);
    EXPECT_EQ(got.sha256, want.sha256);
}

TEST(HashAlong, PiecesInOrderGiveTheWholeImagesHashes) {
    const std::vector<uint8_t> bytes = image(70001);
    const insight::Hashes whole = insight::hash_image(bytes.data(), bytes.size());
    // Dump chunks, a short last chunk, one piece, pieces of one byte and of none.
    const struct {
        const char *name;
        std::vector<size_t> cuts;
    } cases[] = {
        {"chunks", {8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 4465}},
        {"whole", {70001}},
        {"ragged", {1, 0, 63, 4096, 1, 65840}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HashAlong hashing;
        size_t at = 0;
        for (size_t n : c.cuts) {
            hashing.add(bytes.data() + at, n);
            at += n;
        }
        ASSERT_EQ(at, bytes.size());
        expect_same(hashing.result(), whole);
    }

    HashAlong nothing;
    const insight::Hashes empty = nothing.result();
    EXPECT_EQ(empty.crc32_hex(), QByteArray("00000000"));
    EXPECT_EQ(empty.md5, QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

} // namespace
