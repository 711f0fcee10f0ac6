// Flash against the simulated device: the two halves, blank-block trimming, the chips erased,
// the requests made, the verdict, and what the cassette holds afterwards.
#include "tests/support/poll_limit.h"
#include "tests/support/report_lines.h"
#include "tests/support/sim_cassette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <mutex>

namespace {

constexpr int KB = 1024;
constexpr int MB = 1024 * KB;

// The markup characters in the ROM's name must reach the log as typed.
const char *const ROM_NAME = "a<b>&c.sfc";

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

// `chips`: what the ROM backup says it holds ("Flash chip 0 (2 MB)").
QStringList map_written_lines(const QString &backup, const QString &rom_backup,
                              const QString &chips) {
    return {QStringLiteral("msg:Unlock write..."), QStringLiteral("ok:Unlock write success"),
            QStringLiteral("msg:Check flash id..."), QStringLiteral("ok:Flash id supported."),
            QStringLiteral("msg:Back up the flash chips,please wait..."),
            QStringLiteral("msg:Map areas backed up to ") + backup,
            QStringLiteral("msg:%1 backed up to %2.").arg(chips, rom_backup),
            QStringLiteral("msg:Backup set %1 kept: Backups... in the window, or vantle-cli "
                           "restore %1, puts the cassette back as it was.")
                .arg(QFileInfo(backup).fileName().left(19)),
            // Said as the map is written, not before the backup.
            QStringLiteral("msg:Write Map file."), QStringLiteral("msg:Erase map,please wait..."),
            QStringLiteral("ok:Erase chip success."),
            QStringLiteral("msg:Flash map,please wait..."), QStringLiteral("msg:Flash finished."),
            QStringLiteral("msg:Check map,please wait..."), QStringLiteral("ok:Check map success."),
            QStringLiteral("ok:Write Map success.")};
}

// What the run says it replaces on the test's cassette, whose patterned bytes hold no menu
// and no game header.
QString replaced_line(bool both_chips, bool image_is_game = true) {
    return QStringLiteral("msg:The cassette holds no menu and no game header. %1: whatever %2 "
                          "holds will be replaced.")
        .arg(image_is_game ? QStringLiteral("This image is one game")
                           : QStringLiteral("This image is neither a game nor a cassette image"),
             both_chips ? QStringLiteral("both flash chips") : QStringLiteral("flash chip 0"));
}
// The end of the line that says what a failed Flash left: the backup set that undoes it.
QString put_back(const QString &backups) {
    return QStringLiteral(" Run Flash again, or put back the backup set %1 (Backups... in the "
                          "window, or vantle-cli restore %1) to put back what the cassette held.")
        .arg(QDir(backups).entryList({"*.json"}).value(0).left(19));
}
// Finding that out takes the signature and the two places a game header may be.
constexpr size_t CONTENTS_READS_NO_MENU = 3;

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
               const std::vector<std::string> &sim_args = {}, bool no_map_file = false,
               bool force = false, const QString &rom_file = QString()) {
        for (const QString &kept : QDir(backups.path()).entryList(QDir::Files))
            QFile::remove(backups.path() + QLatin1Char('/') + kept);
        SimCassette device;
        ASSERT_TRUE(device.set_rom(old_rom));
        ASSERT_TRUE(device.set_map(old_map));
        ASSERT_TRUE(device.start(sim_args)) << device.sim.error();
        device.backup_folder = backups.path();
        device.force_rom = force;
        ASSERT_TRUE(write_file(rom_path, rom));
        QFile::remove(map_path);
        if (!no_map_file) {
            ASSERT_TRUE(write_file(map_path, map));
        }

        log = device.run(OP_FLASH, rom_file.isEmpty() ? rom_path : rom_file, map_path);
        lines = log.lines();
        device.finish();
        trace = device.trace;
        rom_after = device.rom;
        map_after = device.map;
        const QStringList maps = QDir(backups.path()).entryList({"*.map"}, QDir::Files);
        const QStringList roms = QDir(backups.path()).entryList({"*.sfc"}, QDir::Files);
        backup = maps.size() == 1 ? backups.path() + QLatin1Char('/') + maps.first() : QString();
        rom_backup =
            roms.size() == 1 ? backups.path() + QLatin1Char('/') + roms.first() : QString();
        ASSERT_LE(maps.size(), 1);
        ASSERT_LE(roms.size(), 1);
        // Both files of one backup carry the same date and time.
        if (!backup.isEmpty() && !rom_backup.isEmpty()) {
            EXPECT_EQ(maps.first().left(20), roms.first().left(20));
        }
        ASSERT_EQ(rom_after.size(), int(ROM_SIZE));
        ASSERT_EQ(map_after.size(), 512);
    }

    QTemporaryDir dir, backups;
    const QString rom_path = dir.path() + QLatin1Char('/') + QLatin1String(ROM_NAME);
    const QString rom_shown = dir.path() + QLatin1Char('/') + QLatin1String(ROM_NAME);
    const QString map_path = dir.path() + QStringLiteral("/cart.map");
    const QByteArray old_rom = pattern(int(ROM_SIZE), 70);
    const QByteArray old_map = pattern(512, 80);
    const QByteArray new_map = pattern(512, 90);

    RunLog log;
    QStringList lines;
    std::vector<std::string> trace;
    QByteArray rom_after, map_after;
    QString backup;     // the map areas' backup the run kept, if any
    QString rom_backup; // the flash chips' backup the run kept, if any
};

struct RomCase {
    const char *name;
    QByteArray (*file)();
    int loaded; // what the load line reports
    int length; // bytes erased-to, programmed and verified (L)
    bool copier_header = false;
    bool force = false; // not a game: flashed only because it is forced
};
void PrintTo(const RomCase &c, std::ostream *os) {
    *os << c.name;
}

const RomCase rom_cases[] = {
    {"one_mb", [] { return game_rom(1 * MB, 1); }, 1 * MB, 1 * MB},
    // Padded with 0xFF up to the next 512 KB.
    {"one_point_two_mb", [] { return game_rom(1258291, 2); }, 1258291, 1536 * KB},
    {"three_mb_both_chips", [] { return game_rom(3 * MB, 3); }, 3 * MB, 3 * MB},
    // 0x00 is not what the erase leaves: that block is programmed like any other.
    {"four_mb_zero_last_block", [] { return game_rom(3584 * KB, 4) + QByteArray(512 * KB, '\0'); },
     4 * MB, 4 * MB},
    // Blank blocks the file holds for chip 1 are not programmed, but chip 1 is still erased so
    // that they read as the file has them.
    {"four_mb_second_chip_blank", [] { return game_rom(2 * MB, 6) + QByteArray(2 * MB, '\xFF'); },
     4 * MB, 2 * MB},
    // Block 0 is never dropped. No header: taken only when forced.
    {"all_ff_forced", [] { return QByteArray(1 * MB, '\xFF'); }, 1 * MB, 512 * KB, false, true},
    // 512 bytes more than a multiple of 32 KB: a copier's header, not part of the game. Whole
    // 4 MB after it, so the header is what lets the file in.
    {"copier_header_four_mb", [] { return pattern(512, 7) + game_rom(4 * MB, 5); }, 4 * MB, 4 * MB,
     true},
};

class FlashRom : public Flash, public ::testing::WithParamInterface<RomCase> {};

// The 0x1403 reads after the last programming request: the final check.
std::vector<sim::TraceCommand> check_reads(const std::vector<std::string> &trace) {
    size_t last_program = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].rfind("cmd 1405 ", 0) == 0)
            last_program = i;
    }
    return commands(std::vector<std::string>(trace.begin() + long(last_program), trace.end()),
                    0x1403);
}

TEST_P(FlashRom, CassetteHoldsTheTrimmedImage) {
    const RomCase &c = GetParam();
    const QByteArray file = c.file();
    const QByteArray image = c.copier_header ? file.mid(512) : file;
    ASSERT_NO_FATAL_FAILURE(flash(file, new_map, {}, false, c.force));
    const int L = c.length;
    // Chip 1 is erased only when the file reaches into it.
    const bool chip1_erased = c.loaded > 2 * MB;
    const int erased_end = chip1_erased ? 4 * MB : 2 * MB;

    QStringList loaded = loaded_lines(map_path, rom_shown, c.loaded, c.copier_header);
    if (c.force)
        loaded << QStringLiteral("msg:The ROM file (%1) is not a game or cassette image (%2 "
                                 "bytes, no game header found, neither a cassette image, a ROM "
                                 "nor a map file); flashed as it is, as asked.")
                      .arg(rom_shown)
                      .arg(c.loaded);
    const QStringList before_map = {replaced_line(chip1_erased, !c.force)};
    EXPECT_EQ(lines,
              with_report(loaded, image.left(c.loaded)) + init_lines() + before_map +
                  map_written_lines(backup, rom_backup,
                                    chip1_erased ? QStringLiteral("Flash chips 0 and 1 (4 MB)")
                                                 : QStringLiteral("Flash chip 0 (2 MB)")) +
                  QStringList{QStringLiteral("msg:Flash rom file.")} + rom_written_lines() +
                  QStringList{QStringLiteral("ok:Flash success.")});
    EXPECT_EQ(log.verdict(), 1);
    // What the map areas and the erased chips held before is kept.
    EXPECT_EQ(first_difference(read_file(backup), old_map), -1);
    EXPECT_EQ(first_difference(read_file(rom_backup), old_rom.left(erased_end)), -1);

    std::vector<std::pair<int, int>> progress = {{0, 1}};
    for (int done = 8 * KB; done <= erased_end; done += 8 * KB)
        progress.emplace_back(done, erased_end);
    progress.insert(progress.end(), {{0, 1}, {1, 2}, {2, 2}, {1, 2}, {2, 2}});
    progress.emplace_back(0, 1);
    for (int done = 64 * KB; done <= L; done += 64 * KB)
        progress.emplace_back(done, L);
    progress.emplace_back(0, 1);
    for (int done = 64 * KB; done <= erased_end; done += 64 * KB)
        progress.emplace_back(done, erased_end);
    EXPECT_EQ(log.progress(), progress);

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

    // The check reads every byte erased, the blank tail included; the backup read each chunk
    // of it twice before.
    const std::vector<sim::TraceCommand> verify = check_reads(trace);
    ASSERT_EQ(verify.size(), size_t(erased_end / (8 * KB)));
    for (const sim::TraceCommand &c : verify)
        EXPECT_EQ(c.field("len"), 8192u) << std::hex << c.field("addr");
    EXPECT_EQ(verify.front().field("addr"), 0xC00000u);
    EXPECT_EQ(verify.back().field("addr"), uint32_t(0xC00000 + erased_end - 8 * KB));
    EXPECT_EQ(commands(trace, 0x1403).size(),
              CONTENTS_READS_NO_MENU + size_t(3 * erased_end / (8 * KB)));

    // Every byte the file holds (up to 4 MB) is on the cassette.
    EXPECT_EQ(first_difference(rom_after.left(c.loaded), image.left(c.loaded)), -1);
    // Programmed up to L, erased to the end of the last chip used, untouched beyond.
    QByteArray want = image.left(L);
    want.append(QByteArray(L - want.size(), '\xFF'));
    want.append(QByteArray(erased_end - L, '\xFF'));
    want.append(old_rom.mid(erased_end));
    EXPECT_EQ(first_difference(rom_after, want), -1);
    EXPECT_EQ(first_difference(map_after, new_map), -1);
}

INSTANTIATE_TEST_SUITE_P(Flash, FlashRom, ::testing::ValuesIn(rom_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Flash, EveryDifferingBlockIsReportedAndTheVerifyGoesOn) {
    const QByteArray image = game_rom(1 * MB, 1);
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
    // Each names the first byte of its block that did not take: where, on which chip, what.
    const auto check_error = [&](int offset, int bit) {
        const uchar wrote = uchar(image[offset]);
        return QString::asprintf("err:Check error at 0x%06X (chip 0): wrote 0x%02X, read 0x%02X.",
                                 0xC00000 + offset, wrote, wrote ^ (1 << bit));
    };
    EXPECT_EQ(
        lines.mid(lines.size() - 6),
        (QStringList{check_error(0x10005, 0), check_error(0x30009, 6),
                     QStringLiteral("msg:Check finished."), QStringLiteral("err:Flash rom error."),
                     QStringLiteral("err:There is an error in the flash process."),
                     QStringLiteral("err:The map areas hold the new map; the new image is written "
                                    "but did not check out.") +
                         put_back(backups.path())}));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(log.reason(), check_error(0x10005, 0).mid(4)) << "the first difference";
    EXPECT_EQ(log.left(), lines.last().mid(4));
    EXPECT_EQ(check_reads(trace).size(), 256u);
    EXPECT_EQ(log.progress().back(), std::make_pair(2 * MB, 2 * MB));
}

// The erase alone is trusted with what the image leaves blank: a chip whose erase left stale
// bits there fails the check at that block.
TEST_F(Flash, StaleBitsInTheBlankTailFailTheCheck) {
    const QByteArray image = game_rom(1 * MB, 1);
    ASSERT_NO_FATAL_FAILURE(flash(image, new_map, {"--stale-after-erase", "D01234:81"}));
    // The byte keeps the old bits of the mask; a pattern byte with neither set would pass.
    ASSERT_NE(uchar(old_rom[0x101234]) & 0x81, 0x81) << "choose another byte for this seed";
    EXPECT_EQ(uchar(rom_after[0x101234]) | 0x7E, uchar(old_rom[0x101234]) | 0x7E);
    const QStringList tail = lines.mid(lines.size() - 5, 4);
    // The erase was to leave 0xFF there.
    EXPECT_EQ(tail, (QStringList{QString::asprintf("err:Check error at 0xD01234 (chip 0): wrote "
                                                   "0xFF, read 0x%02X.",
                                                   uchar(rom_after[0x101234])),
                                 QStringLiteral("msg:Check finished."),
                                 QStringLiteral("err:Flash rom error."),
                                 QStringLiteral("err:There is an error in the flash process.")}))
        << lines.join('\n').toStdString();
    EXPECT_EQ(log.verdict(), 0);
}

// A flash erase shows as its third command cycle: 0x80 for the chips, 0x77 for the map areas.
bool erase_sent(const std::vector<std::string> &trace, const char *setup) {
    for (const std::string &line : starting_with(trace, "cmd 0F03 bus_write_byte addr=")) {
        if (line.find("AAAA value=" + std::string(setup)) != std::string::npos)
            return true;
    }
    return false;
}

// Which file is offered as the ROM.
enum class RomPick { Own, MapItself, LinkToMap };

struct RefusedCase {
    const char *name;
    QByteArray (*rom)();
    QByteArray (*map)(); // nullptr: no map file at all
    std::vector<std::string> sim_args;
    RomPick pick = RomPick::Own;
    bool force = false;
    bool touches_device = false; // judged before the device is reached, unless true
    // The lines without the initialisation's, given the map's path and the ROM's path as shown.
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
     RomPick::Own,
     false,
     false,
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
     RomPick::Own,
     false,
     false,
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
     RomPick::Own,
     false,
     false,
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
     RomPick::Own,
     false,
     false,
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
     RomPick::Own,
     false,
     false,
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
     RomPick::Own,
     false,
     false,
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("err:Load rom file error: the map file (%1) cannot be "
                                        "used: it does not exist.")
                             .arg(map),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it is empty.")
                             .arg(rom)});
     }},
    // The map file picked in both dialogs. Forcing never gets past this.
    {"map_file_as_rom",
     [] { return QByteArray(); },
     [] { return pattern(512, 90); },
     {},
     RomPick::MapItself,
     true,
     false,
     [](const QString &map, const QString &) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("ok:Load rom (%1) 512 bytes.").arg(map),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it is the map file.")
                             .arg(map)});
     }},
    // The same file through a symbolic link.
    {"link_to_map_file_as_rom",
     [] { return QByteArray(); },
     [] { return pattern(512, 90); },
     {},
     RomPick::LinkToMap,
     false,
     false,
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("ok:Load rom (%1) 512 bytes.").arg(rom),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it is the map file.")
                             .arg(rom)});
     }},
    // A copy of a map file, or anything else too small to be a game, even when forced.
    {"rom_smaller_than_any_game",
     [] { return pattern(1 * KB, 12); },
     [] { return pattern(512, 90); },
     {},
     RomPick::Own,
     true,
     false,
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("ok:Load rom (%1) 1024 bytes.").arg(rom),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) cannot be "
                                        "used: it has 1024 bytes; a ROM has at least 32768 (a "
                                        "map file has 512).")
                             .arg(rom)});
     }},
    // A save file picked as the ROM: no header; only --force would take it.
    {"save_file_as_rom",
     [] { return pattern(32 * KB, 13); },
     [] { return pattern(512, 90); },
     {},
     RomPick::Own,
     false,
     false,
     [](const QString &map, const QString &rom) {
         return refused({QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                         QStringLiteral("ok:Load rom (%1) 32768 bytes.").arg(rom),
                         QStringLiteral("err:Load rom file error: the ROM file (%1) is not a game "
                                        "or cassette image (32768 bytes, no game header found, "
                                        "the size of a save file); vantle-cli --force flashes it "
                                        "anyway.")
                             .arg(rom)});
     }},
    // Both files are good, but writing is enabled only by the fourth port command 2: the map
    // half fails before it changes anything, and the ROM half does not change the cassette
    // on its own.
    {"write_unlock_fails_for_the_map",
     [] { return game_rom(512 * KB, 11); },
     [] { return pattern(512, 90); },
     {"--write-enable-after", "4"},
     RomPick::Own,
     false,
     true,
     [](const QString &map, const QString &rom) {
         return QStringList{QStringLiteral("ok:Load map (%1) 512 bytes.").arg(map),
                            QStringLiteral("ok:Load rom (%1) 524288 bytes.").arg(rom),
                            QStringLiteral("msg:Unlock write..."),
                            QStringLiteral("err:Unlock write error"),
                            QStringLiteral("err:Nothing was written; the cassette is as it was.")};
     }},
};

class FlashRefused : public Flash, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FlashRefused, NothingOnTheCassetteChanges) {
    const RefusedCase &c = GetParam();
    const QString link_path = dir.path() + QStringLiteral("/link-to-map.sfc");
    QString rom_file, shown = rom_shown;
    if (c.pick == RomPick::MapItself) {
        rom_file = shown = map_path;
    } else if (c.pick == RomPick::LinkToMap) {
        QFile::remove(link_path);
        ASSERT_TRUE(QFile::link(map_path, link_path));
        rom_file = shown = link_path;
    }
    ASSERT_NO_FATAL_FAILURE(
        flash(c.rom(), c.map ? c.map() : QByteArray(), c.sim_args, !c.map, c.force, rom_file));

    // The device's own lines, when it was reached at all, come after the files' judgement.
    QStringList got = lines;
    const int init_at = got.indexOf(init_lines().first());
    EXPECT_EQ(init_at >= 0, c.touches_device) << lines.join('\n').toStdString();
    // So is what the run found on the cassette, which these cases do not change.
    if (init_at >= 0) {
        got = got.mid(0, init_at) + got.mid(init_at + init_lines().size());
        EXPECT_EQ(got.value(init_at), replaced_line(false));
        got.removeAt(init_at);
    }
    const QByteArray rom_bytes = c.pick == RomPick::Own ? c.rom() : c.map();
    EXPECT_EQ(got, with_report(c.after_init(map_path, shown), rom_bytes));
    EXPECT_EQ(log.verdict(), 0);
    if (!c.touches_device) {
        EXPECT_TRUE(starting_with(trace, "cmd ").empty()) << "a refused file cost a request";
    }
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
        ASSERT_NO_FATAL_FAILURE(flash(game_rom(512 * KB, 12), new_map, {"--erase-never-ready"}));
        const qint64 spent = clock.elapsed();

        const QStringList tail = lines.mid(lines.indexOf(QStringLiteral("msg:Write Map file.")));
        EXPECT_EQ(tail.mid(tail.size() - 7),
                  (QStringList{QStringLiteral("msg:Erase map,please wait..."), b.line,
                               QStringLiteral("err:Erase map failed."),
                               QStringLiteral("err:Write Map error."),
                               QStringLiteral("err:The ROM is not written."),
                               QStringLiteral("err:There is an error in the flash process."),
                               QStringLiteral("err:The map areas may be partly erased; the ROM is "
                                              "as it was.") +
                                   put_back(backups.path())}));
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
        image += game_rom(64 * KB, 13);
    ASSERT_NO_FATAL_FAILURE(flash(image, new_map));
    ASSERT_EQ(log.verdict(), 1);
    const std::vector<std::string> baseline = trace;

    struct Gone {
        const char *where;
        long unplug_after;
        QString line;
        QString state;
    };
    const Gone cases[] = {
        // After two whole program requests.
        {"programming", sectors_before(baseline, "cmd 1405 ") + 2 * 171,
         QStringLiteral("err:Flash rom failed at 131072: the device did not take the request "
                        "(No such device)."),
         QStringLiteral("err:The map areas hold the new map; chip 0 is erased and holds the new "
                        "image up to 131072.")},
        {"verify", sectors_before(baseline, "cmd 1405 ") + 8 * 171,
         QStringLiteral("err:Check flash failed at 0: the device did not answer (No such "
                        "device)."),
         QStringLiteral("err:The map areas hold the new map; the new image is written but did "
                        "not check out.")},
    };
    for (const Gone &c : cases) {
        SCOPED_TRACE(c.where);
        SimCassette cassette;
        QTemporaryDir kept;
        cassette.backup_folder = kept.path();
        // The cassette of the baseline run, so that the requests before the unplug are the same.
        ASSERT_TRUE(cassette.set_rom(old_rom));
        ASSERT_TRUE(cassette.start({"--unplug-after", std::to_string(c.unplug_after)}))
            << cassette.sim.error();
        const RunLog gone = cassette.run(OP_FLASH, rom_path, map_path);
        const QStringList got = gone.lines();
        EXPECT_TRUE(got.contains(c.line)) << got.join('\n').toStdString();
        EXPECT_TRUE(got.contains(
            QStringLiteral("err:The device did not answer (%1).").arg(QString::fromLatin1(strerror(ENODEV)))));
        EXPECT_FALSE(got.contains(QStringLiteral("ok:Check flash success.")));
        EXPECT_EQ(got.mid(got.size() - 3),
                  (QStringList{QStringLiteral("err:Flash rom error."),
                               QStringLiteral("err:There is an error in the flash process."),
                               c.state + put_back(kept.path())}));
        EXPECT_EQ(gone.verdict(), 0);
    }
}

} // namespace

namespace {

// Three runs of one image: the second keeps what the first wrote, the third finds that very
// image already kept and stores no second copy.
TEST_F(Flash, AnIdenticalRomBackupIsStoredOnce) {
    SimCassette device;
    ASSERT_TRUE(device.set_rom(old_rom));
    ASSERT_TRUE(device.start()) << device.sim.error();
    device.backup_folder = backups.path();
    const QByteArray image = game_rom(1 * MB, 21);
    ASSERT_TRUE(write_file(rom_path, image));
    ASSERT_TRUE(write_file(map_path, new_map));
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(device.run(OP_FLASH, rom_path, map_path).verdict(), 1) << run;
    ASSERT_TRUE(device.finish());

    const QStringList roms =
        QDir(backups.path()).entryList({"*_rom*.sfc"}, QDir::Files, QDir::Name);
    ASSERT_EQ(roms.size(), 2) << roms.join(' ').toStdString();
    const QByteArray written = image.left(1 * MB) + QByteArray(1 * MB, '\xFF');
    const QString second =
        backups.path() + '/' +
        (first_difference(read_file(backups.path() + '/' + roms[0]), old_rom.left(2 * MB)) == -1
             ? roms[1]
             : roms[0]);
    EXPECT_EQ(first_difference(read_file(second), written), -1);
    EXPECT_TRUE(device.logs.contains(
        QStringLiteral("msg:Flash chip 0 (2 MB) already backed up in %1.").arg(second)))
        << device.logs.join('\n').toStdString();
    // Three map backups all the same: they are small and each names its run's time.
    EXPECT_EQ(QDir(backups.path()).entryList({"*.map"}, QDir::Files).size(), 3);
}

// The window's question comes after the cassette is read and before anything is written: it
// says what will be replaced, No changes nothing, Yes flashes.
TEST_F(Flash, TheQuestionSaysWhatIsReplacedAndNoChangesNothing) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        SimCassette device;
        ASSERT_TRUE(device.set_rom(old_rom));
        ASSERT_TRUE(device.set_map(old_map));
        ASSERT_TRUE(device.start()) << device.sim.error();
        device.backup_folder = backups.path();
        // A headerless image: the one question also says so.
        const QByteArray image = pattern(64 * KB, 22);
        ASSERT_TRUE(write_file(rom_path, image));
        ASSERT_TRUE(write_file(map_path, new_map));
        QStringList asked;
        device.ask_user = [&](const QString &question) {
            asked << question;
            return answer;
        };
        const RunLog log = device.run(OP_FLASH, rom_path, map_path);
        ASSERT_TRUE(device.finish());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(
            QStringLiteral("The ROM file does not look like a game or a cassette image: 65536 "
                           "bytes, no game header found, the size of a save file.\n\n") +
            replaced_line(false, false).mid(4) + QStringLiteral("\n\nFlash ")))
            << asked[0].toStdString();
        EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(backups.path())));
        if (!answer) {
            // The user's choice, in a plain line.
            EXPECT_EQ(log.lines().last(),
                      QStringLiteral("msg:Not flashed: the answer was No. Nothing was written; "
                                     "the cassette is as it was."));
            EXPECT_TRUE(log.declined());
            // Looked at, never erased nor programmed.
            EXPECT_TRUE(starting_with(device.trace, "cmd 1405 ").empty());
            EXPECT_TRUE(starting_with(device.trace, "cmd 1406 ").empty());
            for (const std::string &line : device.trace)
                EXPECT_EQ(line.find("value=80"), std::string::npos) << line;
            EXPECT_EQ(first_difference(device.rom, old_rom), -1);
            EXPECT_EQ(first_difference(device.map, old_map), -1);
            EXPECT_EQ(log.verdict(), 0);
        } else {
            EXPECT_EQ(log.verdict(), 1) << log.lines().join('\n').toStdString();
            EXPECT_EQ(first_difference(device.rom.left(64 * KB), image), -1);
        }
    }
}

// The bar is told which pass it counts, each before its first step, in the order they run.
TEST_F(Flash, EachPassIsNamedBeforeItsProgress) {
    SimCassette device;
    ASSERT_TRUE(device.start()) << device.sim.error();
    device.backup_folder = backups.path();
    ASSERT_TRUE(write_file(rom_path, game_rom(512 * KB, 23)));
    ASSERT_TRUE(write_file(map_path, new_map));
    DumpThread worker;
    worker.inputs.file_name = rom_path;
    worker.inputs.map_file_name = map_path;
    worker.inputs.backup_folder = backups.path();
    // Straight from the worker's thread, so each name lands among the log's lines in order.
    QStringList said;
    std::mutex lock;
    QObject::connect(
        &worker, &DumpThread::progress_pass, &worker,
        [&](const QString &what) {
            const std::lock_guard<std::mutex> hold(lock);
            said << what;
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &DumpThread::msg, &worker,
        [&](const QString &line) {
            const std::lock_guard<std::mutex> hold(lock);
            if (line.endsWith(QLatin1String("please wait...")))
                said << line;
        },
        Qt::DirectConnection);
    const RunLog log = device.run_on(worker, OP_FLASH);
    ASSERT_TRUE(device.finish());
    EXPECT_EQ(log.verdict(), 1) << log.lines().join('\n').toStdString();
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(said,
              (QStringList{QStringLiteral(" Initial menu, please wait..."),
                           QStringLiteral("Back up the flash chips,please wait..."),
                           QStringLiteral("Backup"), QStringLiteral("Erase map,please wait..."),
                           QStringLiteral("Flash map,please wait..."), QStringLiteral("Map"),
                           QStringLiteral("Check map,please wait..."),
                           QStringLiteral("Erase chip,please wait..."),
                           QStringLiteral("Flash rom,please wait..."), QStringLiteral("Write"),
                           QStringLiteral("Check flash,please wait..."), QStringLiteral("Check")}));
}

// Once everything is written, Cancel stops only the final check, and the verdict says what
// the cassette holds.
TEST_F(Flash, CancelDuringTheFinalCheckStopsTheCheck) {
    SimCassette device;
    ASSERT_TRUE(device.start()) << device.sim.error();
    device.backup_folder = backups.path();
    ASSERT_TRUE(write_file(rom_path, game_rom(1 * MB, 23)));
    ASSERT_TRUE(write_file(map_path, new_map));
    bool checking = false;
    const RunLog log = device.run_watched(
        OP_FLASH, rom_path, map_path, [&](DumpThread &worker, const RunEvent &e) {
            if (e.kind == RunEvent::Msg && e.text == QStringLiteral("Check flash,please wait..."))
                checking = true;
            else if (checking && e.kind == RunEvent::Progress && e.a == 128 * KB)
                worker.canceled();
        });
    ASSERT_TRUE(device.finish());
    const QStringList lines = log.lines();
    // What the cassette holds, and nothing that reads as an error in the write.
    EXPECT_EQ(lines.last(),
              QStringLiteral("err:The cassette holds the new image; the check was stopped."))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("error")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(log.reason(),
              QStringLiteral("The cassette holds the new image; the check was stopped."));
    EXPECT_EQ(log.left(), QString());
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_LT(check_reads(device.trace).size(), 256u);
}

} // namespace

namespace {

// Three Flashes, of which the last two find the chips holding the same image (kept once, and
// referred to by the third set), and a Write SRAM: each set is listed whole and put back byte
// for byte, the set that shares its chip image included, and each putting back keeps a set of
// what it overwrote in turn.
TEST_F(Flash, EverySetIsPutBackByteForByte) {
    const QByteArray old_sram = pattern(int(SRAM_SIZE), 71);
    SimCassette device;
    ASSERT_TRUE(device.set_rom(old_rom));
    ASSERT_TRUE(device.set_map(old_map));
    ASSERT_TRUE(device.set_sram(old_sram));
    ASSERT_TRUE(device.start()) << device.sim.error();
    device.backup_folder = backups.path();
    const QByteArray image = game_rom(1 * MB, 31);
    const QByteArray map_1 = pattern(512, 91), map_2 = pattern(512, 92);
    const QString save_path = dir.path() + QStringLiteral("/new.srm");
    ASSERT_TRUE(write_file(rom_path, image));
    ASSERT_TRUE(write_file(save_path, pattern(int(SRAM_SIZE), 72)));
    for (const QByteArray &map : {map_1, map_1, map_2}) {
        ASSERT_TRUE(write_file(map_path, map));
        ASSERT_EQ(device.run(OP_FLASH, rom_path, map_path).verdict(), 1);
    }
    ASSERT_EQ(device.run(OP_WRITE_SRAM, save_path).verdict(), 1);

    // Newest first: the save, then the third, second and first Flash.
    const std::vector<BackupSet> sets = list_backup_sets(backups.path());
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0].operation, QStringLiteral("write-sram"));
    for (const BackupSet &set : sets) {
        EXPECT_EQ(check_backup_set(set), QString()) << set.id.toStdString();
        EXPECT_EQ(set.device, QStringLiteral("SFC_KVB05_FW307"));
    }
    const BackupFile *third_chips = sets[1].file(QStringLiteral("chips"));
    const BackupFile *second_chips = sets[2].file(QStringLiteral("chips"));
    ASSERT_TRUE(third_chips && second_chips);
    EXPECT_TRUE(third_chips->shared);
    EXPECT_EQ(third_chips->name, second_chips->name);
    EXPECT_EQ(QDir(backups.path()).entryList({"*.sfc"}, QDir::Files).size(), 2);
    // What the first Flash found: the cassette's own first chip, no menu on it.
    EXPECT_EQ(read_file(sets[3].path_of(*sets[3].file(QStringLiteral("chips")))),
              old_rom.left(2 * MB));

    const QByteArray flashed = image + QByteArray(1 * MB, '\xFF');
    const struct {
        const BackupSet &set;
        QByteArray chip0, map, sram; // what the cassette then holds; empty: as before
    } restores[] = {
        {sets[1], flashed, map_1, {}},
        {sets[0], {}, {}, old_sram},
        {sets[3], old_rom.left(2 * MB), old_map, {}},
    };
    for (const auto &r : restores) {
        SCOPED_TRACE(r.set.id.toStdString());
        DumpThread worker;
        worker.inputs.backup_folder = backups.path();
        worker.restore(r.set);
        const RunLog log = device.run_on(worker, worker.inputs.op);
        EXPECT_EQ(log.verdict(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.lines().value(0).startsWith(
            QStringLiteral("msg:Put back the backup set %1 (").arg(r.set.id)));
    }
    ASSERT_TRUE(device.finish());
    // Whole again: the chip the Flashes erased, the other one never touched, both map areas,
    // the save memory.
    EXPECT_EQ(first_difference(device.rom, old_rom), -1);
    EXPECT_EQ(first_difference(device.map, old_map), -1);
    EXPECT_EQ(first_difference(device.sram, old_sram), -1);

    // Each putting back kept what it overwrote, and says which set it put back.
    const std::vector<BackupSet> after = list_backup_sets(backups.path());
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[0].restores, sets[3].id);
    EXPECT_EQ(read_file(after[0].path_of(*after[0].file(QStringLiteral("map")))), map_1);
    EXPECT_EQ(after[1].restores, sets[0].id);
    EXPECT_EQ(after[2].restores, sets[1].id);
    EXPECT_EQ(read_file(after[2].path_of(*after[2].file(QStringLiteral("map")))), map_2);
}

} // namespace
