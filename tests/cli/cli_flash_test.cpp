// vantle-cli's writing commands against the simulated device: exit status, output and files.
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the command-line tool as a child process against a simulated cassette and checks its exit
// status, the text it prints and the files it leaves. Each test gets a fixture with its own device
// and temporary folder: it writes input files there, passes their paths to run_cli, then reads
// back what the tool saved. Writes to the device are confirmed by a later dump or read run, so the
// order of runs inside a test matters.
struct Result {
    int exit_code;
    QString out;
};

// Puts --drive and the mount point ahead of the caller's arguments, so a test names just the
// command with its options and files. Standard error is not collected, so the expected texts below
// are all standard output.
Result run_cli(const SimMount &sim, const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(VANTLE_CLI_PATH),
            QStringList{QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint())} +
                args);
    p.waitForFinished(60000);
    // A crash gives -1, which neither of the statuses expected here (0 and 1) can match.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput())};
}

class CliFlash : public ::testing::Test {
protected:
    void SetUp() override {
        VANTLE_REQUIRE_FUSE();
        ASSERT_TRUE(sim.start()) << sim.error();
    }
    QString file(const char *name) const { return dir.path() + QLatin1Char('/') + name; }

    SimMount sim;
    // Removed with its contents when the fixture goes, so dumps and backup sets do not carry over
    // to the next test.
    QTemporaryDir dir;
};

TEST_F(CliFlash, FlashedImageDumpsBackPadded) {
    // 3146728 bytes is not a whole number of 512 KB blocks: padding to 3670016 adds 523288 bytes,
    // and the 4 MB dump shows 1047576 bytes of 0xFF after the image.
    const QByteArray image = game_rom(3 * 1024 * 1024 + 1000, 31);
    ASSERT_TRUE(write_file(file("game.sfc"), image));
    ASSERT_TRUE(write_file(file("game.map"), pattern(512, 32)));

    Result r = run_cli(sim, {QStringLiteral("flash"), file("game.sfc"), file("game.map")});
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Flash success.\n>Success!\n")))
        << r.out.toStdString();
    EXPECT_EQ(r.exit_code, 0);

    r = run_cli(sim, {QStringLiteral("dump-4mb"), file("back.bin")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    // The image, then erased flash to the end of the 3.5 MB it was padded to and beyond.
    EXPECT_TRUE(read_file(file("back.bin")) ==
                image + QByteArray(4 * 1024 * 1024 - image.size(), '\xFF'));
}

TEST_F(CliFlash, ShortMapFailsTheRun) {
    ASSERT_TRUE(write_file(file("game.sfc"), game_rom(512 * 1024, 33)));
    ASSERT_TRUE(write_file(file("short.map"), pattern(100, 34)));
    const Result r = run_cli(sim, {QStringLiteral("flash"), file("game.sfc"), file("short.map")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("it has 100 bytes; a map file has exactly 512")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("Nothing was written; the cassette is as it was.\n>Failure!\n")));
    EXPECT_EQ(r.exit_code, 1);
}

TEST_F(CliFlash, SaveMemoryRoundTrip) {
    const QByteArray save = pattern(5000, 35);
    ASSERT_TRUE(write_file(file("in.srm"), save));
    // Read before the write, as the reference for both the backup and the final restore.
    Result r = run_cli(sim, {QStringLiteral("read-sram"), file("before.srm")});
    ASSERT_EQ(r.exit_code, 0) << r.out.toStdString();
    // What the save memory held is kept where --backup-dir says.
    r = run_cli(sim, {QStringLiteral("--backup-dir"), file("kept"), QStringLiteral("write-sram"),
                      file("in.srm")});
    const QStringList kept = QDir(file("kept")).entryList({"*.srm"}, QDir::Files);
    // Guards the kept.first() calls below, which need a non-empty list; one write must leave
    // exactly one file.
    ASSERT_EQ(kept.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(kept.first().endsWith(QStringLiteral("_sram_menu-3-games.srm")))
        << kept.first().toStdString();
    EXPECT_TRUE(read_file(file("kept/") + kept.first()) == read_file(file("before.srm")));
    EXPECT_TRUE(r.out.contains(QStringLiteral(
        "Load sram 5000 bytes.\nThe save file is shorter than the save memory (32768 bytes): "
        "bytes 5000 to 32767 keep their old contents.\n")))
        << r.out.toStdString();
    // The .arg call binds to the last literal alone and fills both of its %1 marks with the set's
    // id, the first 19 characters of the kept file's name.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\nSave memory backed up to ") + file("kept/") +
                               kept.first() +
                               QStringLiteral("\nBackup set %1 kept: Backups... in the window, or "
                                              "vantle-cli restore %1, puts the save memory back "
                                              "as it was.\nWrite sram success.\n>Success!\n")
                                   .arg(kept.first().left(19))))
        << r.out.toStdString();
    EXPECT_EQ(r.exit_code, 0);

    r = run_cli(sim, {QStringLiteral("read-sram"), file("out.srm")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    const QByteArray back = read_file(file("out.srm"));
    EXPECT_EQ(back.size(), 32768);
    EXPECT_TRUE(back.startsWith(save));

    // restore puts the kept save back, found by its id; a set that is not there fails the run.
    r = run_cli(sim, {QStringLiteral("--backup-dir"), file("kept"), QStringLiteral("restore"),
                      QStringLiteral("1999")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(
        r.out,
        QStringLiteral("Cannot restore: no backup set 1999 in %1.\n>Failure!\n").arg(file("kept")));
    r = run_cli(sim, {QStringLiteral("--backup-dir"), file("kept"), QStringLiteral("restore"),
                      kept.first().left(19)});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    r = run_cli(sim, {QStringLiteral("read-sram"), file("restored.srm")});
    EXPECT_EQ(r.exit_code, 0) << r.out.toStdString();
    // The whole save memory is compared, so the 5000 overwritten bytes must be back too.
    EXPECT_TRUE(read_file(file("restored.srm")) == read_file(file("before.srm")));

    r = run_cli(sim, {QStringLiteral("write-sram"), file("missing.srm")});
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("it does not exist.\nNothing was written; the save "
                                              "memory is as it was.\n>Failure!\n")))
        << r.out.toStdString();
    EXPECT_EQ(r.exit_code, 1);
}

} // namespace
