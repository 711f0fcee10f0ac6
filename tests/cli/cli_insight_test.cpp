// What vantle-cli says about files: `info` on each kind of file, --dat and --json, and one
// Dump All against the simulated device, whose games carry real headers.
#include "tests/support/sfc_image.h"
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

// Builds game, cassette, map and unrelated files in memory, runs the command-line tool on them,
// and compares its report with values worked out here by zlib, Qt and the image helpers. run_cli
// splits the output into a readable log and, with --json, a document that Result::json parses;
// in_order checks the log, and field lookups check the document. The first two tests need files
// alone. The last one dumps a simulated device, cuts one game out of the first dump to get its
// SHA-1, and builds the DAT for the second dump from it.
constexpr size_t KB = 1024;

// Holds one run in several forms, so tests can check the log the same way in both modes: lines is
// cut from whichever stream carries the log, while err and out hold the two streams unsplit.
struct Result {
    int exit_code;
    QStringList lines; // the log: stdout, or stderr with --json
    QString err;
    QByteArray out; // stdout as it came
    // The --json document: the whole of stdout, one line, parsed by a JSON parser.
    QJsonObject json() const {
        // The checks are EXPECT because gtest's fatal ASSERT macros cannot be used in a function
        // that returns a value. After a parse error the returned object is empty, so the caller's
        // lookups find nothing rather than crash.
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        // One newline in total, together with the check that the output ends in one, means no log
        // line shares standard output with the document.
        EXPECT_EQ(out.count('\n'), 1) << "one line: " << out.toStdString();
        EXPECT_TRUE(out.endsWith('\n'));
        EXPECT_EQ(doc.object().value(QStringLiteral("version")), QJsonValue(1));
        return doc.object();
    }
};

// Drops just the empty piece after a final newline, so blank lines in the middle stay. Empty text
// gives an empty list, which the malformed DAT test relies on.
QStringList split_lines(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// No drive is added here, so a test that needs the device passes --drive itself. The presence of
// --json alone decides which stream becomes lines.
Result run_cli(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The output is decoded as UTF-8 below, so the child gets a UTF-8 locale whatever the machine
    // uses; the expected katakana title needs both sides to agree.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTLE_CLI_PATH), args);
    p.waitForFinished(60000);
    Result r;
    // A crash gives -1, distinct from the 0, 1 and 2 that the tests expect.
    r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.lines =
        split_lines(args.contains(QStringLiteral("--json")) ? r.err : QString::fromUtf8(r.out));
    return r;
}

// The hashes line, from zlib and QCryptographicHash directly.
QString hash_line(const uint8_t *data, size_t length) {
    // Wraps the caller's memory without copying it, so data has to stay valid until the hashes are
    // done.
    const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(length));
    const uLong crc = ::crc32(0L, data, uInt(length));
    // QString::number drops leading zeros, so a CRC of 0x1a2b is padded to 00001a2b. The prefix
    // before the CRC is 7 characters long, which lets a caller cut the CRC out with mid(7, 8).
    return QStringLiteral("CRC-32 %1, MD5 %2, SHA-1 %3, SHA-256 %4")
        .arg(QString::number(crc, 16).rightJustified(8, QLatin1Char('0')),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()),
             QString::fromLatin1(
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
}

QString sha1_of(const std::vector<uint8_t> &bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())),
            QCryptographicHash::Sha1)
            .toHex());
}

// A game image with a header at `at` and a checksum that is right or stale.
std::vector<uint8_t> game(size_t size, uint32_t seed, const sfc_image::Header &h,
                          sfc_image::Sum sum, uint16_t *real = nullptr) {
    std::vector<uint8_t> image = pattern_bytes(size, seed);
    // The header goes in before the checksum is taken, because the sum runs over the whole image,
    // header bytes included. Written afterwards, it would make a right sum wrong.
    sfc_image::put_header(image.data(), h);
    // r is the sum the image really has, with Sum::Stale too: there the header holds r + 0x1234,
    // as the expected warning shows.
    const uint16_t r = sfc_image::put_checksum(image, h.at, sum);
    if (real)
        *real = r;
    return image;
}

// Upper-cases the digits alone, so the prefix keeps its small x: 0xA1 becomes 0x00A1.
QString hex16(uint16_t v) {
    return QStringLiteral("0x") +
           QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Lines a..b of `lines` must appear in this order (not necessarily next to each other).
::testing::AssertionResult in_order(const QStringList &lines, const QStringList &wanted) {
    // Moves past each match, so a text wanted three times needs three separate lines; one
    // "checksum OK" cannot stand for several.
    int from = 0;
    for (const QString &w : wanted) {
        // Compares whole lines, not parts of them. Taking the earliest match is enough, since it
        // leaves the most lines for the texts still wanted.
        const int at = lines.indexOf(w, from);
        if (at < 0)
            return ::testing::AssertionFailure()
                   << "missing (in order): \"" << w.toStdString() << "\" in\n"
                   << lines.join(QLatin1Char('\n')).toStdString();
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}

class CliInfo : public ::testing::Test {
protected:
    QString file(const char *name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

// One file of each kind, first as lines, then as JSON, then with a DAT file.
TEST_F(CliInfo, EachKindOfFile) {
    using sfc_image::Sum;
    uint16_t rom_sum = 0, stale_sum = 0;
    // The expected title line shows how these bytes read: 0x09 is a ROM of 2^9 = 512 KB, 0x03 a
    // save memory of 2^3 = 8 KB, and the last two give North America and version 1.1.
    const std::vector<uint8_t> rom =
        game(512 * KB, 1, {0x7FC0, "INFO GAME", 0x20, 0x02, 0x09, 0x03, 0x01, 0x01}, Sum::Right,
             &rom_sum);
    // The HiROM case: the header sits at 0xFFC0 instead of 0x7FC0, and size byte 0x0A stands for
    // 1024 KB.
    const std::vector<uint8_t> stale =
        game(1024 * KB, 2, {0xFFC0, "OLD SUM", 0x21, 0x00, 0x0A, 0x00, 0x00, 0x00}, Sum::Stale,
             &stale_sum);
    const std::vector<uint8_t> behind =
        game(256 * KB, 3, {0x7FC0, "BEHIND", 0x20, 0x00, 0x08, 0x00, 0x00, 0x00}, Sum::Right);
    // A 512-byte copier header of zeros in front of the game.
    std::vector<uint8_t> copier(512 + behind.size(), 0x00);
    // The file is 262656 bytes long, but the report must give 262144 and the hashes of behind
    // alone.
    std::copy(behind.begin(), behind.end(), copier.begin() + 512);

    // A cassette: the menu, and one 256 KB game with a katakana title at bank 200.
    std::vector<uint8_t> cassette = pattern_bytes(4096 * KB, 4);
    const std::vector<uint8_t> kana = game(
        256 * KB, 5, {0x7FC0, "\xB6\xC0\xB6\xC5", 0x20, 0x00, 0x08, 0x00, 0x00, 0x00}, Sum::Right);
    // A bank is 64 KB and the cassette starts at bank 192, so bank 200 lies at (200 - 192) * 64 KB
    // = 512 KB, right behind the menu.
    std::copy(kana.begin(), kana.end(), cassette.begin() + 512 * KB);
    // The directory slots lie inside the menu's 512 KB, 0x2000 bytes apart, so slot 1 is at
    // 0x62000. Slots 2 to 6 get 0xFF in the bytes set here and must not be listed.
    for (int k = 0; k < 7; ++k) {
        uint8_t *slot = &cassette[0x60000 + k * 0x2000];
        const uint8_t fields[3][4] = {{0, 0, 4, 0}, {1, 1, 2, 8}, {0xFF, 0xFF, 0xFF, 0xFF}};
        const uint8_t *f = fields[k < 2 ? k : 2];
        // Byte 3 counts units of 128 KB (4 is 512 KB, 2 is 256 KB), and byte 5 is the distance
        // from bank 192 (8 gives bank 200). The other bytes of the slot keep the pattern fill.
        slot[0] = f[0], slot[1] = f[1], slot[3] = f[2], slot[5] = f[3];
    }
    // Copied out after the slots are written and copied back once summed, so the menu's checksum
    // covers its directory. A slot changed later would turn the menu's "checksum OK" into a
    // warning.
    std::vector<uint8_t> menu(cassette.begin(), cassette.begin() + 512 * KB);
    sfc_image::put_header(menu.data(),
                          {0x7FC0, "MENU PROGRAM", 0x20, 0x00, 0x09, 0x00, 0x00, 0x00});
    sfc_image::put_checksum(menu, 0x7FC0, Sum::Right);
    std::copy(menu.begin(), menu.end(), cassette.begin());

    std::vector<uint8_t> map(512, 0xFF);
    // Bytes 256 to 299 take the values 0 to 43, none of them 0xFF, so the second half reports 44
    // bytes in use while the first stays blank.
    for (size_t i = 256; i < 300; ++i)
        map[i] = uint8_t(i);
    std::vector<uint8_t> other(1000, 'x');

    const std::pair<const char *, const std::vector<uint8_t> *> written[] = {
        {"game.sfc", &rom},      {"stale.sfc", &stale}, {"copier.smc", &copier},
        {"cart.bin", &cassette}, {"cart.map", &map},    {"notes.txt", &other}};
    for (const auto &[name, bytes] : written)
        ASSERT_TRUE(write_file(file(name), *bytes));
    // The expected log lines and the indexes out[0] to out[5] below follow this order.
    const QStringList files = {file("game.sfc"), file("stale.sfc"), file("copier.smc"),
                               file("cart.bin"), file("cart.map"),  file("notes.txt")};

    Result r = run_cli(QStringList{QStringLiteral("info")} + files);
    // A stale checksum and a file of no known kind are reported but do not fail the run.
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    // "checksum OK" is wanted four times, and the lines around each tie it to its file or slot.
    // The stale header value wraps at 16 bits: a real sum of 0xF000 would be shown as 0x0234.
    EXPECT_TRUE(in_order(
        r.lines,
        {file("game.sfc") + QStringLiteral(": ROM image, 524288 bytes"),
         QStringLiteral("Title: \"INFO GAME\", LoROM, ROM 512 KB, SRAM 8 KB, North America, "
                        "version 1.1"),
         QStringLiteral("checksum OK"),
         hash_line(rom.data(), rom.size()),
         file("stale.sfc") + QStringLiteral(": ROM image, 1048576 bytes"),
         QStringLiteral("Title: \"OLD SUM\", HiROM, ROM 1024 KB, SRAM 0 KB, Japan, version 1.0"),
         QStringLiteral("Warning: the header's checksum is %1, the image's is %2.")
             .arg(hex16(uint16_t(stale_sum + 0x1234)), hex16(stale_sum)),
         hash_line(stale.data(), stale.size()),
         file("copier.smc") + QStringLiteral(": ROM image, 262144 bytes behind a copier header "
                                             "of 512 bytes (the hashes are the image's, without "
                                             "it)"),
         QStringLiteral("Title: \"BEHIND\", LoROM, ROM 256 KB, SRAM 0 KB, Japan, version 1.0"),
         QStringLiteral("checksum OK"),
         hash_line(behind.data(), behind.size()),
         file("cart.bin") + QStringLiteral(": cassette image, 4194304 bytes"),
         hash_line(cassette.data(), cassette.size()),
         QStringLiteral("The menu lists 1 games."),
         QStringLiteral("Slot 0: index 0, bank 192, 512 KB, save 0"),
         QStringLiteral("Title: \"MENU PROGRAM\", LoROM, ROM 512 KB, SRAM 0 KB, Japan, version "
                        "1.0"),
         QStringLiteral("checksum OK"),
         QStringLiteral("Slot 1: index 1, bank 200, 256 KB, save 1"),
         QStringLiteral("Title: \"ｶﾀｶﾅ\", LoROM, ROM 256 KB, SRAM 0 KB, Japan, version 1.0"),
         QStringLiteral("checksum OK"),
         file("cart.map") + QStringLiteral(": map file, 512 bytes"),
         QStringLiteral("Map area of chip 0: blank (every byte 0xFF)."),
         QStringLiteral("Map area of chip 1: 44 of 256 bytes other than 0xFF, CRC-32 %1.")
             .arg(hash_line(map.data() + 256, 256).mid(7, 8)),
         hash_line(map.data(), map.size()),
         file("notes.txt") +
             QStringLiteral(": 1000 bytes, neither a cassette image, a ROM nor a map file"),
         hash_line(other.data(), other.size())}));
    EXPECT_FALSE(r.lines.join(QLatin1Char('\n')).contains(QLatin1String("DAT")))
        << "no DAT files, no DAT lines";
    EXPECT_FALSE(r.out.contains('{')) << "no --json, no JSON";

    // The same as JSON, with a file that cannot be read at the end: exit status 1.
    r = run_cli(QStringList{QStringLiteral("info"), QStringLiteral("--json")} + files +
                QStringList{file("missing.sfc")});
    // One unreadable file is enough for status 1, yet the six files before it are still reported
    // in full.
    EXPECT_EQ(r.exit_code, 1);
    const QJsonObject doc = r.json();
    EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"));
    const QJsonArray out = doc.value(QStringLiteral("files")).toArray();
    // Fatal, since out[0] to out[6] are read by index below.
    ASSERT_EQ(out.size(), 7) << r.lines.last().toStdString();
    QStringList kinds;
    for (const QJsonValue &v : out)
        kinds << v.toObject().value(QStringLiteral("kind")).toString();
    // The unreadable file has no kind, and toString on a missing value gives an empty string. The
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(kinds, (QStringList{"rom", "rom", "rom", "cassette", "map", "other", ""}));

    const QJsonObject g = out[0].toObject();
    EXPECT_EQ(g.value(QStringLiteral("path")).toString(), file("game.sfc"));
    EXPECT_EQ(g.value(QStringLiteral("size")).toInt(), 524288);
    EXPECT_EQ(g.value(QStringLiteral("sha1")).toString(), sha1_of(rom));
    EXPECT_EQ(g.value(QStringLiteral("title")).toString(), QStringLiteral("INFO GAME"));
    EXPECT_EQ(g.value(QStringLiteral("mapping")).toString(), QStringLiteral("LoROM"));
    EXPECT_EQ(g.value(QStringLiteral("rom_kb")).toInt(), 512);
    EXPECT_EQ(g.value(QStringLiteral("sram_kb")).toInt(), 8);
    EXPECT_EQ(g.value(QStringLiteral("checksum_header")).toInt(), rom_sum);
    EXPECT_EQ(g.value(QStringLiteral("checksum_computed")).toInt(), rom_sum);
    EXPECT_TRUE(g.value(QStringLiteral("checksum_ok")).toBool());
    // dat_name has three states: absent without --dat, null for a file the DAT does not know, and
    // the game's name for a match.
    EXPECT_FALSE(g.contains(QStringLiteral("dat_name"))) << "no DAT files given";

    const QJsonObject s = out[1].toObject();
    EXPECT_FALSE(s.value(QStringLiteral("checksum_ok")).toBool());
    // This is the image's own sum, not the stale value stored in its header.
    EXPECT_EQ(s.value(QStringLiteral("checksum_computed")).toInt(), stale_sum);
    EXPECT_EQ(s.value(QStringLiteral("mapping")).toString(), QStringLiteral("HiROM"));

    const QJsonObject c = out[2].toObject();
    EXPECT_EQ(c.value(QStringLiteral("copier_header")).toInt(), 512);
    EXPECT_EQ(c.value(QStringLiteral("sha1")).toString(), sha1_of(behind));

    const QJsonArray entries = out[3].toObject().value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    // entries[0] is the menu itself, so the katakana game comes second.
    const QJsonObject e = entries[1].toObject();
    EXPECT_EQ(e.value(QStringLiteral("slot")).toInt(), 1);
    EXPECT_EQ(e.value(QStringLiteral("first_bank")).toInt(), 200);
    EXPECT_EQ(e.value(QStringLiteral("size_kb")).toInt(), 256);
    EXPECT_EQ(e.value(QStringLiteral("save")).toInt(), 1);
    EXPECT_EQ(e.value(QStringLiteral("title")).toString(), QStringLiteral("ｶﾀｶﾅ"));
    EXPECT_TRUE(e.value(QStringLiteral("checksum_ok")).toBool());

    EXPECT_EQ(out[4].toObject().value(QStringLiteral("areas")).toArray().size(), 2);
    EXPECT_FALSE(out[5].toObject().contains(QStringLiteral("title")));
    EXPECT_EQ(out[6].toObject().value(QStringLiteral("path")).toString(), file("missing.sfc"));
    EXPECT_TRUE(out[6].toObject().contains(QStringLiteral("error")));
    EXPECT_TRUE(
        r.lines.join(QLatin1Char('\n'))
            .contains(QStringLiteral("Cannot read ") + file("missing.sfc") + QStringLiteral(": ")));

    // With a DAT file that knows the first game only.
    const QByteArray dat = "<datafile><game name=\"Info &lt;Game&gt; (USA)\"><rom name=\"g.sfc\" "
                           "size=\"524288\" sha1=\"" +
                           sha1_of(rom).toLatin1() + "\"/></game></datafile>";
    // The DAT calls the ROM g.sfc while the file is game.sfc, so the match cannot rest on the
    // name. The escaped angle brackets must come out as plain ones in both the log and the JSON.
    ASSERT_TRUE(write_file(file("known.dat"), dat));
    r = run_cli({QStringLiteral("--dat"), file("known.dat"), QStringLiteral("info"),
                 QStringLiteral("--json"), file("game.sfc"), file("stale.sfc")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(in_order(
        r.lines, {hash_line(rom.data(), rom.size()), QStringLiteral("Matches Info <Game> (USA)"),
                  hash_line(stale.data(), stale.size()), QStringLiteral("Not in the DAT files")}));
    const QJsonArray matched = r.json().value(QStringLiteral("files")).toArray();
    ASSERT_EQ(matched.size(), 2);
    EXPECT_EQ(matched[0].toObject().value(QStringLiteral("dat_name")).toString(),
              QStringLiteral("Info <Game> (USA)"));
    // isNull is false for a missing key, so this also proves that the key is present.
    EXPECT_TRUE(matched[1].toObject().value(QStringLiteral("dat_name")).isNull());
    EXPECT_EQ(r.json().value(QStringLiteral("verdict")).toString(), QStringLiteral("success"));
}

TEST_F(CliInfo, UsageAndMalformedDat) {
    Result r = run_cli({QStringLiteral("info")});
    // Status 2 marks a run that could not begin, through bad arguments or a malformed DAT, as
    // opposed to 1 for a run that failed on a file.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("'info' needs at least one file argument")));

    const QByteArray broken = "<datafile>\n<game name=\"A\">\n";
    ASSERT_TRUE(write_file(file("broken.dat"), broken));
    ASSERT_TRUE(write_file(file("x.bin"), std::vector<uint8_t>(100, 1)));
    r = run_cli(
        {QStringLiteral("--dat"), file("broken.dat"), QStringLiteral("info"), file("x.bin")});
    EXPECT_EQ(r.exit_code, 2);
    // Without --json these are the lines of standard output: the DAT has to be rejected before
    // anything is said about x.bin.
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("vantle-cli: ") + file("broken.dat") +
                                 QStringLiteral(": line 3")))
        << r.err.toStdString();
}

// Dump 4MB, then Dump All with a DAT made from the first game's saved bytes and --json: the
// new lines after each saved file and the summary after the verdict. A malformed DAT stops
// the run before any request reaches the device.
TEST(CliDumpInsight, DumpAllShowsHeadersHashesDatAndJson) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    // Two games and the menu make three directory entries, hence the three saved files of dump-all
    // further down.
    ASSERT_TRUE(sim.start({"--games", "2"})) << sim.error();
    QTemporaryDir dir;
    const QString drive = QString::fromStdString(sim.mountpoint());
    const QString out = dir.path() + QLatin1Char('/');

    const QByteArray broken = "<datafile><game>";
    ASSERT_TRUE(write_file(out + "broken.dat", broken));
    Result r = run_cli({QStringLiteral("--drive"), drive, QStringLiteral("--dat"),
                        out + "broken.dat", QStringLiteral("dump-all"), out + "x.sfc"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.contains(out + "broken.dat: line 1")) << r.err.toStdString();
    // Has to stay ahead of the dumps on this same device, whose requests would show in the trace.
    EXPECT_TRUE(sim.trace_lines("cmd ").empty()) << "a request was sent";

    r = run_cli({QStringLiteral("--drive"), drive, QStringLiteral("--json"),
                 QStringLiteral("dump-4mb"), out + "whole.bin"});
    ASSERT_EQ(r.exit_code, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
    const std::vector<uint8_t> whole = read_bytes(out + "whole.bin");
    // Fatal, because game 1 is cut out of this buffer by offset below.
    ASSERT_EQ(whole.size(), 4096 * KB);
    EXPECT_TRUE(in_order(
        r.lines, {QStringLiteral("Save rom to file %1(4194304 bytes)").arg(out + "whole.bin"),
                  hash_line(whole.data(), whole.size()), QStringLiteral("The menu lists 2 games."),
                  QStringLiteral("Slot 0: index 0, bank 192, 512 KB, save 0"),
                  QStringLiteral("checksum OK"), QStringLiteral("checksum OK"),
                  QStringLiteral("checksum OK"), QStringLiteral(">Success!")}));
    QJsonObject doc = r.json();
    EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("success"));
    ASSERT_EQ(doc.value(QStringLiteral("files")).toArray().size(), 1);
    const QJsonObject whole_json = doc.value(QStringLiteral("files")).toArray()[0].toObject();
    EXPECT_EQ(whole_json.value(QStringLiteral("kind")).toString(), QStringLiteral("cassette"));
    const QJsonArray entries = whole_json.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 3);
    // Kept for the dump-all run, which must report the menu and the games in this same order.
    QStringList titles;
    for (const QJsonValue &e : entries) {
        titles << e.toObject().value(QStringLiteral("title")).toString();
        EXPECT_TRUE(e.toObject().value(QStringLiteral("checksum_ok")).toBool());
    }
    EXPECT_EQ(titles, (QStringList{"MENU PROGRAM", "GAME 1", "GAME 2"}));

    // The DAT knows game 1 by its SHA-1, taken from the whole image by its directory entry.
    const QJsonObject first = entries[1].toObject();
    // Bank 192 is offset 0 and a bank has 65536 bytes, so a first_bank of 200 would give 8 * 65536
    // = 524288.
    const size_t at = size_t(first.value(QStringLiteral("first_bank")).toInt() - 192) * 65536;
    const size_t length = size_t(first.value(QStringLiteral("size_kb")).toInt()) * KB;
    const std::vector<uint8_t> game1(whole.begin() + long(at), whole.begin() + long(at + length));
    const QByteArray dat = "<datafile><game name=\"Game One (Japan)\"><rom name=\"1.sfc\" size=\"" +
                           QByteArray::number(qulonglong(length)) + "\" sha1=\"" +
                           sha1_of(game1).toLatin1() + "\"/></game></datafile>";
    ASSERT_TRUE(write_file(out + "games.dat", dat));

    r = run_cli({QStringLiteral("--drive"), drive, QStringLiteral("--dat"), out + "games.dat",
                 QStringLiteral("--json"), QStringLiteral("dump-all"), out + "cart.sfc"});
    ASSERT_EQ(r.exit_code, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
    doc = r.json();
    EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("success"));
    const QJsonArray files = doc.value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 3);
    QStringList expected_order;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject f = files[i].toObject();
        const QString path = f.value(QStringLiteral("path")).toString();
        // Read back from the path the JSON names, so size, hash and checksum are compared with
        // what is really on disk.
        const std::vector<uint8_t> saved = read_bytes(path);
        ASSERT_FALSE(saved.empty()) << path.toStdString();
        EXPECT_EQ(f.value(QStringLiteral("size")).toInt(), int(saved.size()));
        EXPECT_EQ(f.value(QStringLiteral("sha1")).toString(), sha1_of(saved));
        // The file name carries the CRC-32 of its own content, in the same spelling as the JSON
        // field.
        EXPECT_TRUE(path.endsWith(QLatin1Char('_') + f.value(QStringLiteral("crc32")).toString() +
                                  QStringLiteral(".sfc")));
        EXPECT_EQ(f.value(QStringLiteral("title")).toString(), titles[i]);
        EXPECT_EQ(f.value(QStringLiteral("mapping")).toString(), QStringLiteral("LoROM"));
        EXPECT_TRUE(f.value(QStringLiteral("checksum_ok")).toBool());
        // The stored checksum is compared with a sum taken over the saved bytes, not with the
        // tool's own computed value.
        EXPECT_EQ(f.value(QStringLiteral("checksum_header")).toInt(),
                  sfc_image::slow_checksum(saved));
        // Index 0 is the menu and index 1 is game 1, the one entry in the DAT; the others must
        // carry an explicit null.
        if (i == 1)
            EXPECT_EQ(f.value(QStringLiteral("dat_name")).toString(),
                      QStringLiteral("Game One (Japan)"));
        else
            EXPECT_TRUE(f.value(QStringLiteral("dat_name")).isNull()) << i;
        // Takes the path and the KB figures from the JSON, so the log and the document have to
        // agree on each file.
        expected_order
            << QStringLiteral("Save rom to file %1(%2 bytes)").arg(path).arg(saved.size())
            << QStringLiteral("Title: \"%1\", LoROM, ROM %2 KB, SRAM %3 KB, Japan, "
                              "version 1.0")
                   .arg(titles[i])
                   .arg(f.value(QStringLiteral("rom_kb")).toInt())
                   .arg(f.value(QStringLiteral("sram_kb")).toInt())
            << QStringLiteral("checksum OK") << hash_line(saved.data(), saved.size())
            << (i == 1 ? QStringLiteral("Matches Game One (Japan)")
                       : QStringLiteral("Not in the DAT files"));
    }
    expected_order << QStringLiteral(">Success!");
    EXPECT_TRUE(in_order(r.lines, expected_order));
    // The log, verdict last, went to stderr.
    EXPECT_EQ(r.lines.last(), QStringLiteral(">Success!"));
}

} // namespace
