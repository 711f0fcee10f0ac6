// The dumps through vantle-cli against the simulated device: exit status, the files, and the
// plain-text lines a script reads.
#include "tests/support/sim_cassette.h"

#include <QProcess>

namespace {

struct Result {
    // -1 stands for a program that crashed. A real exit status is never negative, so no expected
    // status can match it.
    int exit_code;
    QString out;
};

// Under a UTF-8 locale, as a user's terminal has it: names outside ASCII must reach the file
// system and the output as typed.
Result run_cli(const SimCassette &device, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    // The drive comes before the test's own arguments, so an option in args, such as --verify,
    // still stands in front of the command it belongs to.
    p.start(
        QStringLiteral(VANTLE_CLI_PATH),
        QStringList{QStringLiteral("--drive"), QString::fromStdString(device.sim.mountpoint())} +
            args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput())};
}

// Byte i is 255 - i cut to eight bits: byte 0 is 255, byte 255 is 0, and byte 256 starts again at
// 255. A dump filled with one value, or shifted by a few bytes, does not compare equal.
std::vector<uint8_t> map_bytes() {
    std::vector<uint8_t> map(512);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint8_t>(255 - i);
    return map;
}

TEST(CliOps, DumpsExitZeroAndWriteTheFiles) {
    VANTLE_REQUIRE_FUSE();
    std::vector<uint8_t> rom = patterned_rom(5);
    // Two slots are in use. The checks below expect the first to yield 512 KB at offset 0 and the
    // second 256 KB at 0x80000; in units of 128 KB these sizes are the 4 and the 2 in the third
    // place.
    put_menu(rom, {{{0, 0, 4, 0},
                    {1, 1, 2, 0},
                    UNUSED_SLOT,
                    UNUSED_SLOT,
                    UNUSED_SLOT,
                    UNUSED_SLOT,
                    UNUSED_SLOT}});
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom) && device.set_map(map_bytes()));
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;
    const QString dir = out.path() + QLatin1Char('/');

    // Markup characters in a name reach the terminal as typed.
    Result r = run_cli(device, {QStringLiteral("dump-4mb"), dir + QStringLiteral("a<b>&c.bin")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    // The line breaks at both ends are part of the match, so the line must hold nothing else.
    // 4194304 is 4 * 1024 * 1024, the whole image.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nSave rom to file ") + dir +
                               QStringLiteral("a<b>&c.bin(4194304 bytes)\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\n>Success!\n"))) << r.out.toStdString();
    EXPECT_TRUE(read_bytes(dir + QStringLiteral("a<b>&c.bin")) == rom);

    // --verify reads every chunk twice.
    const int reads_before = count_trace(device.sim, "cmd 1403 cassette_read");
    r = run_cli(device, {QStringLiteral("--verify"), QStringLiteral("dump-4mb"),
                         dir + QStringLiteral("verified.bin")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(read_bytes(dir + QStringLiteral("verified.bin")) == rom);
    // The trace still holds the first dump's reads, so the count from before this run is taken
    // off. 512 chunks of 8192 bytes make the 4 MB, and two reads of each make 1024.
    EXPECT_EQ(count_trace(device.sim, "cmd 1403 cassette_read") - reads_before, 2 * 512);

    r = run_cli(device, {QStringLiteral("dump-all"), dir + QStringLiteral("cart.sfc")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    // The menu's slot is not counted as a game, yet it is saved as well, so this one command
    // leaves two files.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nFind 1 games.\n"))) << r.out.toStdString();
    // The name is the chosen one with an underscore and the CRC-32 of the saved bytes put before
    // the extension. The chosen cart.sfc itself is not created, as the listing at the end shows.
    const QString menu = QStringLiteral("cart_") + crc_hex(zlib_crc(rom.data(), 512 * 1024)) +
                         QStringLiteral(".sfc");
    // The game begins where the menu ends: 0x80000 is 512 * 1024.
    const QString game = QStringLiteral("cart_") +
                         crc_hex(zlib_crc(rom.data() + 0x80000, 256 * 1024)) +
                         QStringLiteral(".sfc");
    EXPECT_TRUE(read_bytes(dir + menu) ==
                std::vector<uint8_t>(rom.begin(), rom.begin() + 512 * 1024));
    EXPECT_TRUE(read_bytes(dir + game) ==
                std::vector<uint8_t>(rom.begin() + 0x80000, rom.begin() + 0x80000 + 256 * 1024));

    // Each accented letter takes two bytes in UTF-8. The name is checked in the printed line, by
    // opening the file, and in the folder listing.
    const QString map_name = QStringLiteral("carte-\u00e9t\u00e9.map");
    r = run_cli(device, {QStringLiteral("dump-map"), dir + map_name});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Save file to:") + dir + map_name +
                               QStringLiteral("\n>Success!\n")))
        << r.out.toStdString();
    EXPECT_TRUE(read_bytes(dir + map_name) == map_bytes());

    // The folder must hold these five files and nothing else, so a leftover partial file fails the
    // test. The list is sorted because the order of the two CRC names is not known beforehand.
    QStringList expected = {QStringLiteral("a<b>&c.bin"), QStringLiteral("verified.bin"), menu,
                            game, map_name};
    expected.sort();
    EXPECT_EQ(files_in(out.path()), expected);
}

TEST(CliOps, FailedDumpsExitOne) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    ASSERT_TRUE(device.set_rom(patterned_rom(6))); // no menu
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;
    // A plain file stands where the path needs a folder, so creating anything below it fails with
    // "Not a directory". That holds even for root, whom permission bits would not stop.
    const QString blocker = out.path() + QStringLiteral("/blocker");
    ASSERT_TRUE(write_file(blocker, std::vector<uint8_t>{1}));

    // The runs follow one another on the same device, so a run that fails must leave it usable for
    // the next. The first case fails on the cassette's contents, the other two on the output path.
    const struct {
        QStringList args;
        QString last_lines;
    } cases[] = {
        {{QStringLiteral("dump-all"), out.path() + QStringLiteral("/cart.sfc")},
         QStringLiteral("No menu found,maybe it's a simple game cartridge.\n>Failure!\n")},
        {{QStringLiteral("dump-4mb"), blocker + QStringLiteral("/cart.sfc")},
         QStringLiteral("Cannot write file ") + blocker +
             QStringLiteral("/cart.sfc (Not a directory).\n>Failure!\n")},
        {{QStringLiteral("dump-map"), blocker + QStringLiteral("/cart.map")},
         QStringLiteral("Cannot write file ") + blocker +
             QStringLiteral("/cart.map (Not a directory).\n>Failure!\n")},
    };
    for (const auto &c : cases) {
        const Result r = run_cli(device, c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.endsWith(c.last_lines)) << r.out.toStdString();
    }
    // A failed dump leaves no file behind, not even an empty one.
    EXPECT_EQ(files_in(out.path()), QStringList{QStringLiteral("blocker")});
}

// Two programs on one device would take each other's replies: started together, each run
// either ends with a whole, exact dump or is refused before its first request.
TEST(CliOps, TwoRunsOnOneDeviceNeverMix) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = patterned_rom(9);
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom));
    // The delay stretches the runs, so that the second asks for the device while the first is
    // still at work.
    ASSERT_TRUE(device.start({"--delay-ms", "1"})) << device.sim.error();
    QTemporaryDir out;
    QProcess runs[2];
    qint64 pids[2];
    for (int i = 0; i < 2; ++i) {
        // start() does not wait for the program to end, which lets the two runs overlap; run_cli
        // would finish the first before starting the second.
        runs[i].start(QStringLiteral(VANTLE_CLI_PATH),
                      {QStringLiteral("--drive"), QString::fromStdString(device.sim.mountpoint()),
                       QStringLiteral("dump-4mb"), out.path() + QStringLiteral("/%1.bin").arg(i)});
        // The id is taken now because processId() gives 0 once the process has ended, and the
        // refusal message below is compared with it.
        pids[i] = runs[i].processId();
    }
    int refused = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(runs[i].waitForFinished(120000));
        const QString said = QString::fromUtf8(runs[i].readAllStandardOutput());
        const QString file = out.path() + QStringLiteral("/%1.bin").arg(i);
        if (runs[i].exitCode() == 0) {
            EXPECT_TRUE(read_file(file) ==
                        QByteArray(reinterpret_cast<const char *>(rom.data()), int(rom.size())))
                << "run " << i << " saved what was not the cassette's";
            continue;
        }
        ++refused;
        EXPECT_EQ(runs[i].exitCode(), 1);
        // 1 - i is the other run: when run 0 is refused, the message must name the process of run
        // 1.
        EXPECT_TRUE(said.contains(QStringLiteral("The device is in use by another program.\n"
                                                 "Process %1 holds it.\n>Failure!\n")
                                      .arg(pids[1 - i])))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Initial menu"))) << said.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
    // No refusal is fine too, if one run ends before the other asks for the device. Two refusals
    // would mean that neither got it.
    EXPECT_LE(refused, 1);
}

} // namespace
