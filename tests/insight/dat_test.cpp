// DAT files: loading Logiqx XML, looking images up, and refusing files that are not DATs.
#include "insight/dat.h"
#include "insight/hashes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Byte i is i * seed plus the number of its 512-byte block, cut to 8 bits. Without the block term
// the data would repeat every 256 bytes: with seed 3, byte 0 is 0 and byte 512 would be 0 too, but
// here it is 1536 + 1, so 1.
std::vector<uint8_t> image(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * seed + (i >> 9));
    return bytes;
}

insight::Hashes hashes_of(const std::vector<uint8_t> &bytes) {
    return insight::hash_image(bytes.data(), bytes.size());
}

// The name is fixed because load() puts it in front of its errors, and the malformed cases look
// for "test.dat: line N".
bool load_text(insight::DatFiles &dat, const QByteArray &xml, QString *error) {
    return dat.load(xml, QStringLiteral("test.dat"), error);
}

// The look-up tests hash their images with the same code that match() is given, so a wrong digest
// would agree with itself there. Only fixed values can show that the digests are right.
TEST(Hashes, KnownValues) {
    // The CRC-32's published check value, and its empty and one-byte ends.
    const struct {
        const char *text;
        uint32_t crc;
    } crcs[] = {{"123456789", 0xCBF43926}, {"", 0x00000000}, {"a", 0xE8B7BE43}};
    for (const auto &c : crcs)
        EXPECT_EQ(insight::crc32_of(reinterpret_cast<const uint8_t *>(c.text), std::strlen(c.text)),
                  c.crc)
            << c.text;

    const uint8_t abc[] = {'a', 'b', 'c'};
    const insight::Hashes h = insight::hash_image(abc, 3);
    EXPECT_EQ(h.crc32_hex(), QByteArray("352441c2"));
    EXPECT_EQ(h.md5, QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(h.sha1, QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(h.sha256,
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Dat, LooksUpBySha1ElseByCrcAndSize) {
    // Stranger has Alpha's size but other contents, so its miss further down shows that a size
    // alone finds nothing.
    const auto alpha = image(4096, 3), beta = image(8192, 5), gamma = image(2048, 7),
               delta = image(1024, 11), stranger = image(4096, 13);
    const insight::Hashes a = hashes_of(alpha), b = hashes_of(beta), g = hashes_of(gamma),
                          d = hashes_of(delta);
    // Alpha by SHA-1 (its CRC is written wrong on purpose, upper case as some tools write
    // it); Beta with no SHA-1 but an MD5; Gamma with a SHA-256 as well, in a second file;
    // Delta's CRC and size but another ROM's SHA-1.
    const QByteArray first =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE datafile SYSTEM \"http://www.logiqx.com/Dats/datafile.dtd\">\n"
        "<datafile><header><name>Test</name></header>\n"
        "<game name=\"Alpha (Japan)\"><description>Alpha</description>"
        "<rom name=\"a.sfc\" size=\"4096\" crc=\"DEADBEEF\" sha1=\"" +
        a.sha1.toUpper() +
        "\"/></game>\n"
        "<game name=\"Beta &amp; Co\"><rom name=\"b.sfc\" size=\"8192\" crc=\"" +
        b.crc32_hex() + "\" md5=\"" + b.md5.toUpper() + "\"/></game>\n" +
        "<game name=\"Delta\"><rom name=\"d.sfc\" size=\"1024\" crc=\"" + d.crc32_hex() +
        "\" sha1=\"" + hashes_of(image(512, 17)).sha1 +
        "\"/></game>\n"
        "<game name=\"Nodump\"><rom name=\"n.sfc\" size=\"1024\" "
        "status=\"nodump\"/></game>\n"
        "</datafile>\n";
    // Loaded into the same object as the first text: a second load must add to the games already
    // there, not replace them.
    const QByteArray second =
        "<datafile><game name=\"Gamma\"><rom name=\"g.sfc\" size=\"2048\" crc=\"" + g.crc32_hex() +
        "\" sha1=\"" + g.sha1 + "\" sha256=\"" + g.sha256 + "\"/></game></datafile>";
    insight::DatFiles dat;
    QString error;
    ASSERT_TRUE(load_text(dat, first, &error)) << error.toStdString();
    ASSERT_TRUE(load_text(dat, second, &error)) << error.toStdString();
    // Alpha, Beta and Delta from the first text and Gamma from the second. The nodump entry has no
    // hash to look up; it is not counted, and it does not make the load fail either.
    EXPECT_EQ(dat.rom_count(), 4u);

    // The CRC in this entry does not fit, so the hit can only come from the SHA-1, which also has
    // to match across upper and lower case.
    EXPECT_EQ(dat.match(a, alpha.size()), QStringLiteral("Alpha (Japan)"));
    EXPECT_EQ(dat.match(b, beta.size()), QStringLiteral("Beta & Co"));
    EXPECT_EQ(dat.match(g, gamma.size()), QStringLiteral("Gamma"));
    EXPECT_TRUE(dat.match(b, beta.size() - 1).isNull()) << "CRC-32 without its size";
    // CRC and size agree with Delta's entry, but its SHA-1 belongs to a 512-byte image. A stronger
    // hash that disagrees must rule the entry out, with no falling back to the CRC.
    EXPECT_TRUE(dat.match(d, delta.size()).isNull()) << "the DAT's SHA-1 says another ROM";
    EXPECT_TRUE(dat.match(hashes_of(stranger), stranger.size()).isNull());
    // SHA-1, CRC and size still fit Gamma; one digit of the SHA-256 is the only difference. The
    // swap between '0' and '1' makes sure that the digit really changes and stays valid hex.
    insight::Hashes forged = g;
    forged.sha256[0] = forged.sha256[0] == '0' ? '1' : '0';
    EXPECT_TRUE(dat.match(forged, gamma.size()).isNull()) << "SHA-256 differs";
    // The same for an entry without SHA-1: CRC and size lead to Beta, and the MD5 then has to
    // agree.
    insight::Hashes other_md5 = b;
    other_md5.md5[0] = other_md5.md5[0] == '0' ? '1' : '0';
    EXPECT_TRUE(dat.match(other_md5, beta.size()).isNull()) << "MD5 differs";
}

TEST(Dat, MalformedFilesAreRefusedWhole) {
    struct Case {
        const char *name;
        QByteArray xml;
        // A piece that the error must contain, not the whole message.
        const char *says;
    };
    const Case cases[] = {
        {"unclosed", "<datafile>\n<game name=\"A\">\n<rom size=\"1\" crc=\"00000000\"/>\n",
         "test.dat: line 4"},
        {"not_xml", "this is not a DAT", "test.dat: line 1"},
        {"empty", "", "test.dat: line 1"},
        {"wrong_root", "<softwarelist><software/></softwarelist>", "<softwarelist>"},
        {"bad_crc", "<datafile><game name=\"A\"><rom size=\"1\" crc=\"xyz\"/></game></datafile>",
         "crc \"xyz\""},
        {"bad_md5",
         "<datafile><game name=\"A\"><rom size=\"1\" crc=\"00000000\" md5=\"00\"/></game>"
         "</datafile>",
         "md5 \"00\""},
        {"bad_sha1", "<datafile><game name=\"A\"><rom size=\"1\" sha1=\"abcd\"/></game></datafile>",
         "sha1 \"abcd\""},
        {"no_size", "<datafile><game name=\"A\"><rom crc=\"00000000\"/></game></datafile>", "size"},
        {"junk_after", "<datafile></datafile><datafile/>", "test.dat: line 1"},
    };
    for (const Case &c : cases) {
        // A fresh object for each case, so empty() below speaks of this load alone.
        insight::DatFiles dat;
        QString error;
        // Good games before the fault are not kept either.
        QByteArray xml = c.xml;
        // The added game holds no line break, so the line numbers expected above still apply.
        // Texts without a plain <datafile> tag, such as "empty" and "wrong_root", stay as they
        // are.
        xml.replace("<datafile>",
                    "<datafile><game name=\"Good\"><rom size=\"1\" crc=\"00000001\"/></game>");
        EXPECT_FALSE(load_text(dat, xml, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(dat.empty()) << c.name;
    }
}

} // namespace
