// Dump All and Dump 4MB against the simulated device holding a ROM the test built: which
// entries are dumped, where from, how long, under which name, and what the log says; and the
// runs that must fail (no menu, unwritable target, device gone, cancelled).
#include "tests/reliability/reliability.h"
#include "tests/support/report_lines.h"
#include "tests/support/sim_cassette.h"

#include <QFileInfo>

#include <map>

namespace {

constexpr uint32_t KB = 1024;

const std::array<Slot, 7> THREE_ENTRIES = {{{0, 0, 4, 0x08},
                                            {1, 1, 3, 0x0B},
                                            {2, 2, 5, 0x00},
                                            UNUSED_SLOT,
                                            UNUSED_SLOT,
                                            UNUSED_SLOT,
                                            UNUSED_SLOT}};

// One directory entry as the run must handle it, in log order.
struct Entry {
    uint32_t rom_offset;  // where its bytes start in the ROM image
    uint32_t length;      // bytes dumped
    const char *note;     // red line before the dump, or nullptr
    bool saved;           // false: refused, nothing read, no file
    bool partial = false; // saved, but not whole: its name says so
    // What the summary calls it; the menu's own entry is "the menu", the others carry no
    // game header unless said here.
    const char *title = nullptr;
};

struct DumpAllCase {
    const char *name;
    std::array<Slot, 7> directory;
    const char *chosen; // file name chosen in the dialog
    const char *base;   // what the dumped files are named after
    int games;
    std::vector<Entry> entries;
    const char *closing = nullptr; // red line after the entries, or nullptr
    int verdict = 1;
};

constexpr char NOT_ALL_WHOLE[] = "err:Not every game could be saved whole.";
constexpr char VERIFIED[] = "msg:Verified: every chunk read twice and equal.";
constexpr char VERIFIED_ALL[] =
    "msg:Verified: the menu, its directory and every chunk read twice and equal.";

// The summary that ends a dump: the folder, then each file saved with its title and size.
QStringList summary_lines(const QString &folder, const QStringList &files) {
    QStringList out = {QStringLiteral("msg:Saved in %1: %2.")
                           .arg(folder, files.size() == 1
                                            ? QStringLiteral("1 file")
                                            : QStringLiteral("%1 files").arg(files.size()))};
    for (const QString &file : files)
        out << QStringLiteral("msg:") + file;
    return out;
}

const DumpAllCase dump_all_cases[] = {
    {"menu_and_two_games_smc_name",
     THREE_ENTRIES,
     "cart.smc",
     "cart",
     2,
     {{0, 512 * KB, nullptr, true},
      {0x80000, 384 * KB, nullptr, true},
      {0x100000, 640 * KB, nullptr, true}}},
    // Slots 0, 2 and 3 match 0, 1, 2; the dump still takes directory 0, 1, 2 by position.
    {"count_skips_a_slot_dump_goes_by_position",
     {{{0, 0, 4, 0},
       {5, 1, 2, 0},
       {1, 2, 1, 0},
       {2, 3, 1, 0},
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT}},
     "cart",
     "cart",
     2,
     {{0, 512 * KB, nullptr, true},
      {0x80000, 256 * KB, nullptr, true},
      {0x100000, 128 * KB, nullptr, true}}},
    // The menu's own size byte says 1 MB; the menu is 512 KB. A five-letter ending stays.
    {"menu_entry_is_always_512_kb",
     {{{0, 0, 8, 0},
       {1, 1, 4, 0},
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT}},
     "dump.sfcx",
     "dump.sfcx",
     1,
     {{0, 512 * KB, nullptr, true}, {0x80000, 512 * KB, nullptr, true}}},
    // An empty file would pass for a saved game: none is made, and the run fails.
    {"empty_entry_is_not_saved",
     {{{0, 0, 4, 0},
       {1, 1, 0, 0},
       {2, 2, 1, 0},
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT}},
     "cart.bin",
     "cart",
     2,
     {{0, 512 * KB, nullptr, true},
      {0x80000, 0, "err:Game 1 is listed with size 0; no file is saved for it.", false},
      {0x100000, 128 * KB, nullptr, true}},
     NOT_ALL_WHOLE,
     0},
    // 4096 KB is named like every other entry: only Dump 4MB keeps the chosen name.
    {"whole_cassette_entry_is_named_by_its_crc",
     {{{0, 0, 4, 0},
       {1, 0, 32, 0},
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT}},
     "cart.sfc",
     "cart",
     1,
     {{0, 512 * KB, nullptr, true},
      {0, 4096 * KB, nullptr, true, false,
       "the whole cassette, the menu and 1 game (game 1, no title)"}}},
    {"no_slot_matches",
     {{{9, 0, 4, 0},
       {9, 1, 4, 0},
       {9, 2, 4, 0},
       {9, 3, 4, 0},
       {9, 4, 4, 0},
       {9, 5, 4, 0},
       {9, 6, 4, 0}}},
     "cart.sfc",
     "cart",
     -1,
     {},
     "err:The menu lists no entries; nothing was saved.",
     0},
    // Bank 0xF8 holds the last 512 KB; the entry claims 640 KB.
    {"entry_reaching_past_bank_ff_is_clamped",
     {{{0, 0, 4, 0},
       {1, 7, 5, 0},
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT}},
     "cart.sfc",
     "cart",
     1,
     {{0, 512 * KB, nullptr, true},
      {0x380000, 512 * KB,
       "err:Game 1 reaches past the end of the cassette; only its first 512 KB are dumped, into "
       "a file marked .partial.",
       true, true}},
     NOT_ALL_WHOLE,
     0},
    {"entry_starting_past_bank_ff_is_refused",
     {{{0, 0, 4, 0},
       {1, 8, 1, 0},
       {2, 1, 1, 0},
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT,
       UNUSED_SLOT}},
     "cart.sfc",
     "cart",
     2,
     {{0, 512 * KB, nullptr, true},
      {0, 0, "err:Game 1 starts past the end of the cassette (bank 256); it is not dumped.", false},
      {0x80000, 128 * KB, nullptr, true}},
     NOT_ALL_WHOLE,
     0},
    // The full stop is in a folder's name, not the file's: nothing is cut.
    {"dot_in_a_folder_name",
     THREE_ENTRIES,
     "backup.1/a",
     "backup.1/a",
     2,
     {{0, 512 * KB, nullptr, true},
      {0x80000, 384 * KB, nullptr, true},
      {0x100000, 640 * KB, nullptr, true}}},
};

class DumpAll : public ::testing::TestWithParam<DumpAllCase> {};

TEST_P(DumpAll, EntriesFilesAndLog) {
    VANTLE_REQUIRE_FUSE();
    const DumpAllCase &c = GetParam();
    std::vector<uint8_t> rom = patterned_rom(7);
    put_menu(rom, c.directory);
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom));
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;
    const QString dir = out.path() + QLatin1Char('/');
    const QString base = dir + QLatin1String(c.base);
    const QString folder = QFileInfo(base).path();
    ASSERT_TRUE(QDir().mkpath(folder));

    QStringList lines = init_lines();
    lines << QStringLiteral("msg:Dump to: ") + dir + QLatin1String(c.chosen)
          << QStringLiteral("msg:Find %1 games.").arg(c.games);
    std::vector<std::pair<int, int>> progress;
    std::map<QString, std::vector<uint8_t>> files;
    QStringList summary;
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const Slot &slot = c.directory[i];
        const Entry &e = c.entries[i];
        lines << QStringLiteral("msg:Game %1 address: %2").arg(i).arg(192 + 8 * slot.start_slot)
              << QStringLiteral("msg:Game %1 size: %2").arg(i).arg(128 * slot.size_units)
              << QStringLiteral("msg:Game %1 save: %2").arg(i).arg(slot.save_code >> 3)
              << QStringLiteral("msg:");
        if (e.note)
            lines << QLatin1String(e.note);
        if (!e.saved)
            continue;
        const std::vector<uint8_t> bytes(rom.begin() + e.rom_offset,
                                         rom.begin() + e.rom_offset + e.length);
        const QString file = base + QLatin1Char('_') +
                             crc_hex(zlib_crc(bytes.data(), bytes.size())) +
                             (e.partial ? QStringLiteral(".partial.sfc") : QStringLiteral(".sfc"));
        lines << QStringLiteral("msg:Dumping ") + base + QStringLiteral(" ...")
              << QStringLiteral("msg:Dump rom success.")
              << QStringLiteral("msg:Save rom to file %1(%2 bytes)").arg(file).arg(e.length)
              << report_lines(bytes);
        progress.push_back({0, 1});
        for (uint32_t done = 8 * KB; done <= e.length; done += 8 * KB)
            progress.push_back({int(done), int(e.length)});
        files[QFileInfo(file).fileName()] = bytes;
        summary << QStringLiteral("%1: %2, %3 KB")
                       .arg(QFileInfo(file).fileName(), i == 0 ? QStringLiteral("the menu")
                                                        : e.title
                                                            ? QLatin1String(e.title)
                                                            : QStringLiteral("no game header"))
                       .arg(e.length / KB);
    }

    if (c.closing)
        lines << QLatin1String(c.closing);
    if (!files.empty())
        lines << QLatin1String(VERIFIED_ALL) << summary_lines(folder, summary);

    const RunLog log = device.run(OP_DUMP_ALL, dir + QLatin1String(c.chosen));
    EXPECT_EQ(log.lines(), lines);
    EXPECT_EQ(log.progress(), progress);
    EXPECT_EQ(log.verdict(), c.verdict);

    QStringList names;
    for (const auto &f : files)
        names << f.first;
    ASSERT_EQ(files_in(folder), names);
    if (folder != out.path()) {
        EXPECT_TRUE(files_in(out.path()).isEmpty()) << "files outside the chosen folder";
    }
    for (const auto &f : files)
        EXPECT_TRUE(read_bytes(folder + QLatin1Char('/') + f.first) == f.second)
            << f.first.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ops, DumpAll, ::testing::ValuesIn(dump_all_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Without the menu, Dump 4MB still saves the whole cassette, each of its 512 chunks of 8 KB
// read twice; Dump All stops at the signature. The chosen name carries markup and '%' characters:
// the log shows it as typed and the file is made under it.
TEST(Dump, WithoutMenuDump4mbSavesAllAndDumpAllRefuses) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = patterned_rom(11);
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom));
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;
    const QString chosen = out.path() + QStringLiteral("/a<b>&c%1.bin");
    const QString shown = chosen;

    RunLog log = device.run(OP_DUMP_4MB, chosen);
    EXPECT_EQ(log.lines(), init_lines()
                               << QStringLiteral("msg:Dump to: ") + shown
                               << QStringLiteral("msg:Dumping ") + shown + QStringLiteral(" ...")
                               << QStringLiteral("msg:Dump rom success.")
                               << QStringLiteral("msg:Save rom to file ") + shown +
                                      QStringLiteral("(4194304 bytes)")
                               << report_lines(rom) << QLatin1String(VERIFIED)
                               << summary_lines(out.path(), {QStringLiteral("a<b>&c%1.bin: no game "
                                                                            "header, 4096 KB")}));
    EXPECT_EQ(log.verdict(), 1);
    EXPECT_TRUE(read_bytes(chosen) == rom);
    EXPECT_EQ(count_trace(device.sim, "cmd 1403 "), 2 * 512) << "every chunk read twice";
    std::vector<std::pair<int, int>> progress = {{0, 1}};
    for (int j = 1; j <= 512; ++j)
        progress.push_back({j * 8192, 4194304});
    EXPECT_EQ(log.progress(), progress);

    device.sim.clear_trace();
    log = device.run(OP_DUMP_ALL, out.path() + QStringLiteral("/cart.sfc"));
    EXPECT_EQ(log.lines(),
              init_lines()
                  << QStringLiteral("msg:Dump to: ") + out.path() + QStringLiteral("/cart.sfc")
                  << QStringLiteral("err:No menu found,maybe it's a simple game cartridge.")
                  << QStringLiteral("msg:Dump 4MB saves the whole cassette, whatever it holds."));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(count_trace(device.sim, "cmd 1403 "), 2) << "only the signature is read, twice";
    EXPECT_EQ(files_in(out.path()), QStringList{QStringLiteral("a<b>&c%1.bin")});
}

std::vector<uint8_t> three_entry_rom() {
    std::vector<uint8_t> rom = patterned_rom(3);
    put_menu(rom, THREE_ENTRIES);
    return rom;
}

QString crc_name(const std::vector<uint8_t> &rom, uint32_t offset, uint32_t length) {
    return QStringLiteral("cart_") + crc_hex(zlib_crc(rom.data() + offset, length)) +
           QStringLiteral(".sfc");
}

// A target that cannot be created (its "directory" is a plain file, which stops root too)
// ends the run in red, naming the file, and never with success.
TEST(Dump, UnwritableTargetFails) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = three_entry_rom();
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom));
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;
    const QString blocker = out.path() + QStringLiteral("/blocker");
    ASSERT_TRUE(write_file(blocker, std::vector<uint8_t>{1}));

    const struct {
        int op;
        QString failed_file;
    } cases[] = {
        {OP_DUMP_4MB, blocker + QStringLiteral("/cart.sfc")},
        // The first entry fails, and the run ends there: the others would fail alike.
        {OP_DUMP_ALL, blocker + QLatin1Char('/') + crc_name(rom, 0, 512 * KB)},
    };
    for (const auto &c : cases) {
        const RunLog log = device.run(c.op, blocker + QStringLiteral("/cart.sfc"));
        EXPECT_EQ(log.lines().last(),
                  QStringLiteral("err:Cannot write file %1 (Not a directory).").arg(c.failed_file));
        EXPECT_EQ(log.lines().filter(QStringLiteral("Save rom to file")), QStringList());
        EXPECT_EQ(log.verdict(), 0) << c.op;
    }
}

// The sectors a clean run of `op` sends up to the first request that mentions `needle`.
int sectors_until(const std::vector<uint8_t> &rom, int op, const std::string &needle) {
    SimCassette device;
    QTemporaryDir out;
    if (!device.set_rom(rom) || !device.start())
        return -1;
    device.run(op, out.path() + QStringLiteral("/cart.sfc"));
    return int(sectors_through(device.sim.trace_lines(), needle));
}

// The device takes one chunk's request and vanishes before its reply: the run fails in red at that
// address, and the entry being read leaves no file; entries read whole before it are good files.
TEST(Dump, DeviceGoneMidDumpFailsAndSavesNoStaleFile) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = three_entry_rom();
    struct Piece {
        uint32_t offset, length;
    };
    const struct {
        int op;
        const char *vanish_at; // the chunk whose reply never comes
        QString failure;
        std::vector<Piece> left; // the files left in the output directory
    } cases[] = {
        {OP_DUMP_4MB,
         "cmd 1403 cassette_read addr=D00000",
         QStringLiteral("err:Read error at 0xD00000: the device did not answer (No such device). "
                        "Nothing was saved."),
         {}},
        // Entry 2 starts at 0xD00000; it breaks off in its middle.
        {OP_DUMP_ALL,
         "cmd 1403 cassette_read addr=D20000",
         QStringLiteral("err:Read error at 0xD20000: the device did not answer (No such device). "
                        "Nothing was saved."),
         {{0, 512 * KB}, {0x80000, 384 * KB}}},
    };
    for (const auto &c : cases) {
        const int sectors = sectors_until(rom, c.op, c.vanish_at);
        ASSERT_GT(sectors, 0) << c.vanish_at;
        SimCassette device;
        ASSERT_TRUE(device.set_rom(rom));
        ASSERT_TRUE(device.start({"--unplug-after", std::to_string(sectors)}))
            << device.sim.error();
        QTemporaryDir out;

        const RunLog log = device.run(c.op, out.path() + QStringLiteral("/cart.sfc"));
        // The files saved before it were verified, and the log says so last.
        QStringList last = {c.failure};
        QStringList summary;
        for (const Piece &p : c.left)
            summary << QStringLiteral("%1: %2, %3 KB")
                           .arg(crc_name(rom, p.offset, p.length),
                                p.offset == 0 ? QStringLiteral("the menu")
                                              : QStringLiteral("no game header"))
                           .arg(p.length / KB);
        if (!c.left.empty())
            last << QLatin1String(c.op == OP_DUMP_ALL ? VERIFIED_ALL : VERIFIED)
                 << summary_lines(out.path(), summary);
        EXPECT_EQ(log.lines().mid(log.lines().size() - last.size()), last);
        EXPECT_EQ(log.verdict(), 0);
        QStringList names;
        for (const Piece &p : c.left) {
            const QString name = crc_name(rom, p.offset, p.length);
            names << name;
            EXPECT_TRUE(
                read_bytes(out.path() + QLatin1Char('/') + name) ==
                std::vector<uint8_t>(rom.begin() + p.offset, rom.begin() + p.offset + p.length));
        }
        names.sort();
        EXPECT_EQ(files_in(out.path()), names);
    }
}

// A garbled reply, with every chunk read twice (the default) and read once (--single-read):
// verified, it is outvoted and the file is the cassette's, or the run fails and saves
// nothing; read once, it is saved as it came, and the last line says the dump was not verified.
TEST(Dump, GarbledReplyVerifiedOrNot) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = patterned_rom(13);
    constexpr uint32_t hit = 0x100000; // the chunk at 0xD00000
    std::vector<uint8_t> inverted = rom;
    for (uint32_t k = hit; k < hit + 8 * KB; ++k)
        inverted[k] = uint8_t(~inverted[k]);

    const struct {
        const char *name;
        bool verify;
        const char *fault; // from the first reply to the chunk at 0xD00000 on
        int verdict;
        const std::vector<uint8_t> *saved; // nullptr: no file
        QStringList last_lines;
        int reads;
    } cases[] = {
        {"verified_one_corrupted_reply",
         true,
         "--corrupt-reply",
         1,
         &rom,
         {QStringLiteral("msg:Two reads at 0xD00000 differed; a third read settled it."),
          QStringLiteral("msg:Dump rom success.")},
         2 * 512 + 1},
        {"verified_every_reply_garbled",
         true,
         "--garble-replies-from",
         0,
         nullptr,
         {QStringLiteral("err:Read error at 0xD00000: three reads gave three different answers. "
                         "Nothing was saved.")},
         2 * 128 + 3},
        {"single_read_one_corrupted_reply",
         false,
         "--corrupt-reply",
         1,
         &inverted,
         {QStringLiteral("msg:Not verified: every chunk read once.")},
         512},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        long reply = 0;
        {
            SimCassette clean;
            QTemporaryDir out;
            ASSERT_TRUE(clean.set_rom(rom));
            ASSERT_TRUE(clean.start()) << clean.sim.error();
            clean.verify_reads = c.verify;
            ASSERT_EQ(clean.run(OP_DUMP_4MB, out.path() + QStringLiteral("/x.bin")).verdict(), 1);
            reply = reliability::reply_of(clean.sim.trace_lines(),
                                          "cmd 1403 cassette_read addr=D00000");
            ASSERT_GT(reply, 0);
        }
        SimCassette device;
        ASSERT_TRUE(device.set_rom(rom));
        ASSERT_TRUE(device.start({c.fault, std::to_string(reply)})) << device.sim.error();
        device.verify_reads = c.verify;
        QTemporaryDir out;
        const QString file = out.path() + QStringLiteral("/cart.bin");

        const RunLog log = device.run(OP_DUMP_4MB, file);
        EXPECT_EQ(log.verdict(), c.verdict);
        QStringList lines = log.lines();
        // A file saved ends the log with the summary; the lines asked about come before it.
        if (c.saved) {
            EXPECT_EQ(
                lines.mid(lines.size() - 2),
                summary_lines(out.path(), {QStringLiteral("cart.bin: no game header, 4096 KB")}));
            lines = lines.mid(0, lines.size() - 2);
        }
        if (c.last_lines.size() == 1) {
            EXPECT_EQ(lines.last(), c.last_lines.first()) << lines.join('\n').toStdString();
        } else {
            EXPECT_TRUE(lines.join('\n').contains(c.last_lines.join('\n')))
                << lines.join('\n').toStdString();
            EXPECT_EQ(lines.last(),
                      QStringLiteral("msg:Verified: every chunk read twice; 1 chunk differed, and "
                                     "a third read agreed with one of the two."));
        }
        if (c.saved) {
            EXPECT_TRUE(read_bytes(file) == *c.saved);
        } else {
            EXPECT_EQ(files_in(out.path()), QStringList());
        }
        EXPECT_EQ(count_trace(device.sim, "cmd 1403 cassette_read"), c.reads);
    }
}

// What Dump All saves hangs on the signature and the directory bytes as much as on the chunks:
// one garbled reply of a size byte would save a game at the wrong length. Verified, that reply
// is outvoted before anything is saved; three different answers save nothing; read once
// (--single-read), the garbled byte is taken as it came and the last line says so.
TEST(Dump, GarbledDirectoryByteVerifiedOrNot) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = three_entry_rom();
    const uint32_t size_of_game_1 = 0xC60000 + 0x2000 + 3; // 3 units: 384 KB
    struct Piece {
        uint32_t offset, length;
        bool partial = false;
    };
    const Piece menu = {0, 512 * KB}, game1 = {0x80000, 384 * KB}, game2 = {0x100000, 640 * KB};
    // The simulator's first garbling turns 3 units into 254: past the end of the cassette.
    const struct {
        const char *name;
        bool verify;
        const char *which; // which reads of the size byte are garbled
        int verdict;
        std::vector<Piece> saved;
        QStringList lines; // in this order, somewhere in the log
        QString last;
    } cases[] = {
        {"verified_one_garbled_reply",
         true,
         "1",
         1,
         {menu, game1, game2},
         {QStringLiteral("msg:Two reads at 0xC62003 differed; a third read settled it."),
          QStringLiteral("msg:Find 2 games."), QStringLiteral("msg:Game 1 size: 384")},
         QStringLiteral("msg:Verified: the menu, its directory and every chunk read twice; 1 menu "
                        "read differed, and a third read agreed with one of the two.")},
        {"verified_every_reply_garbled",
         true,
         "all",
         0,
         {},
         {},
         QStringLiteral("err:Cannot read the menu at 0xC62003: three reads gave three different "
                        "answers. Nothing was saved.")},
        {"single_read_one_garbled_reply",
         false,
         "1",
         0,
         {menu, {0x80000, 3584 * KB, true}, game2},
         {QStringLiteral("msg:Game 1 size: 32512"), QStringLiteral("err:Not every game could be "
                                                                   "saved whole.")},
         QStringLiteral("msg:Not verified: the menu, its directory and every chunk read once.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimCassette device;
        ASSERT_TRUE(device.set_rom(rom));
        ASSERT_TRUE(device.start({"--garble-read", QStringLiteral("%1:%2")
                                                       .arg(size_of_game_1, 0, 16)
                                                       .arg(QLatin1String(c.which))
                                                       .toStdString()}))
            << device.sim.error();
        device.verify_reads = c.verify;
        QTemporaryDir out;

        const RunLog log = device.run(OP_DUMP_ALL, out.path() + QStringLiteral("/cart.sfc"));
        const QStringList lines = log.lines();
        EXPECT_EQ(log.verdict(), c.verdict) << lines.join('\n').toStdString();
        // After it, where the files went: a line for the folder and one for each.
        const int summary = c.saved.empty() ? 0 : 1 + int(c.saved.size());
        EXPECT_EQ(lines.value(lines.size() - 1 - summary), c.last);
        int at = 0;
        for (const QString &line : c.lines) {
            const int found = int(lines.indexOf(line, at));
            EXPECT_GE(found, 0) << line.toStdString() << " missing or out of order";
            at = std::max(found, 0);
        }
        QStringList names;
        for (const Piece &p : c.saved)
            names << QStringLiteral("cart_") + crc_hex(zlib_crc(rom.data() + p.offset, p.length)) +
                         (p.partial ? QStringLiteral(".partial.sfc") : QStringLiteral(".sfc"));
        names.sort();
        EXPECT_EQ(files_in(out.path()), names);
    }
}

// A dump reads only: it may be stopped between chunks, and then saves nothing.
TEST(Dump, CancelledDumpSavesNothing) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    // Slow requests, so that the cancel lands well before the last chunk.
    ASSERT_TRUE(device.start({"--delay-ms", "2"})) << device.sim.error();
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/cart.sfc");

    DumpThread worker;
    worker.inputs.op = OP_DUMP_4MB;
    worker.inputs.file_name = file;
    QObject canceller;
    QObject::connect(&worker, &DumpThread::set_progress, &canceller, [&](int done, int) {
        if (done >= 64 * 1024)
            worker.canceled();
    });
    const RunLog log = run_operation(worker);
    EXPECT_EQ(log.lines().last(), QStringLiteral("err:Cancelled. Nothing was saved."));
    EXPECT_EQ(log.reason(), QStringLiteral("Cancelled. Nothing was saved."));
    EXPECT_EQ(log.verdict(), 0);
    ASSERT_FALSE(log.progress().empty());
    EXPECT_LT(log.progress().back().first, 4194304);
    EXPECT_EQ(files_in(out.path()), QStringList());
}

} // namespace
