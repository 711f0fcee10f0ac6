// Flash against the simulated device: the two halves, blank-block trimming, the chips erased,
// the requests made, the verdict, and what the cassette holds afterwards.
#include "tests/support/poll_limit.h"
#include "tests/support/report_lines.h"
#include "tests/support/sim_cassette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int KB = 1024;
constexpr int MB = 1024 * KB;

// The markup characters in the ROM's name must reach the log as text.
const char *const ROM_NAME = "a<b>&c.sfc";
const char *const ROM_NAME_SHOWN = "a&lt;b&gt;&amp;c.sfc";

// What the log says of a ROM file that loaded: its header, checksum and hashes follow the
// "Load rom" line.
QStringList with_report(QStringList lines, const QByteArray &image) {
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QStringLiteral("ok:Load rom ("))) {
            const QStringList report = report_lines(image);
            for (int k = 0; k < report.size(); ++k)
                lines.insert(i + 1 + k, report.at(k));
            break;
        }
    }
    return lines;
}

// Both files are loaded, and judged, before anything else.
QStringList loaded_lines(const QString &map_shown, const QString &rom_shown, int rom_loaded,
                         bool copier_header = false) {
    QStringList out = {QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map_shown)};
    if (copier_header)
        out << QStringLiteral(
            "msg:The ROM file starts with a 512-byte copier header; it is skipped.");
    out << QStringLiteral("ok:Load rom (%1) %2 bytes.").arg(rom_shown).arg(rom_loaded);
    return out;
}

QStringList map_written_lines(const QString &backup) {
    return {QStringLiteral("msg:Unlock write..."),
            QStringLiteral("ok:Unlock write success"),
            QStringLiteral("msg:Check flash id..."),
            QStringLiteral("ok:Flash id supported."),
            QStringLiteral("msg:Map areas backed up to ") + backup,
            QStringLiteral("msg:Erase map,please wait..."),
            QStringLiteral("ok:Erase chip success."),
            QStringLiteral("msg:Flash map,please wait..."),
            QStringLiteral("msg:Flash finished."),
            QStringLiteral("msg:Check map,please wait..."),
            QStringLiteral("ok:Check map success."),
            QStringLiteral("ok:Write Map success.")};
}

QStringList rom_written_lines() {
    return {QStringLiteral("msg:Unlock write..."),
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
               const std::vector<std::string> &sim_args = {}, bool no_map_file = false) {
        for (const QString &kept : QDir(backups.path()).entryList(QDir::Files))
            QFile::remove(backups.path() + QLatin1Char('/') + kept);
        SimCassette device;
        ASSERT_TRUE(device.set_rom(old_rom));
        ASSERT_TRUE(device.set_map(old_map));
        ASSERT_TRUE(device.start(sim_args)) << device.sim.error();
        device.backup_folder = backups.path();
        ASSERT_TRUE(write_file(rom_path, rom));
        QFile::remove(map_path);
        if (!no_map_file) {
            ASSERT_TRUE(write_file(map_path, map));
        }

        log = device.run(OP_FLASH, rom_path, map_path);
        lines = log.lines();
        device.finish();
        trace = device.trace;
        rom_after = device.rom;
        map_after = device.map;
        const QStringList kept = QDir(backups.path()).entryList(QDir::Files);
        backup = kept.size() == 1 ? backups.path() + QLatin1Char('/') + kept.first() : QString();
        ASSERT_LE(kept.size(), 1);
        ASSERT_EQ(rom_after.size(), int(ROM_SIZE));
        ASSERT_EQ(map_after.size(), 512);
    }

    QTemporaryDir dir, backups;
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
    QString backup; // the one backup the run kept, if any
};

struct RomCase {
    const char *name;
    QByteArray (*file)();
    int loaded; // what the load line reports
    int length; // bytes erased-to, programmed and verified (L)
    bool copier_header = false;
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
    // 512 bytes more than a multiple of 32 KB: a copier's header, not part of the game. Whole
    // 4 MB after it, so the header is what lets the file in.
    {"copier_header_four_mb", [] { return pattern(512, 7) + pattern(4 * MB, 5); }, 4 * MB, 4 * MB,
     true},
};

class FlashRom : public Flash, public ::testing::WithParamInterface<RomCase> {};

TEST_P(FlashRom, CassetteHoldsTheTrimmedImage) {
    const RomCase &c = GetParam();
    const QByteArray file = c.file();
    const QByteArray image = c.copier_header ? file.mid(512) : file;
    ASSERT_NO_FATAL_FAILURE(flash(file, new_map));
    const int L = c.length;

    EXPECT_EQ(lines, init_lines() +
                         with_report(loaded_lines(map_path, rom_shown, c.loaded, c.copier_header),
                                     image.left(c.loaded)) +
                         QStringList{QStringLiteral("msg:Write Map file.")} +
                         map_written_lines(backup) +
                         QStringList{QStringLiteral("msg:Flash rom file.")} + rom_written_lines() +
                         QStringList{QStringLiteral("ok:Flash success.")});
    EXPECT_EQ(log.verdict(), 1);
    // What the map areas held before is kept.
    EXPECT_EQ(first_difference(read_file(backup), old_map), -1);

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

// A flash erase shows as its third command cycle: 0x80 for the chips, 0x77 for the map areas.
bool erase_sent(const std::vector<std::string> &trace, const char *setup) {
    for (const std::string &line : starting_with(trace, "cmd 0F03 bus_write_byte addr=")) {
        if (line.find("AAAA value=" + std::string(setup)) != std::string::npos)
            return true;
    }
    return false;
}

struct RefusedCase {
    const char *name;
    QByteArray (*rom)();
    QByteArray (*map)(); // nullptr: no map file at all
    std::vector<std::string> sim_args;
    // The lines after the initialisation, given the map's path and the ROM's path as shown.
    QStringList (*after_init)(const QString &map, const QString &rom);
};
void PrintTo(const RefusedCase &c, std::ostream *os) {
    *os << c.name;
}

QStringList refused(const QStringList &reasons) {
    return reasons +
           QStringList{QStringLiteral("err:Nothing was written; the cassette is as it was.")};
}

const RefusedCase refused_cases[] = {
    {"map_shorter_than_512",
     [] { return pattern(512 * KB, 11); },
     [] { return pattern(100, 90); },
     {},
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("err:Load rom file error: the map file (%1) cannot be "
                                        "used: it has 100 bytes; a map file has exactly 512.")
                             .arg(map),
                         QStringLiteral("ok:Load rom (%1) 524288 bytes.").arg(rom)});
     }},
    {"map_longer_than_512",
     [] { return pattern(512 * KB, 11); },
     [] { return pattern(600, 90); },
     {},
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("err:Load rom file error: the map file (%1) cannot be "
                                        "used: it has 600 bytes; a map file has exactly 512.")
                             .arg(map),
                         QStringLiteral("ok:Load rom (%1) 524288 bytes.").arg(rom)});
     }},
    // A larger image is never cut: the game would lack its end, and the verify would pass.
    {"rom_five_mb",
     [] { return pattern(5 * MB, 5); },
     [] { return pattern(512, 90); },
     {},
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it has 5242880 bytes; the cassette holds "
                                        "4194304.")
                             .arg(rom)});
     }},
    // One byte over, and not the length a copier header makes.
    {"rom_one_byte_over_four_mb",
     [] { return pattern(4 * MB + 1, 5); },
     [] { return pattern(512, 90); },
     {},
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it has 4194305 bytes; the cassette holds "
                                        "4194304.")
                             .arg(rom)});
     }},
    {"rom_over_four_mb_after_its_copier_header",
     [] { return pattern(4 * MB + 32 * KB + 512, 5); },
     [] { return pattern(512, 90); },
     {},
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it has 4227072 bytes after its copier header; "
                                        "the cassette holds 4194304.")
                             .arg(rom)});
     }},
    // Both files are judged, and both refusals said.
    {"map_missing_and_rom_empty",
     [] { return QByteArray(); },
     nullptr,
     {},
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("err:Load rom file error: the map file (%1) cannot be "
                                        "used: it does not exist.")
                             .arg(map),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it is empty.")
                             .arg(rom)});
     }},
    // Both files are good, but writing is enabled only by the fourth port command 2: the map
    // half fails before it changes anything, and the ROM half does not change the cassette
    // on its own.
    {"write_unlock_fails_for_the_map",
     [] { return pattern(512 * KB, 11); },
     [] { return pattern(512, 90); },
     {"--write-enable-after", "4"},
     [](const QString &map, const QString &rom) {
         return QStringList{
             QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
             QStringLiteral("ok:Load rom (%1) 524288 bytes.").arg(rom),
             QStringLiteral("msg:Write Map file."),
             QStringLiteral("msg:Unlock write..."),
             QStringLiteral("err:Unlock write error"),
             QStringLiteral("err:Write Map error."),
             QStringLiteral("err:The ROM is not written either; the cassette is as it was."),
             QStringLiteral("err:There is an error in the flash process.")};
     }},
};

class FlashRefused : public Flash, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FlashRefused, NothingOnTheCassetteChanges) {
    const RefusedCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(flash(c.rom(), c.map ? c.map() : QByteArray(), c.sim_args, !c.map));

    EXPECT_EQ(lines.mid(init_lines().size()),
              with_report(c.after_init(map_path, rom_shown), c.rom()));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_FALSE(erase_sent(trace, "77")) << "the map areas were erased";
    EXPECT_FALSE(erase_sent(trace, "80")) << "a chip was erased";
    EXPECT_TRUE(starting_with(trace, "cmd 1405 ").empty());
    EXPECT_TRUE(starting_with(trace, "cmd 1406 ").empty());
    EXPECT_EQ(first_difference(rom_after, old_rom), -1);
    EXPECT_EQ(first_difference(map_after, old_map), -1);
    EXPECT_TRUE(backup.isEmpty()) << "nothing to keep when nothing is overwritten";
}

INSTANTIATE_TEST_SUITE_P(Flash, FlashRefused, ::testing::ValuesIn(refused_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// An erase that never ends gives up at the first bound it meets, says which, and the ROM
// half does not start on a chip that may still be erasing. Both bounds are lowered here; the
// real time bound is shown by bench/flash/erase_bound.
TEST_F(Flash, EraseThatNeverGetsReadyEndsAtItsBound) {
    struct Bound {
        const char *what;
        uint32_t polls, ms;
        QString line;
        bool busy_seconds; // the wait lasted long enough to say so once a second
    };
    const Bound bounds[] = {
        {"time", FLASH_POLL_LIMIT, 2500,
         QStringLiteral("err:The chip was still erasing after 2.5 s, longer than any such chip "
                        "takes."),
         true},
        {"poll count", 20, FLASH_ERASE_TIME_LIMIT_MS,
         QStringLiteral("err:The chip was still erasing after 20 status polls."), false},
    };
    for (const Bound &b : bounds) {
        SCOPED_TRACE(b.what);
        EraseBounds bound(b.polls, b.ms);
        QElapsedTimer clock;
        clock.start();
        ASSERT_NO_FATAL_FAILURE(flash(pattern(512 * KB, 12), new_map, {"--erase-never-ready"}));
        const qint64 spent = clock.elapsed();

        const QStringList tail = lines.mid(lines.indexOf(QStringLiteral("msg:Write Map file.")));
        EXPECT_EQ(tail.mid(tail.size() - 6),
                  (QStringList{QStringLiteral("msg:Erase map,please wait..."), b.line,
                               QStringLiteral("err:Erase map failed."),
                               QStringLiteral("err:Write Map error."),
                               QStringLiteral("err:The ROM is not written."),
                               QStringLiteral("err:There is an error in the flash process.")}));
        EXPECT_EQ(log.verdict(), 0);
        // One bounded wait, on the map area of chip 0; nothing programmed, no chip erased.
        EXPECT_FALSE(starting_with(trace, "cmd 1407 cassette_status chip=D0").empty());
        EXPECT_TRUE(starting_with(trace, "cmd 1407 cassette_status chip=E0").empty());
        EXPECT_FALSE(erase_sent(trace, "80"));
        EXPECT_TRUE(starting_with(trace, "cmd 1405 ").empty());
        EXPECT_TRUE(starting_with(trace, "cmd 1406 ").empty());

        // The wait says it is alive: as it starts, then once a second.
        const QStringList busy = log.busy();
        ASSERT_FALSE(busy.isEmpty());
        EXPECT_EQ(busy.first(), QStringLiteral("Erasing the map areas:0"));
        if (b.busy_seconds) {
            EXPECT_TRUE(busy.contains(QStringLiteral("Erasing the map areas:1")))
                << busy.join(' ').toStdString();
            EXPECT_GE(spent, 2500);
        } else {
            EXPECT_EQ(busy.size(), 1);
        }
    }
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
        SimCassette cassette;
        ASSERT_TRUE(cassette.start({"--unplug-after", std::to_string(c.unplug_after)}))
            << cassette.sim.error();
        const RunLog gone = cassette.run(OP_FLASH, rom_path, map_path);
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
