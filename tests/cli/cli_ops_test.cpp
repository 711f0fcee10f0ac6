// The dumps through vantle-cli against the simulated device: exit status, the files, and the
// plain-text lines a script reads.
#include "link/device_lock.h"
#include "tests/support/fake_drive.h"
#include "tests/support/sim_cassette.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <unistd.h>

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

    // Markup characters in a name reach the terminal as typed. Every chunk is read twice.
    int reads_before = count_trace(device.sim, "cmd 1403 cassette_read");
    Result r = run_cli(device, {QStringLiteral("dump-4mb"), dir + QStringLiteral("a<b>&c.bin")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nSave rom to file ") + dir +
                               QStringLiteral("a<b>&c.bin(4194304 bytes)\n")))
        << r.out.toStdString();
    // The summary names the folder and the file with what it holds.
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral(
            "\nVerified: every chunk read twice and equal.\nSaved in %1: 1 file.\na<b>&c.bin: the "
            "whole cassette, the menu and 1 game (game 1, no title), 4096 KB\n>Success!\n")
            .arg(out.path())))
        << r.out.toStdString();
    EXPECT_TRUE(read_bytes(dir + QStringLiteral("a<b>&c.bin")) == rom);
    EXPECT_EQ(count_trace(device.sim, "cmd 1403 cassette_read") - reads_before, 2 * 512);

    // --single-read reads every chunk once, and says so.
    reads_before = count_trace(device.sim, "cmd 1403 cassette_read");
    r = run_cli(device, {QStringLiteral("--single-read"), QStringLiteral("dump-4mb"),
                         dir + QStringLiteral("once.bin")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nNot verified: every chunk read once.\nSaved in ")))
        << r.out.toStdString();
    EXPECT_TRUE(read_bytes(dir + QStringLiteral("once.bin")) == rom);
    EXPECT_EQ(count_trace(device.sim, "cmd 1403 cassette_read") - reads_before, 512);

    r = run_cli(device, {QStringLiteral("dump-all"), dir + QStringLiteral("cart.sfc")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nFind 1 games.\n"))) << r.out.toStdString();
    const QString menu = QStringLiteral("cart_") + crc_hex(zlib_crc(rom.data(), 512 * 1024)) +
                         QStringLiteral(".sfc");
    const QString game = QStringLiteral("cart_") +
                         crc_hex(zlib_crc(rom.data() + 0x80000, 256 * 1024)) +
                         QStringLiteral(".sfc");
    EXPECT_TRUE(read_bytes(dir + menu) ==
                std::vector<uint8_t>(rom.begin(), rom.begin() + 512 * 1024));
    EXPECT_TRUE(read_bytes(dir + game) ==
                std::vector<uint8_t>(rom.begin() + 0x80000, rom.begin() + 0x80000 + 256 * 1024));

    const QString map_name = QStringLiteral("carte-\u00e9t\u00e9.map");
    r = run_cli(device, {QStringLiteral("dump-map"), dir + map_name});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Save file to:") + dir + map_name +
                               QStringLiteral("\n>Success!\n")))
        << r.out.toStdString();
    EXPECT_TRUE(read_bytes(dir + map_name) == map_bytes());

    QStringList expected = {QStringLiteral("a<b>&c.bin"), QStringLiteral("once.bin"), menu, game,
                            map_name};
    expected.sort();
    EXPECT_EQ(files_in(out.path()), expected);
}

TEST(CliOps, FailedDumpsExitOne) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    ASSERT_TRUE(device.set_rom(patterned_rom(6))); // no menu
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;
    const QString blocker = out.path() + QStringLiteral("/blocker");
    ASSERT_TRUE(write_file(blocker, std::vector<uint8_t>{1}));

    const struct {
        QStringList args;
        QString last_lines;
    } cases[] = {
        {{QStringLiteral("dump-all"), out.path() + QStringLiteral("/cart.sfc")},
         QStringLiteral("No menu found,maybe it's a simple game cartridge.\nDump 4MB saves the "
                        "whole cassette, whatever it holds.\n>Failure!\n")},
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
    EXPECT_EQ(files_in(out.path()), QStringList{QStringLiteral("blocker")});
}

QJsonObject json_of(const Result &r) {
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

QStringList paths_of(const QJsonValue &files) {
    QStringList paths;
    for (const QJsonValue &f : files.toArray())
        paths << f.toObject().value(QStringLiteral("path")).toString();
    return paths;
}

// --json lists what the run left in files: each file once, however often it was saved under
// its name, and never a device node it wrote to; "flashed" only what reached the cassette.
TEST(CliOps, JsonListsEachSavedFileOnceAndNothingElse) {
    VANTLE_REQUIRE_FUSE();
    std::vector<uint8_t> rom = patterned_rom(7);
    // The menu, and two games of one content: one file, saved twice.
    put_menu(rom,
             {{{0, 0, 4, 0}, {1, 1, 2, 0}, {2, 1, 2, 0}, UNUSED_SLOT, UNUSED_SLOT, UNUSED_SLOT}});
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom));
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir out;

    Result r = run_cli(device, {QStringLiteral("--json"), QStringLiteral("dump-all"),
                                out.filePath(QStringLiteral("cart.sfc"))});
    EXPECT_EQ(r.exit_code, 0);
    QStringList saved = paths_of(json_of(r).value(QStringLiteral("files")));
    EXPECT_EQ(saved.size(), 2) << r.out.toStdString();
    EXPECT_EQ(saved.removeDuplicates(), 0);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);

    r = run_cli(device, {QStringLiteral("--json"), QStringLiteral("read-sram"),
                         QStringLiteral("/dev/null")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(paths_of(json_of(r).value(QStringLiteral("files"))), QStringList())
        << r.out.toStdString();

    // Refused at the chips' check, before anything is erased.
    ASSERT_TRUE(write_file(out.filePath(QStringLiteral("game.sfc")), game_rom(512 * 1024, 3)));
    ASSERT_TRUE(write_file(out.filePath(QStringLiteral("game.map")), pattern(512, 4)));
    SimCassette odd_chips;
    ASSERT_TRUE(odd_chips.start({"--flash-id", "0=C2F4"})) << odd_chips.sim.error();
    r = run_cli(odd_chips, {QStringLiteral("--json"), QStringLiteral("--no-backup"),
                            QStringLiteral("flash"), out.filePath(QStringLiteral("game.sfc")),
                            out.filePath(QStringLiteral("game.map"))});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(json_of(r).value(QStringLiteral("flashed")), QJsonValue(QJsonArray()))
        << r.out.toStdString();
}

// With no HOME (and a relative XDG_DATA_HOME, which does not count) there is no usual backup
// folder: a write is refused before its first request unless the command line names a folder
// or chooses to keep none, and nothing lands under the working folder.
TEST(CliOps, WithoutAHomeAWriteNeedsItsBackupFolderNamed) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    ASSERT_TRUE(device.start()) << device.sim.error();
    QTemporaryDir work;
    ASSERT_TRUE(write_file(work.filePath(QStringLiteral("in.srm")), pattern(32768, 5)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HOME"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data"));
    const QString kept = work.filePath(QStringLiteral("kept"));
    const struct {
        QStringList options;
        int exit_code;
        QString ending;
    } cases[] = {
        {{},
         1,
         QStringLiteral("There is no folder for backups (XDG_DATA_HOME is not an absolute path, "
                        "and HOME is not set): name one, or choose to keep none. Nothing was "
                        "changed.\n>Failure!\n")},
        {{QStringLiteral("--no-backup")}, 0, QStringLiteral(">Success!\n")},
        {{QStringLiteral("--backup-dir"), kept}, 0, QStringLiteral(">Success!\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        device.sim.clear_trace();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(QStringLiteral(VANTLE_CLI_PATH),
                QStringList{QStringLiteral("--drive"),
                            QString::fromStdString(device.sim.mountpoint())} +
                    c.options +
                    QStringList{QStringLiteral("write-sram"), QStringLiteral("in.srm")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), c.exit_code) << said.toStdString();
        EXPECT_TRUE(said.endsWith(c.ending)) << said.toStdString();
        if (c.exit_code != 0) {
            EXPECT_EQ(device.sim.trace_lines("cmd "), std::vector<std::string>{});
        }
    }
    // One backup set: the save memory's backup and its manifest.
    EXPECT_EQ(QDir(kept).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("in.srm"), QStringLiteral("kept")}));
}

// Piped into a file, a dump that takes longer than 5 s says how far it is every 5 s.
TEST(CliOps, WithoutATerminalADumpSaysHowFarItIsEveryFiveSeconds) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    ASSERT_TRUE(device.set_rom(patterned_rom(3)));
    // 1024 requests of at least 8 ms: more than 8 s.
    ASSERT_TRUE(device.start({"--delay-ms", "8"})) << device.sim.error();
    QTemporaryDir out;
    const Result r =
        run_cli(device, {QStringLiteral("dump-4mb"), out.filePath(QStringLiteral("a.bin"))});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    const QRegularExpression line(QStringLiteral("^(\\d+) of 4194304 bytes done \\((\\d+)%\\)$"),
                                  QRegularExpression::MultilineOption);
    std::vector<int> done;
    for (auto it = line.globalMatch(r.out); it.hasNext();)
        done.push_back(it.next().captured(1).toInt());
    ASSERT_FALSE(done.empty()) << r.out.toStdString();
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_GT(done.front(), 0);
}

// Two programs on one device would take each other's replies. A second Dump 4MB started while
// the first is reading is refused before its first request, whatever its environment says (as
// a program from a desktop and one from another terminal, or one whose runtime folder is gone),
// and the first saves a whole, exact image.
TEST(CliOps, ASecondRunOnOneDeviceIsRefusedWhateverItsEnvironment) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> rom = patterned_rom(9);
    SimCassette device;
    ASSERT_TRUE(device.set_rom(rom));
    ASSERT_TRUE(device.start({"--delay-ms", "1"})) << device.sim.error();
    QTemporaryDir out;
    struct Row {
        const char *what;
        QStringList set;   // NAME=VALUE, under out
        QStringList unset; // names
    };
    const Row rows[] = {
        {"the same environment", {}, {}},
        {"its own runtime folder and home",
         {QStringLiteral("XDG_RUNTIME_DIR=other-runtime"), QStringLiteral("HOME=other-home")},
         {}},
        {"no runtime folder and no home",
         {},
         {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("HOME")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString first_file = out.filePath(QStringLiteral("first.bin"));
        const QString second_file = out.filePath(QStringLiteral("second.bin"));
        QFile::remove(first_file);
        device.sim.clear_trace();
        QProcess first;
        first.start(QStringLiteral(VANTLE_CLI_PATH),
                    {QStringLiteral("--drive"), QString::fromStdString(device.sim.mountpoint()),
                     QStringLiteral("dump-4mb"), first_file});
        // Under way: its lock is taken.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return count_trace(device.sim, "cmd 1403 cassette_read") > 0; }, 20000));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : row.unset)
            env.remove(name);
        for (const QString &pair : row.set) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const QString folder = out.filePath(pair.section(QLatin1Char('='), 1));
            QDir().mkpath(folder);
            env.insert(name, folder);
        }
        const int requests_before = int(device.sim.trace_lines("cmd ").size());
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(VANTLE_CLI_PATH),
                     {QStringLiteral("--drive"), QString::fromStdString(device.sim.mountpoint()),
                      QStringLiteral("dump-4mb"), second_file});
        ASSERT_TRUE(second.waitForFinished(60000));
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
        EXPECT_EQ(second.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("The device is in use by another program.\n"
                                                 "Process %1 holds it.\n>Failure!\n")
                                      .arg(first.processId())))
            << said.toStdString();
        EXPECT_FALSE(QFile::exists(second_file));
        ASSERT_TRUE(first.waitForFinished(120000));
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_TRUE(read_file(first_file) ==
                    QByteArray(reinterpret_cast<const char *>(rom.data()), int(rom.size())))
            << "the first run saved what was not the cassette's";
        // Every request after the second started was the first one's: its reads, in order.
        const std::vector<std::string> later = device.sim.trace_lines("cmd ");
        for (size_t i = size_t(requests_before); i < later.size(); ++i)
            EXPECT_EQ(later[i].rfind("cmd 1403 cassette_read", 0), 0u) << later[i];
    }
}

// Another user on the same machine (or `sudo vantle-cli` beside a user's window) meets the
// same lock: refused before its first request, told which process holds it.
TEST(CliOps, AnotherUsersRunMeetsTheSameLock) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run vantle-cli as another user (nobody)";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs setpriv (util-linux) to run vantle-cli as another user";
    FakeDrive drive;
    // Readable by everyone, as a desktop's mount of the device is.
    QFile::setPermissions(QString::fromStdString(drive.path()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::ExeOther);
    DeviceLock mine;
    ASSERT_TRUE(mine.take(drive.path()));
    QProcess other;
    other.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral(VANTLE_CLI_PATH),
                 QStringLiteral("--drive"), QString::fromStdString(drive.path()),
                 QStringLiteral("init")});
    ASSERT_TRUE(other.waitForFinished(60000));
    const QString said = QString::fromUtf8(other.readAllStandardOutput());
    EXPECT_EQ(other.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("The device is in use by another program.\n"
                                             "Process %1 holds it.\n>Failure!\n")
                                  .arg(::getpid())))
        << said.toStdString() << QString::fromUtf8(other.readAllStandardError()).toStdString();
    EXPECT_TRUE(drive.read("CMD.CMD").empty());
}

} // namespace
