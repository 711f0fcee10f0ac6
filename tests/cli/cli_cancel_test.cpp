// Ctrl-C in vantle-cli: cancels a read-only run, is refused during a write, and a second one
// within three seconds quits anyway.
#include "tests/support/sim_mount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Waits until the program's stdout so far contains `text`.
bool wait_for_output(QProcess &p, QByteArray &out, const char *text) {
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(text) && clock.elapsed() < 30000) {
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
            break;
        out += p.readAllStandardOutput();
    }
    return out.contains(text);
}

TEST(CliCancel, CtrlCStopsADumpAndFails) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--delay-ms", "5"})) << sim.error();
    QTemporaryDir out_dir;
    const QString target = out_dir.path() + QStringLiteral("/all.bin");

    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
               QStringLiteral("dump-4mb"), target});
    QByteArray out;
    ASSERT_TRUE(wait_for_output(cli, out, "Dumping")) << out.toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(60000));
    out += cli.readAllStandardOutput();

    EXPECT_TRUE(out.endsWith("Cancelled.\n>Failure!\n")) << out.toStdString();
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(CliCancel, RefusedDuringWriteSramThenSecondCtrlCQuits) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--delay-ms", "100"})) << sim.error();
    QTemporaryDir dir;
    const QString save = dir.path() + QStringLiteral("/game.srm");
    QFile f(save);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(32768, '\x11'));
    f.close();

    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
               QStringLiteral("write-sram"), save});
    QByteArray out;
    ASSERT_TRUE(wait_for_output(cli, out, "Load sram")) << out.toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(wait_for_output(cli, out, "quit anyway")) << out.toStdString();
    EXPECT_TRUE(out.contains("Cannot cancel: stopping now would leave the cassette half-written."));
    EXPECT_EQ(cli.state(), QProcess::Running) << "a refused cancel must not stop the write";

    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    out += cli.readAllStandardOutput();
    EXPECT_TRUE(out.contains("Interrupted again: quitting now.")) << out.toStdString();
    EXPECT_EQ(cli.exitCode(), 130);
}

} // namespace
