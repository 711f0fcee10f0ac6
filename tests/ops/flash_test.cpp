// Flash against the simulated device: the two halves, blank-block trimming, the chips erased,
// the requests made, the verdict, and what the cassette holds afterwards.
#include "tests/support/poll_limit.h"
#include "tests/support/report_lines.h"
#include "tests/support/sim_cassette.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int KB = 1024;
constexpr int MB = 1024 * KB;

// The markup characters in the ROM's name must reach the log as text.
const char *const ROM_NAME = "a<b>&c.sfc";
const char *const ROM_NAME_SHOWN = "a&lt;b&gt;&amp;c.sfc";

QStringList map_written_lines(const QString &map_shown, int loaded) {
    return {QStringLiteral("ok:Load map (%1) %2 bytes.").arg(map_shown).arg(loaded),
            QStringLiteral("msg:Unlock write..."),
            QStringLiteral("ok:Unlock write success"),
            QStringLiteral("msg:Check flash id..."),
            QStringLiteral("ok:Flash id supported."),
            QStringLiteral("msg:Erase map,please wait..."),
            QStringLiteral("ok:Erase chip success."),
            QStringLiteral("msg:Flash map,please wait..."),
            QStringLiteral("msg:Flash finished."),
            QStringLiteral("msg:Check map,please wait..."),
            QStringLiteral("ok:Check map success."),
            QStringLiteral("ok:Write Map success.")};
}

QStringList rom_written_lines(const QString &rom_shown, const QByteArray &image, int loaded) {
    return QStringList{QStringLiteral("ok:Load rom (%1) %2 bytes.").arg(rom_shown).arg(loaded)} +
           report_lines(image.left(loaded)) +
           QStringList{QStringLiteral("msg:Unlock write..."),
                       QStringLiteral("ok:Unlock write success"),
                       QStringLiteral("msg:Check flash id..."),
                       QStringLiteral("ok:Flash id supported."),
                       QStringLiteral("msg:Erase chip,please wait..."),
                       QStringLiteral("ok:Erase chip success."),
                       QStringLiteral("msg:Flash rom,please wait..."),
                       QStringLiteral("msg:Flash finished."),
                       QStringLiteral("msg:Check flash,please wait..."),
                       QStringLiteral("ok:Check flash success."),
                       QStringLiteral("ok:Flash rom success.")};
}

// Lines strictly between two markers (both must be there).
QStringList between(const QStringList &lines, const QString &from, const QString &to) {
    const int a = lines.indexOf(from);
    const int b = lines.indexOf(to, a + 1);
    if (a < 0 || b < 0)
        return {QStringLiteral("<markers missing>")};
    return lines.mid(a + 1, b - a - 1);
}

// -1 when equal, else the first offset where they differ (or the shorter length).
int first_difference(const QByteArray &a, const QByteArray &b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return i;
    }
    return a.size() == b.size() ? -1 : n;
}

class Flash : public ::testing::Test {
protected:
    void SetUp() override { VANTLE_REQUIRE_FUSE(); }

    // Starts a simulator whose cassette holds old_rom and old_map, flashes `rom` and `map`,
    // stops the simulator and reads back what its cassette holds.
    void flash(const QByteArray &rom, const QByteArray &map,
               const std::vector<std::string> &sim_args = {}) {
        SimCassette device;
        ASSERT_TRUE(device.set_rom(old_rom));
        ASSERT_TRUE(device.set_map(old_map));
        ASSERT_TRUE(device.start(sim_args)) << device.sim.error();
        ASSERT_TRUE(write_file(rom_path, rom));
        ASSERT_TRUE(write_file(map_path, map));

        log = device.run(OP_FLASH, rom_path, map_path);
        lines = log.lines();
        device.finish();
        trace = device.trace;
        rom_after = device.rom;
        map_after = device.map;
        ASSERT_EQ(rom_after.size(), int(ROM_SIZE));
        ASSERT_EQ(map_after.size(), 512);
    }

    QTemporaryDir dir;
    const QString rom_path = dir.path() + QLatin1Char('/') + QLatin1String(ROM_NAME);
    const QString rom_shown = dir.path() + QLatin1Char('/') + QLatin1String(ROM_NAME_SHOWN);
    const QString map_path = dir.path() + QStringLiteral("/cart.map");
    const QByteArray old_rom = pattern(int(ROM_SIZE), 70);
    const QByteArray old_map = pattern(512, 80);
    const QByteArray new_map = pattern(512, 90);

    RunLog log;
    QStringList lines;
    std::vector<std::string> trace;
    QByteArray rom_after, map_after;
};

struct RomCase {
    const char *name;
    QByteArray (*image)();
    int loaded; // what the load line reports
    int length; // bytes erased-to, programmed and verified (L)
};
void PrintTo(const RomCase &c, std::ostream *os) {
    *os << c.name;
}

const RomCase rom_cases[] = {
    {"one_mb", [] { return pattern(1 * MB, 1); }, 1 * MB, 1 * MB},
    // Padded with 0xFF up to the next 512 KB.
    {"one_point_two_mb", [] { return pattern(1258291, 2); }, 1258291, 1536 * KB},
    {"three_mb_both_chips", [] { return pattern(3 * MB, 3); }, 3 * MB, 3 * MB},
    // 0x00 is not what the erase leaves: that block is programmed like any other.
    {"four_mb_zero_last_block", [] { return pattern(3584 * KB, 4) + QByteArray(512 * KB, '\0'); },
     4 * MB, 4 * MB},
    // Blank blocks the file holds for chip 1 are not programmed, but chip 1 is still erased so
    // that they read as the file has them.
    {"four_mb_second_chip_blank", [] { return pattern(2 * MB, 6) + QByteArray(2 * MB, '\xFF'); },
     4 * MB, 2 * MB},
    // Block 0 is never dropped.
    {"all_ff", [] { return QByteArray(1 * MB, '\xFF'); }, 1 * MB, 512 * KB},
    {"five_mb_cut_at_four", [] { return pattern(5 * MB, 5); }, 4 * MB, 4 * MB},
};

class FlashRom : public Flash, public ::testing::WithParamInterface<RomCase> {};

TEST_P(FlashRom, CassetteHoldsTheTrimmedImage) {
    const RomCase &c = GetParam();
    const QByteArray image = c.image();
    ASSERT_NO_FATAL_FAILURE(flash(image, new_map));
    const int L = c.length;

    EXPECT_EQ(lines, init_lines() + QStringList{QStringLiteral("msg:Write Map file.")} +
                         map_written_lines(map_path, 512) +
                         QStringList{QStringLiteral("msg:Flash rom file.")} +
                         rom_written_lines(rom_shown, image, c.loaded) +
                         QStringList{QStringLiteral("ok:Flash success.")});
    EXPECT_EQ(log.verdict(), 1);

    std::vector<std::pair<int, int>> progress = {{0, 1}, {1, 2}, {2, 2}, {1, 2}, {2, 2}};
    for (int pass = 0; pass < 2; ++pass) { // programming, then the verify
        progress.emplace_back(0, 1);
        for (int done = 64 * KB; done <= L; done += 64 * KB)
            progress.emplace_back(done, L);
    }
    EXPECT_EQ(log.progress(), progress);

    // Chip 1 is erased only when the file reaches into it.
    const bool chip1_erased = c.loaded > 2 * MB;
    EXPECT_TRUE(contains(trace, "cmd 0F03 bus_write_byte addr=C0AAAA value=10"));
    EXPECT_EQ(contains(trace, "cmd 0F03 bus_write_byte addr=E0AAAA value=10"), chip1_erased);

    // One request of 171 sectors per 64 KB bank, chip 0xE0 from 2 MB on.
    std::vector<std::string> programmed, expected_programmed;
    for (const sim::TraceCommand &c : commands(trace, 0x1405)) {
        if (c.field("offset") == 0) {
            char at[8];
            std::snprintf(at, sizeof at, "%02X/%02X", c.field("chip"), c.field("bank"));
            programmed.push_back(at);
        }
    }
    for (int off = 0; off < L; off += 64 * KB) {
        char want[8];
        std::snprintf(want, sizeof want, "%s/%02X", off < 2 * MB ? "C0" : "E0",
                      0xC0 + off / (64 * KB));
        expected_programmed.push_back(want);
    }
    EXPECT_EQ(programmed, expected_programmed);
    EXPECT_EQ(starting_with(trace, "write len=87552 sectors=171").size(), size_t(L / (64 * KB)));

    const std::vector<sim::TraceCommand> verify = commands(trace, 0x1403);
    ASSERT_EQ(verify.size(), size_t(L / (8 * KB)));
    for (const sim::TraceCommand &c : verify)
        EXPECT_EQ(c.field("len"), 8192u) << std::hex << c.field("addr");
    EXPECT_EQ(verify.front().field("addr"), 0xC00000u);
    EXPECT_EQ(verify.back().field("addr"), uint32_t(0xC00000 + L - 8 * KB));

    // Every byte the file holds (up to 4 MB) is on the cassette.
    EXPECT_EQ(first_difference(rom_after.left(c.loaded), image.left(c.loaded)), -1);
    // Programmed up to L, erased to the end of the last chip used, untouched beyond.
    QByteArray want = image.left(L);
    want.append(QByteArray(L - want.size(), '\xFF'));
    const int erased_end = chip1_erased ? 4 * MB : 2 * MB;
    want.append(QByteArray(erased_end - L, '\xFF'));
    want.append(old_rom.mid(erased_end));
    EXPECT_EQ(first_difference(rom_after, want), -1);
    EXPECT_EQ(first_difference(map_after, new_map), -1);
}

INSTANTIATE_TEST_SUITE_P(Flash, FlashRom, ::testing::ValuesIn(rom_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Flash, EveryDifferingBlockIsReportedAndTheVerifyGoesOn) {
    const QByteArray image = pattern(1 * MB, 1);
    // Bits that keep the opposite of what the image wants, in blocks 1 and 3.
    auto stuck = [&](int offset, int bit) {
        const int value = ((uchar(image[offset]) >> bit) & 1) ^ 1;
        char arg[32];
        std::snprintf(arg, sizeof arg, "%06X:%d:%d", 0xC00000 + offset, bit, value);
        return std::string(arg);
    };
    ASSERT_NO_FATAL_FAILURE(flash(
        image, new_map, {"--stuck-bit", stuck(0x10005, 0), "--stuck-bit", stuck(0x30009, 6)}));

    EXPECT_TRUE(lines.contains(QStringLiteral("ok:Write Map success.")));
    EXPECT_EQ(
        lines.mid(lines.size() - 5),
        (QStringList{QStringLiteral("err:Check error: 65536."),
                     QStringLiteral("err:Check error: 196608."),
                     QStringLiteral("msg:Check finished."), QStringLiteral("err:Flash rom error."),
                     QStringLiteral("err:There is an error in the flash process.")}));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(starting_with(trace, "cmd 1403 ").size(), 128u);
    EXPECT_EQ(log.progress().back(), std::make_pair(1 * MB, 1 * MB));
}

struct MapCase {
    const char *name;
    QByteArray (*map)();
    std::vector<std::string> sim_args;
    // Map-half lines after "Write Map file.", given the map's path.
    QStringList (*map_lines)(const QString &map);
    bool map_written;
    int port_write_enables; // port commands 2 in the whole run
};
void PrintTo(const MapCase &c, std::ostream *os) {
    *os << c.name;
}

const MapCase map_cases[] = {
    {"longer_than_512_uses_512",
     [] { return pattern(600, 90); },
     {},
     [](const QString &map) { return map_written_lines(map, 512); },
     true,
     1},
    // Refused before the unlock: the cassette's map stays as it was.
    {"shorter_than_512_refused",
     [] { return pattern(100, 90); },
     {},
     [](const QString &map) {
         return QStringList{QStringLiteral("err:Map file (%1) has only 100 bytes; a map file has "
                                           "512. The map is not written.")
                                .arg(map),
                            QStringLiteral("err:Write Map error.")};
     },
     false,
     1},
    {"empty",
     [] { return QByteArray(); },
     {},
     [](const QString &) {
         return QStringList{QStringLiteral("err:Load rom file error"),
                            QStringLiteral("err:Write Map error.")};
     },
     false,
     1},
    // Writing is enabled only by the fourth port command 2: the map half's three tries fail,
    // the ROM half's first succeeds.
    {"unlock_fails_for_the_map_only",
     [] { return pattern(512, 90); },
     {"--write-enable-after", "4"},
     [](const QString &map) {
         return QStringList{QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                            QStringLiteral("msg:Unlock write..."),
                            QStringLiteral("err:Unlock write error"),
                            QStringLiteral("err:Write Map error.")};
     },
     false,
     4},
};

class FlashMap : public Flash, public ::testing::WithParamInterface<MapCase> {};

TEST_P(FlashMap, RomHalfRunsWhateverTheMapHalfDid) {
    const MapCase &c = GetParam();
    const QByteArray map = c.map();
    const QByteArray image = pattern(512 * KB, 11);
    ASSERT_NO_FATAL_FAILURE(flash(image, map, c.sim_args));

    EXPECT_EQ(between(lines, QStringLiteral("msg:Write Map file."),
                      QStringLiteral("msg:Flash rom file.")),
              c.map_lines(map_path));
    QStringList rom_lines = rom_written_lines(rom_shown, image, 512 * KB);
    rom_lines << (c.map_written ? QStringLiteral("ok:Flash success.")
                                : QStringLiteral("err:There is an error in the flash process."));
    EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("msg:Flash rom file.")) + 1), rom_lines);
    EXPECT_EQ(log.verdict(), c.map_written ? 1 : 0);

    EXPECT_EQ(starting_with(trace, "cmd 0F03 bus_write_byte addr=002400 value=02").size(),
              size_t(c.port_write_enables));
    EXPECT_EQ(first_difference(map_after, c.map_written ? map.left(512) : old_map), -1);
    EXPECT_EQ(first_difference(rom_after.left(512 * KB), image), -1);
}

INSTANTIATE_TEST_SUITE_P(Flash, FlashMap, ::testing::ValuesIn(map_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Flash, EraseThatNeverGetsReadyFailsBothHalves) {
    constexpr uint32_t limit = 20;
    PollLimit fast(limit);
    const QByteArray image = pattern(512 * KB, 12);
    ASSERT_NO_FATAL_FAILURE(flash(image, new_map, {"--erase-never-ready"}));

    EXPECT_EQ(
        lines.mid(init_lines().size()),
        (QStringList{
             QStringLiteral("msg:Write Map file."),
             QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map_path),
             QStringLiteral("msg:Unlock write..."), QStringLiteral("ok:Unlock write success"),
             QStringLiteral("msg:Check flash id..."), QStringLiteral("ok:Flash id supported."),
             QStringLiteral("msg:Erase map,please wait..."),
             QStringLiteral("err:Erase map failed."), QStringLiteral("err:Write Map error."),
             QStringLiteral("msg:Flash rom file."),
             QStringLiteral("ok:Load rom (%1) 524288 bytes.").arg(rom_shown)} +
         report_lines(image) +
         QStringList{
             QStringLiteral("msg:Unlock write..."), QStringLiteral("ok:Unlock write success"),
             QStringLiteral("msg:Check flash id..."), QStringLiteral("ok:Flash id supported."),
             QStringLiteral("msg:Erase chip,please wait..."),
             QStringLiteral("err:Erase chip failed."), QStringLiteral("err:Flash rom error."),
             QStringLiteral("err:There is an error in the flash process.")}));
    EXPECT_EQ(log.verdict(), 0);
    // One bounded poll per failed erase (map on 0xD0, ROM on 0xC0), and nothing programmed.
    EXPECT_EQ(starting_with(trace, "cmd 1407 ").size(), size_t(2 * (limit + 1)));
    EXPECT_TRUE(starting_with(trace, "cmd 1405 ").empty());
    EXPECT_TRUE(starting_with(trace, "cmd 1406 ").empty());
}

// The device vanishing mid-flash must never end in success. Every 64 KB block of this image
// is the same, so a verify that compared a block it never received with the block before it
// would pass.
TEST_F(Flash, DeviceGoneIsNeverASuccess) {
    QByteArray image;
    for (int i = 0; i < 8; ++i)
        image += pattern(64 * KB, 13);
    ASSERT_NO_FATAL_FAILURE(flash(image, new_map));
    ASSERT_EQ(log.verdict(), 1);
    const std::vector<std::string> baseline = trace;

    struct Gone {
        const char *where;
        long unplug_after;
        QString line;
    };
    const Gone cases[] = {
        // After two whole program requests.
        {"programming", sectors_before(baseline, "cmd 1405 ") + 2 * 171,
         QStringLiteral("err:Flash rom failed at 131072: the device did not take the request.")},
        {"verify", sectors_before(baseline, "cmd 1403 "),
         QStringLiteral("err:Check flash failed at 0: the device did not answer.")},
    };
    for (const Gone &c : cases) {
        SCOPED_TRACE(c.where);
        SimMount sim;
        ASSERT_TRUE(sim.start({"--unplug-after", std::to_string(c.unplug_after)})) << sim.error();
        use_drives({sim.mountpoint()});
        DumpThread worker;
        worker.op = OP_FLASH;
        worker.file_name = rom_path;
        worker.map_file_name = map_path;
        const RunLog gone = run_operation(worker);
        use_drives({});
        const QStringList got = gone.lines();
        EXPECT_TRUE(got.contains(c.line)) << got.join('\n').toStdString();
        EXPECT_FALSE(got.contains(QStringLiteral("ok:Check flash success.")));
        EXPECT_EQ(got.mid(got.size() - 2),
                  (QStringList{QStringLiteral("err:Flash rom error."),
                               QStringLiteral("err:There is an error in the flash process.")}));
        EXPECT_EQ(gone.verdict(), 0);
    }
}

} // namespace
