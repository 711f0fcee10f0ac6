// What the user hands the client that it cannot use as it is: ROM, map and save files that
// are missing, empty, directories, unreadable, too short, too long or huge; file names with
// blanks, letters beyond ASCII and markup characters; save targets that cannot be written
// whole; identity records that are not what a device normally reports. Each gets a clear
// line, and nothing is lost: a refused file never gets the cassette erased, and what a run
// writes is exactly what it says it writes.
#include "tests/reliability/reliability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace reliability;

namespace {

constexpr qint64 MB = 1024 * 1024;

// What the cassette holds before a run: known_rom(), this map and this save memory.
const QByteArray old_map = pattern(512, 41);
const QByteArray old_sram = pattern(SRAM_BYTES, 42);

bool start_known(SimCassette &device, const std::vector<std::string> &options = {}) {
    return device.set_rom(known_rom()) && device.set_map(old_map) && device.set_sram(old_sram) &&
           device.start(options);
}

// A flash erase shows as its third command cycle: 0x80 for the chips, 0x77 for the map areas.
bool erased(const Trace &trace, uint8_t setup) {
    for (const sim::TraceCommand &c : commands(trace, 0x0F03)) {
        if ((c.field("addr") & 0xFFFF) == 0xAAAA && c.field("value") == setup)
            return true;
    }
    return false;
}

bool all_bytes(const QByteArray &bytes, char value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](char b) { return b == value; });
}

bool running_as_root() {
    return ::geteuid() == 0;
}

// ---- files to read -----------------------------------------------------------------------------

enum class Made { Missing, Empty, Directory, Unreadable, Bytes, Sparse };

struct InputCase {
    const char *name;
    Made made;
    qint64 size; // Bytes, Sparse
    // Bytes each role takes from the file; 0 = refused.
    int map_used, rom_used, save_used;
    // The ROM bytes that reach the cassette: trailing blank blocks are left erased.
    int rom_programmed;
};
void PrintTo(const InputCase &c, std::ostream *os) {
    *os << c.name;
}

const InputCase input_cases[] = {
    {"missing", Made::Missing, 0, 0, 0, 0, 0},
    {"empty", Made::Empty, 0, 0, 0, 0, 0},
    {"directory", Made::Directory, 0, 0, 0, 0, 0},
    {"unreadable", Made::Unreadable, 4 * MB, 0, 0, 0, 0},
    // A map must be exactly whole; a ROM is at least the smallest game, and a save leaves the
    // rest of the save memory alone.
    {"one_byte", Made::Bytes, 1, 0, 0, 1, 0},
    {"one_short_of_a_map", Made::Bytes, 511, 0, 0, 511, 0},
    {"exactly_a_map", Made::Bytes, 512, 512, 0, 512, 0},
    // A save file picked as the ROM: no game header, so not flashed unless forced.
    {"exactly_a_save", Made::Bytes, 32 * 1024, 0, 0, SRAM_BYTES, 0},
    // A ROM larger than the cassette is refused, never cut; a save larger than the save
    // memory too.
    {"five_mb", Made::Bytes, 5 * MB, 0, 0, 0, 0},
    {"one_gb_sparse", Made::Sparse, 1024 * MB, 0, 0, 0, 0},
};

class InputFile : public ::testing::TestWithParam<InputCase> {
protected:
    void SetUp() override {
        VANTLE_REQUIRE_FUSE();
        const InputCase &c = GetParam();
        if (c.made == Made::Unreadable && running_as_root())
            GTEST_SKIP() << "running as root, which reads files of mode 000 all the same";
        path = dir.path() + QStringLiteral("/input file.bin");
        QFile f(path);
        switch (c.made) {
        case Made::Missing:
            return;
        case Made::Directory:
            ASSERT_TRUE(QDir().mkdir(path));
            return;
        case Made::Empty:
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            return;
        case Made::Unreadable:
        case Made::Bytes:
            contents = pattern(int(c.size), 43);
            ASSERT_TRUE(write_file(path, contents));
            if (c.made == Made::Unreadable) {
                ASSERT_TRUE(f.setPermissions(QFileDevice::Permissions()));
            }
            return;
        case Made::Sparse:
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(c.size)); // ftruncate
            contents = QByteArray(4 * int(MB), '\0');
            return;
        }
    }

    QTemporaryDir dir;
    QString path;
    QByteArray contents; // the file's first bytes (at most 4 MB)
};

// The file as the map beside a good ROM, then as the ROM beside a good map: either role
// refused means nothing at all is erased.
TEST_P(InputFile, FlashTakesWhatItCanAndErasesNothingForARefusedFile) {
    const InputCase &c = GetParam();
    const QString good_map = dir.path() + QStringLiteral("/good.map");
    const QString good_rom = dir.path() + QStringLiteral("/good.sfc");
    ASSERT_TRUE(write_file(good_map, pattern(512, 44)));
    ASSERT_TRUE(write_file(good_rom, game_rom(512 * 1024, 45)));
    for (const bool as_map : {true, false}) {
        SCOPED_TRACE(as_map ? "as the map" : "as the ROM");
        SimCassette device;
        ASSERT_TRUE(start_known(device)) << device.sim.error();
        const RunLog log = device.run(OP_FLASH, as_map ? good_rom : path, as_map ? path : good_map);
        ASSERT_TRUE(device.finish());
        const QStringList lines = log.lines();
        const std::string shown = lines.join('\n').toStdString();
        const int used = as_map ? c.map_used : c.rom_used;
        EXPECT_EQ(log.verdict(), used ? 1 : 0) << shown;

        if (!used) {
            const QString refusal =
                QStringLiteral("err:Load rom file error: the %1 file (%2) ")
                    .arg(as_map ? QStringLiteral("map") : QStringLiteral("ROM"), path);
            EXPECT_EQ(lines.filter(refusal).size(), 1) << shown;
            EXPECT_FALSE(erased(device.trace, 0x77)) << "the map areas were erased";
            EXPECT_FALSE(erased(device.trace, 0x80)) << "the chips were erased";
            EXPECT_TRUE(device.map == old_map) << "the cassette's map changed";
            EXPECT_TRUE(device.rom == QByteArray(reinterpret_cast<const char *>(known_rom().data()),
                                                 int(known_rom().size())))
                << "the cassette's ROM changed";
        } else if (as_map) {
            EXPECT_TRUE(lines.contains(QStringLiteral("ok:Load map (%1) 512 bytes.").arg(path)))
                << shown;
            EXPECT_TRUE(device.map == contents) << "the cassette's map is the file's";
        } else {
            EXPECT_TRUE(lines.contains(
                QStringLiteral("ok:Load rom (%1) %2 bytes.").arg(path).arg(c.rom_used)))
                << shown;
            const int n = c.rom_programmed;
            EXPECT_TRUE(device.rom.left(n) == contents.left(n));
            // The rest of the erased first chip stays erased.
            EXPECT_TRUE(all_bytes(device.rom.mid(n, int(2 * MB) - n), '\xFF'));
        }
    }
}

TEST_P(InputFile, WriteSramTakesWhatItCanAndSendsNothingForARefusedFile) {
    const InputCase &c = GetParam();
    SimCassette device;
    ASSERT_TRUE(start_known(device)) << device.sim.error();
    const RunLog log = device.run(OP_WRITE_SRAM, path);
    ASSERT_TRUE(device.finish());
    const QStringList lines = log.lines();
    const std::string shown = lines.join('\n').toStdString();

    if (c.save_used) {
        EXPECT_EQ(log.verdict(), 1) << shown;
        EXPECT_TRUE(lines.contains(QStringLiteral("msg:Load sram %1 bytes.").arg(c.save_used)))
            << shown;
        EXPECT_TRUE(device.sram.left(c.save_used) == contents.left(c.save_used));
        EXPECT_TRUE(device.sram.mid(c.save_used) == old_sram.mid(c.save_used))
            << "the save memory past the file changed";
    } else {
        EXPECT_EQ(log.verdict(), 0) << shown;
        EXPECT_TRUE(lines
                        .filter(QStringLiteral("err:Load sram file error: the save file (%1) "
                                               "cannot be used: ")
                                    .arg(path))
                        .size() == 1)
            << shown;
        EXPECT_EQ(lines.last(),
                  QStringLiteral("err:Nothing was written; the save memory is as it was."));
        // Judged before the device is reached at all.
        EXPECT_TRUE(starting_with(device.trace, "cmd ").empty());
        EXPECT_TRUE(device.sram == old_sram);
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, InputFile, ::testing::ValuesIn(input_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- names ---------------------------------------------------------------------------------

struct NameCase {
    const char *name;
    const char *base;  // the file name the user chose, without ".sfc"
    const char *shown; // how the log must show it
};
void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.name;
}

const NameCase name_cases[] = {
    {"blanks", "my cart  dump", "my cart  dump"},
    {"beyond_ascii", "Spiel für Zoë – ゲーム", "Spiel für Zoë – ゲーム"},
    {"markup", "<b>cart<b> & \"co\"", "<b>cart<b> & \"co\""},
    // What the log's own texts use as placeholders.
    {"placeholders", "cart %1 %2 100%", "cart %1 %2 100%"},
};

class Names : public ::testing::TestWithParam<NameCase> {};

// Every file goes out and comes back under exactly the name chosen, and the log shows that
// name as text.
TEST_P(Names, SavedAndLoadedUnderTheChosenNameAndShownAsText) {
    VANTLE_REQUIRE_FUSE();
    const NameCase &c = GetParam();
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/in and out");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString base = dir + QLatin1Char('/') + QString::fromUtf8(c.base);
    const QString shown = dir + QLatin1Char('/') + QString::fromUtf8(c.shown);

    SimCassette device;
    ASSERT_TRUE(start_known(device)) << device.sim.error();
    const auto succeeds = [&device](int op, const QString &file, const QString &map) {
        const RunLog log = device.run(op, file, map);
        EXPECT_EQ(log.verdict(), 1) << log.lines().join('\n').toStdString();
    };
    succeeds(OP_DUMP_ALL, base + QStringLiteral(".sfc"), QString());
    succeeds(OP_DUMP_MAP, QString(), base + QStringLiteral(".map"));
    succeeds(OP_READ_SRAM, base + QStringLiteral(".srm"), QString());
    succeeds(OP_WRITE_SRAM, base + QStringLiteral(".srm"), QString());

    // The menu, the 512 KB game and the 1 MB game, each under the base name and its CRC-32.
    const std::vector<uint8_t> rom = known_rom();
    const struct {
        uint32_t offset, length;
    } entries[] = {{0, 512 * KB}, {0x80000, 512 * KB}, {0x100000, 1024 * KB}};
    QStringList expected_files = {QString::fromUtf8(c.base) + QStringLiteral(".map"),
                                  QString::fromUtf8(c.base) + QStringLiteral(".srm")};
    QString game; // the 512 KB game's file, flashed back below
    for (const auto &e : entries) {
        const QString suffix =
            QLatin1Char('_') + crc_hex(zlib_crc(rom.data() + e.offset, e.length)) + ".sfc";
        expected_files << QString::fromUtf8(c.base) + suffix;
        EXPECT_TRUE(device.logs.contains(QStringLiteral("msg:Save rom to file %1(%2 bytes)")
                                             .arg(shown + suffix, QString::number(e.length))))
            << (shown + suffix).toStdString();
        if (e.offset == 0x80000)
            game = base + suffix;
    }
    expected_files.sort();
    EXPECT_EQ(files_in(dir), expected_files);
    EXPECT_TRUE(device.logs.contains(QStringLiteral("msg:Save file to:") + shown + ".map"));
    EXPECT_TRUE(device.logs.contains(QStringLiteral("msg:Save file success.") + shown + ".srm"));
    EXPECT_TRUE(device.logs.contains(QStringLiteral("msg:Write sram from: ") + shown + ".srm"));

    // The known cassette's games are patterns without a game header.
    device.force_rom = true;
    succeeds(OP_FLASH, game, base + QStringLiteral(".map"));
    EXPECT_TRUE(device.logs.contains(
        QStringLiteral("ok:Load rom (%1) 524288 bytes.").arg(shown + game.mid(base.size()))));
    EXPECT_TRUE(device.logs.contains(
        QStringLiteral("ok:Load map (%1) 512 bytes.").arg(shown + QStringLiteral(".map"))));
    ASSERT_TRUE(device.finish());

    EXPECT_TRUE(read_file(base + QStringLiteral(".map")) == device.map);
    EXPECT_TRUE(device.sram == old_sram) << "the save file went back unchanged";
    EXPECT_TRUE(device.rom.left(512 * KB) ==
                QByteArray(reinterpret_cast<const char *>(rom.data()) + 0x80000, 512 * KB))
        << "the game went back as the first 512 KB";
}

INSTANTIATE_TEST_SUITE_P(BadInput, Names, ::testing::ValuesIn(name_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- files to write ------------------------------------------------------------------------

// Caps the size of any file this process writes while it lives; a write past the cap fails
// (EFBIG) as it would on a full disk.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = saved_;
        cap.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &cap) == 0;
    }
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
    bool ok_ = false;
};

// Where the save goes: a folder stands in its place, or a file-size limit cuts it short, in a
// folder that is empty or that already holds an earlier file under the name; or that earlier
// file is read-only (no write bit for anyone), which keeps it even from root.
enum class Target { Directory, CutShort, CutShortOverEarlier, ReadOnlyEarlier };

struct OutputCase {
    const char *name;
    int op;
    Target target;
    long cap;          // CutShort: the most bytes any file may take
    const char *line;  // %1: the path
    QStringList saved; // files that were written whole before the failure
};
void PrintTo(const OutputCase &c, std::ostream *os) {
    *os << c.name;
}

QString game_file(uint32_t offset, uint32_t length) {
    const std::vector<uint8_t> rom = known_rom();
    return QStringLiteral("cart_") + crc_hex(zlib_crc(rom.data() + offset, length)) + ".sfc";
}

const OutputCase output_cases[] = {
    {"dump_4mb_into_a_directory",
     OP_DUMP_4MB,
     Target::Directory,
     0,
     "err:Cannot write file %1 (Is a directory).",
     {}},
    {"dump_map_into_a_directory",
     OP_DUMP_MAP,
     Target::Directory,
     0,
     "err:Cannot write file %1 (Is a directory).",
     {}},
    {"read_sram_into_a_directory",
     OP_READ_SRAM,
     Target::Directory,
     0,
     "err:Save file error: %1 (Is a directory)",
     {}},
    // The menu and the first game fit; the 1 MB game does not.
    {"dump_all_disk_full_in_the_last_game",
     OP_DUMP_ALL,
     Target::CutShort,
     600 * KB,
     "err:Cannot write file %1 (File too large).",
     {game_file(0, 512 * KB), game_file(0x80000, 512 * KB)}},
    {"read_sram_disk_full",
     OP_READ_SRAM,
     Target::CutShort,
     10000,
     "err:Save file error: %1 (File too large)",
     {}},
    // The earlier file under the name is kept exactly as it was.
    {"dump_4mb_disk_full_over_an_earlier_dump",
     OP_DUMP_4MB,
     Target::CutShortOverEarlier,
     1024 * KB,
     "err:Cannot write file %1 (File too large).",
     {}},
    {"read_sram_disk_full_over_an_earlier_save",
     OP_READ_SRAM,
     Target::CutShortOverEarlier,
     10000,
     "err:Save file error: %1 (File too large)",
     {}},
    {"dump_4mb_over_a_read_only_file",
     OP_DUMP_4MB,
     Target::ReadOnlyEarlier,
     0,
     "err:Cannot write file %1 (Permission denied).",
     {}},
    {"dump_map_over_a_read_only_file",
     OP_DUMP_MAP,
     Target::ReadOnlyEarlier,
     0,
     "err:Cannot write file %1 (Permission denied).",
     {}},
    {"read_sram_over_a_read_only_file",
     OP_READ_SRAM,
     Target::ReadOnlyEarlier,
     0,
     "err:Save file error: %1 (Permission denied)",
     {}},
};

class OutputFile : public ::testing::TestWithParam<OutputCase> {};

// A file that could not be written whole is not left behind, since its name or place would
// pass it off as a good one; an earlier file under the name stays as it was.
TEST_P(OutputFile, FailsAndLeavesNoFileThatLooksSaved) {
    VANTLE_REQUIRE_FUSE();
    const OutputCase &c = GetParam();
    QTemporaryDir tmp;
    const QString target = tmp.path() + QStringLiteral("/cart.sfc");
    if (c.target == Target::Directory) {
        ASSERT_TRUE(QDir().mkdir(target));
    }
    const QByteArray earlier = pattern(4000, 46);
    if (c.target == Target::CutShortOverEarlier || c.target == Target::ReadOnlyEarlier) {
        ASSERT_TRUE(write_file(target, earlier));
    }
    if (c.target == Target::ReadOnlyEarlier) {
        ASSERT_TRUE(
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }

    SimCassette device;
    ASSERT_TRUE(start_known(device)) << device.sim.error();
    RunLog log;
    {
        const FileSizeCap cap(c.cap == 0 ? RLIM_INFINITY : rlim_t(c.cap));
        ASSERT_TRUE(cap.ok());
        log = c.op == OP_DUMP_MAP ? device.run(c.op, QString(), target) : device.run(c.op, target);
    }
    ASSERT_TRUE(device.finish());
    const QStringList lines = log.lines();
    const std::string shown = lines.join('\n').toStdString();
    EXPECT_EQ(log.verdict(), 0) << shown;

    // The failing file is the one after the last saved (Dump All names it by its CRC).
    QString failed = target;
    if (c.op == OP_DUMP_ALL)
        failed = tmp.path() + QLatin1Char('/') + game_file(0x100000, 1024 * KB);
    // After the failure, a Dump All that saved games before it says they were verified.
    QStringList last = {QString::fromLatin1(c.line).arg(failed)};
    if (c.op == OP_DUMP_ALL && !c.saved.isEmpty()) {
        last << QStringLiteral(
            "msg:Verified: the menu, its directory and every chunk read twice and equal.");
        // And where those went: the menu first, then the games, none of them titled here.
        last << QStringLiteral("msg:Saved in %1: %2 files.").arg(tmp.path()).arg(c.saved.size());
        for (int i = 0; i < c.saved.size(); ++i)
            last << QStringLiteral("msg:%1: %2, 512 KB")
                        .arg(c.saved[i], i == 0 ? QStringLiteral("the menu")
                                                : QStringLiteral("no game header"));
    }
    EXPECT_EQ(lines.mid(lines.size() - last.size()), last) << shown;

    QStringList expected = c.saved;
    if (c.target != Target::CutShort)
        expected << QStringLiteral("cart.sfc");
    expected.sort();
    // Hidden names too: a temporary file left behind would count.
    EXPECT_EQ(
        QDir(tmp.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        expected);
    if (c.target == Target::Directory) {
        EXPECT_TRUE(QFileInfo(target).isDir());
    }
    if (c.target == Target::CutShortOverEarlier || c.target == Target::ReadOnlyEarlier) {
        EXPECT_TRUE(read_file(target) == earlier) << "the earlier file was not kept";
    }
    for (const QString &name : c.saved) {
        EXPECT_EQ(QFileInfo(tmp.path() + QLatin1Char('/') + name).size(), 512 * KB)
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, OutputFile, ::testing::ValuesIn(output_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a drive mounted read-only ---------------------------------------------------------------

// Not a device gone: plugging it in again would not help, mounting it writable does. Nothing
// on the cassette changes and no file is left behind. A drive the system turns read-only
// part-way (after errors, say) is no different: wherever Init meets it, the run says so at once,
// not after the port's minute of retries ("Initial menu failed") or as a cable to check.
TEST(ReadOnlyDrive, EveryOperationSaysTheDriveRefusesWrites) {
    VANTLE_REQUIRE_FUSE();
    QTemporaryDir tmp;
    const QString save = tmp.path() + QStringLiteral("/game.srm");
    ASSERT_TRUE(write_file(save, pattern(SRAM_BYTES, 47)));
    const QString dumped = tmp.path() + QStringLiteral("/whole.bin");
    const std::vector<std::string> mounted_so = {"--read-only"};
    // Init's requests: 1 opens the cassette, 2 reads the port, 3-8 reset the chips, 9-18 read
    // their ids, 19-24 reset them again.
    const auto after = [](const char *requests) {
        return std::vector<std::string>{"--read-only-after", requests};
    };
    const struct {
        std::vector<std::string> options;
        int op;
    } cases[] = {{mounted_so, OP_INIT}, {mounted_so, OP_DUMP_4MB}, {mounted_so, OP_WRITE_SRAM},
                 {after("1"), OP_INIT}, {after("2"), OP_INIT},     {after("12"), OP_INIT}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.back() + ", op " + std::to_string(c.op));
        SimCassette device;
        ASSERT_TRUE(start_known(device, c.options)) << device.sim.error();
        const RunLog log = device.run(c.op, c.op == OP_WRITE_SRAM ? save : dumped);
        ASSERT_TRUE(device.finish());
        const QStringList lines = log.lines();
        EXPECT_EQ(lines.last(), QStringLiteral("err:The device's drive refuses writes (Read-only "
                                               "file system): mount it writable."))
            << lines.join('\n').toStdString();
        EXPECT_EQ(log.verdict(), 0);
        EXPECT_FALSE(QFile::exists(dumped));
        EXPECT_TRUE(device.sram == old_sram);
    }
}

// ---- identity records ----------------------------------------------------------------------

struct IdentityCase {
    const char *name;
    std::string identity; // the record's bytes, NUL-padded to 16 by the device
    int op;
    const char *device_line;
    QStringList then; // the lines after the "Device: " line, up to the first of the operation
    int verdict;
};
void PrintTo(const IdentityCase &c, std::ostream *os) {
    *os << c.name;
}

const QStringList init_ok = {
    QStringLiteral("msg: Initial menu, please wait..."), QStringLiteral("ok:Flash0 id:c2f3"),
    QStringLiteral("ok:Flash1 id:c2f3"), QStringLiteral("ok:Initial menu success.")};

const IdentityCase identity_cases[] = {
    // All 16 bytes are text: the version runs to the record's end.
    {"without_a_nul", "SFC_KVB05_FW3079", OP_INIT, "msg:Device: SFC_KVB05_FW3079", init_ok, 1},
    // Shown byte for byte as Latin-1, and refused before any request: no firmware this program
    // knows, so no telling what its cassette commands would do.
    {"beyond_ascii",
     "SFC\xE9KVB05_FW310",
     OP_INIT,
     "msg:Device: SFC\u00E9KVB05_FW310",
     {QStringLiteral("err:Unknown device firmware \"SFC\u00E9KVB05_FW310\": this program works "
                     "with SFC_KVB05_FW and GEN_KVB05_FW firmware only.")},
     0},
    {"markup",
     "S<i>&x</i>_W307",
     OP_DUMP_4MB,
     "msg:Device: S<i>&x</i>_W307",
     {QStringLiteral("err:Unknown device firmware \"S<i>&x</i>_W307\": this "
                     "program works with SFC_KVB05_FW and GEN_KVB05_FW firmware only.")},
     0},
    // In its boot loader, as an update stopped part-way leaves it: only Update talks to it.
    {"boot_loader",
     "BOOT_GEN301",
     OP_READ_SRAM,
     "msg:Device: BOOT_GEN301",
     {QStringLiteral(
         "err:The device is in its boot loader: run Update to finish the firmware update.")},
     0},
    // No digits: version 0, below every gate. The cassette is not touched.
    {"empty_version",
     "SFC_KVB05_FW",
     OP_FLASH,
     "msg:Device: SFC_KVB05_FW",
     {QStringLiteral("err:Need at least SFC_KVB05_FW307.")},
     0},
    {"empty_version_update",
     "GEN_KVB05_FW",
     OP_UPDATE_FIRMWARE,
     "msg:Device: GEN_KVB05_FW",
     {QStringLiteral("err:Not support update firmware for this device")},
     0},
};

class Identity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, ShownAsTextAndGatedByItsVersion) {
    VANTLE_REQUIRE_FUSE();
    const IdentityCase &c = GetParam();
    QTemporaryDir tmp;
    const QString rom = tmp.path() + QStringLiteral("/rom.sfc");
    const QString map = tmp.path() + QStringLiteral("/rom.map");
    ASSERT_TRUE(write_file(rom, game_rom(512 * KB, 44)) && write_file(map, pattern(512, 45)));

    SimCassette device;
    ASSERT_TRUE(start_known(device, {"--identity", c.identity})) << device.sim.error();
    const RunLog log = device.run(c.op, rom, map);
    ASSERT_TRUE(device.finish());
    // Flash judges its files before the device is reached: those lines come first.
    QStringList got = log.lines();
    while (!got.isEmpty() && !got.first().startsWith(QLatin1String("msg:Device: ")))
        got.removeFirst();
    EXPECT_EQ(got, QStringList{QString::fromUtf8(c.device_line)} + c.then);
    EXPECT_EQ(log.verdict(), c.verdict);
    if (c.verdict == 0) {
        EXPECT_TRUE(starting_with(device.trace, "cmd ").empty()) << "the device was sent requests";
    }
}

INSTANTIATE_TEST_SUITE_P(BadInput, Identity, ::testing::ValuesIn(identity_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
