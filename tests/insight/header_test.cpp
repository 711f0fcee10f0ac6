// The game header, the checksum and the copier header, on small images made here.
#include "insight/copier_header.h"
#include "insight/describe.h"
#include "insight/sfc_header.h"
#include "tests/support/pattern.h"
#include "tests/support/sfc_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t KB = 1024;

using sfc_image::Header;
using sfc_image::slow_checksum;
using sfc_image::Sum;

// Only the pointer is passed on, so the image must be long enough to hold a header at h.at.
void put_header(std::vector<uint8_t> &image, const Header &h) {
    sfc_image::put_header(image.data(), h);
}

struct HeaderCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores only.
    const char *name;
    // Bytes of game, without the copier header.
    size_t size;
    Header header;
    Sum sum;
    bool decoy;    // a LoROM-looking block at 0x7FC0 with a stale checksum as well
    size_t copier; // bytes of copier header in front
    bool found;    // the rest is checked only when found
    const char *mapping;
    const char *title; // UTF-8
    // What the header claims, not what the image holds: size code n stands for 1 << n KB, so 0x0B
    // gives 2048 for the 1536 KB image. For save memory 0x03 gives 8, and 0x00 means none, not 1.
    uint32_t rom_kb, sram_kb;
    const char *chip, *region, *version;
};

// In each header the bytes after the title are map mode, chip type, ROM size, save memory size,
// region and version. In "lorom_right" the 0x01 before the last byte becomes "North America", and
// the last 0x00 becomes "1.0". The rows with nothing to find leave the expected values empty, as
// they are not compared.
const HeaderCase header_cases[] = {
    {"lorom_right",
     512 * KB,
     {0x7FC0, "SUPER TEST", 0x20, 0x02, 0x09, 0x03, 0x01, 0x00},
     Sum::Right,
     false,
     0,
     true,
     "LoROM",
     "SUPER TEST",
     512,
     8,
     "",
     "North America",
     "1.0"},
    {"hirom_right",
     1024 * KB,
     {0xFFC0, "HI GAME", 0x31, 0x00, 0x0A, 0x00, 0x00, 0x01},
     Sum::Right,
     false,
     0,
     true,
     "HiROM",
     "HI GAME",
     1024,
     0,
     "",
     "Japan",
     "1.1"},
    {"lorom_stale",
     512 * KB,
     {0x7FC0, "HACKED", 0x20, 0x00, 0x09, 0x00, 0x02, 0x00},
     Sum::Stale,
     false,
     0,
     true,
     "LoROM",
     "HACKED",
     512,
     0,
     "",
     "Europe",
     "1.0"},
    {"hirom_stale",
     1024 * KB,
     {0xFFC0, "HI HACK", 0x21, 0x00, 0x0A, 0x00, 0x00, 0x00},
     Sum::Stale,
     false,
     0,
     true,
     "HiROM",
     "HI HACK",
     1024,
     0,
     "",
     "Japan",
     "1.0"},
    // The pair no longer adds up, but title and map mode still make it a header.
    {"lorom_broken_pair",
     256 * KB,
     {0x7FC0, "BROKEN PAIR", 0x20, 0x00, 0x08, 0x00, 0x00, 0x00},
     Sum::Broken,
     false,
     0,
     true,
     "LoROM",
     "BROKEN PAIR",
     256,
     0,
     "",
     "Japan",
     "1.0"},
    {"mirrored_1_5mb",
     1536 * KB,
     {0x7FC0, "ONE AND A HALF", 0x20, 0x00, 0x0B, 0x00, 0x00, 0x00},
     Sum::Right,
     false,
     0,
     true,
     "LoROM",
     "ONE AND A HALF",
     2048,
     0,
     "",
     "Japan",
     "1.0"},
    {"mirrored_3mb",
     3072 * KB,
     {0xFFC0, "THREE MEGS", 0x31, 0x02, 0x0C, 0x05, 0x01, 0x02},
     Sum::Right,
     false,
     0,
     true,
     "HiROM",
     "THREE MEGS",
     4096,
     32,
     "",
     "North America",
     "1.2"},
    {"katakana",
     512 * KB,
     {0x7FC0, "\xBD\xB0\xCA\xDF\xB0 \xCF\xD8\xB5", 0x20, 0x00, 0x09, 0x00, 0x00, 0x00},
     Sum::Right,
     false,
     0,
     true,
     "LoROM",
     "ｽｰﾊﾟｰ ﾏﾘｵ",
     512,
     0,
     "",
     "Japan",
     "1.0"},
    {"sa1_chip",
     1024 * KB,
     {0x7FC0, "CO PROCESSOR", 0x23, 0x35, 0x0A, 0x03, 0x00, 0x00},
     Sum::Right,
     false,
     0,
     true,
     "LoROM",
     "CO PROCESSOR",
     1024,
     8,
     "SA-1",
     "Japan",
     "1.0"},
    // A HiROM game whose 0x7FC0 looks as good but for its checksum: the one that adds up wins.
    {"hirom_with_decoy",
     1024 * KB,
     {0xFFC0, "THE REAL ONE", 0x21, 0x00, 0x0A, 0x00, 0x00, 0x00},
     Sum::Right,
     true,
     0,
     true,
     "HiROM",
     "THE REAL ONE",
     1024,
     0,
     "",
     "Japan",
     "1.0"},
    {"copier_header",
     512 * KB,
     {0x7FC0, "BEHIND A COPIER", 0x20, 0x00, 0x09, 0x00, 0x00, 0x00},
     Sum::Right,
     false,
     512,
     true,
     "LoROM",
     "BEHIND A COPIER",
     512,
     0,
     "",
     "Japan",
     "1.0"},
    {"no_header",
     512 * KB,
     {0, "", 0, 0, 0, 0, 0, 0},
     Sum::Right,
     false,
     0,
     false,
     "",
     "",
     0,
     0,
     "",
     "",
     ""},
    {"too_short",
     16 * KB,
     {0, "", 0, 0, 0, 0, 0, 0},
     Sum::Right,
     false,
     0,
     false,
     "",
     "",
     0,
     0,
     "",
     "",
     ""},
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTable, FoundAndDecoded) {
    const HeaderCase &c = GetParam();
    // "no_header" and "too_short" search this filling as it is, so the pattern itself must not
    // look like a header.
    std::vector<uint8_t> image = pattern_bytes(c.size, uint32_t(c.size / KB));
    // The decoy has to go in before the real header gets its checksum. That sum covers the whole
    // image, decoy included, and writing the decoy later would make it wrong.
    if (c.decoy) {
        put_header(image, {0x7FC0, "DECOY", 0x21, 0, 0x0A, 0, 0, 0});
        // The map mode sits 0x15 bytes into the header. 0x20 is the value the plain LoROM rows
        // have, so the decoy suits its place and only its checksum speaks against it.
        image[0x7FC0 + 0x15] = 0x20;
        sfc_image::put_checksum(image, 0x7FC0, Sum::Stale);
    }
    // Header first, then checksum, because the header's own bytes are part of the sum.
    if (c.found) {
        put_header(image, c.header);
        sfc_image::put_checksum(image, c.header.at, c.sum);
    }
    std::vector<uint8_t> file(c.copier, 0x00);
    file.insert(file.end(), image.begin(), image.end());

    // Worked out from the length alone: 512 KB + 512 gives 512, and a plain 512 KB gives 0.
    const uint32_t skip = insight::copier_header_size(file.size());
    ASSERT_EQ(skip, c.copier);
    // Start and length move together, so offsets count from the first byte of the game.
    // "copier_header" therefore still expects 0x7FC0 and not 0x81C0.
    const auto header = insight::find_header(file.data() + skip, file.size() - skip);
    // Must stop the test on a mismatch, as the lines below read through the optional.
    ASSERT_EQ(header.has_value(), c.found);
    if (!c.found)
        return;
    EXPECT_EQ(header->offset, c.header.at);
    EXPECT_EQ(header->mapping_name(), QLatin1String(c.mapping));
    EXPECT_EQ(header->title, QString::fromUtf8(c.title));
    EXPECT_EQ(header->rom_kb(), c.rom_kb);
    EXPECT_EQ(header->sram_kb(), c.sram_kb);
    EXPECT_EQ(header->enhancement_chip(), QLatin1String(c.chip));
    EXPECT_EQ(header->region_name(), QLatin1String(c.region));
    EXPECT_EQ(header->version_text(), QLatin1String(c.version));
    // A second, separate calculation to hold the header's own against. It runs over the image and
    // not the file, since copier bytes do not belong to the sum.
    const uint16_t real = slow_checksum(image);
    EXPECT_EQ(header->computed, real);
    // A broken pair still counts as ok: its checksum field is right and only the pair does not add
    // up. The answer depends on the stored sum against the computed one.
    EXPECT_EQ(header->checksum_ok(), c.sum != Sum::Stale);
    // The stale value is the real one plus 0x1234 in 16 bits. The cast keeps the wrap: a real sum
    // of 0xF000 would be stored as 0x0234.
    EXPECT_EQ(header->checksum, c.sum == Sum::Stale ? uint16_t(real + 0x1234) : real);
}

INSTANTIATE_TEST_SUITE_P(Insight, HeaderTable, ::testing::ValuesIn(header_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Sums small enough to check by hand.
TEST(ImageChecksum, MirrorsThePartPastThePowerOfTwo) {
    // The largest power of two in 3 is 2, so the one byte left over is counted twice to fill the
    // other 2, giving 9.
    const uint8_t three[] = {1, 2, 3};
    EXPECT_EQ(insight::image_checksum(three, 3), 1 + 2 + 3 + 3);
    std::vector<uint8_t> image(96 * KB, 0); // 64 KB + 32 KB, the 32 KB counted twice
    image[10] = 5;
    // The first index past 64 KB is already in the repeated part, so this 7 counts twice and the 5
    // above once: 19 in all.
    image[64 * KB + 1] = 7;
    EXPECT_EQ(insight::image_checksum(image.data(), image.size()), 5 + 2 * 7);
    image.assign(40 * KB, 1); // 32 KB + 8 KB x 4: 64 KB of ones wraps to 0
    EXPECT_EQ(insight::image_checksum(image.data(), image.size()), 0);
    // With no bytes the sum is 0, and the null pointer must not be read.
    EXPECT_EQ(insight::image_checksum(nullptr, 0), 0);
}

TEST(Title, DecodesJisX0201AndDropsThePadding) {
    // 0xB1 and 0xDF are half-width katakana and move up by 0xFEC0, to U+FF71 and U+FF9F. 0x80 has
    // no character and becomes U+FFFD. The zero between the last two spaces must count as padding
    // as well, or trimming would stop at it.
    const uint8_t bytes[] = {'A', 0xB1, 0xDF, '~', 0x80, ' ', 0x00, ' '};
    EXPECT_EQ(insight::decode_title(bytes, sizeof bytes),
              QString::fromUtf8("A\xEF\xBD\xB1\xEF\xBE\x9F~\xEF\xBF\xBD")); // Aｱﾟ~ then U+FFFD
}

TEST(CopierHeader, OnlyFilesOf512MoreThanWholeBanksOfGameCarryOne) {
    struct Case {
        uint64_t length;
        bool header;
    };
    const Case cases[] = {
        {512, false}, // a header alone: nothing behind it to skip to
        {1024 * 1024 + 512, true},
        {4 * 1024 * 1024 + 512, true},
        {0, false},
        {32 * 1024, false},
        {1024 * 1024, false},
        {1024 * 1024 + 1024, false}, // two copier headers' worth is not one
        {511, false},
    };
    // The yes-or-no answer and the size to skip are asked separately and must agree for every
    // length.
    for (const Case &c : cases) {
        EXPECT_EQ(insight::has_copier_header(c.length), c.header) << c.length;
        EXPECT_EQ(insight::copier_header_size(c.length), c.header ? 512u : 0u) << c.length;
    }
}

} // namespace

// A file's name goes into its line as it is, whatever it holds: "%2" is no place holder there.
TEST(DescribeFile, ANameWithAPlaceHolderShowsAsItIs) {
    // Guards against filling in the text with one arg() after another. With "%1: %2 bytes", the
    // name would bring in its own "%1", and the next arg() would put the size into the name
    // instead of after it.
    const QString path = QStringLiteral("odd %2 %1 name.bin");
    for (const int size : {512, 100}) {
        // New for each size, so that front() is the line of this file and not of the one before.
        insight::Description out;
        insight::describe_file(path, QByteArray(size, 'x'), nullptr, out);
        // front() on an empty list is undefined, so the test has to stop here if there are no
        // lines.
        ASSERT_FALSE(out.lines.empty());
        EXPECT_TRUE(out.lines.front().text.startsWith(path + QStringLiteral(": ")))
            << out.lines.front().text.toStdString();
        EXPECT_TRUE(out.lines.front().text.contains(QStringLiteral("%1 bytes").arg(size)))
            << out.lines.front().text.toStdString();
    }
}
