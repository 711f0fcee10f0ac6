// Ctrl-C in vantle-cli: cancels a read-only run, is refused during a write, and a second one
// within three seconds quits anyway, saying what it leaves undone and failing.
#include "tests/support/sim_mount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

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

// SIGTERM and SIGHUP (a closed terminal) count as a Ctrl-C.
TEST(CliCancel, CtrlCStopsADumpAndFails) {
    VANTLE_REQUIRE_FUSE();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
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
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        ASSERT_TRUE(cli.waitForFinished(60000));
        out += cli.readAllStandardOutput();

        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_TRUE(out.endsWith("Cancelled. Nothing was saved.\n>Failure!\n"))
            << out.toStdString();
        EXPECT_EQ(cli.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(target));
    }
}

// Past the first erase, nothing that happens to the terminal stops a flash: an output that
// is closed (| head), SIGTERM, SIGHUP. The run ends as it would have, and its exit code says
// so; the cassette holds exactly what was flashed.
TEST(CliCancel, ClosedOutputOrTerminationNeverStopsAFlash) {
    VANTLE_REQUIRE_FUSE();
    QTemporaryDir dir;
    const QString rom = dir.path() + QStringLiteral("/game.sfc");
    const QString map = dir.path() + QStringLiteral("/game.map");
    QByteArray image(1024 * 1024, '\0'), map_bytes(512, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + i / 4096);
    for (int i = 0; i < map_bytes.size(); ++i)
        map_bytes[i] = char(0x5A ^ i);
    for (const auto &file : {std::make_pair(rom, image), std::make_pair(map, map_bytes)}) {
        QFile f(file.first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(file.second) == file.second.size());
    }

    const int closed_output = 0;
    for (const int signal : {closed_output, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        SimMount sim(/*with_state=*/true);
        ASSERT_TRUE(sim.start({"--delay-ms", "5"})) << sim.error();
        QProcess cli;
        cli.start(QStringLiteral(VANTLE_CLI_PATH),
                  {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
                   QStringLiteral("--no-backup"), QStringLiteral("--force"),
                   QStringLiteral("flash"), rom, map});
        QByteArray out;
        ASSERT_TRUE(wait_for_output(cli, out, "Flash rom,please wait...")) << out.toStdString();
        if (signal == closed_output)
            cli.closeReadChannel(QProcess::StandardOutput);
        else
            ::kill(static_cast<pid_t>(cli.processId()), signal);
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 0);
        if (signal != closed_output) {
            out += cli.readAllStandardOutput();
            EXPECT_TRUE(out.contains("Cannot cancel: stopping now would leave the cassette "
                                     "half-written."))
                << out.toStdString();
            EXPECT_TRUE(out.endsWith("Flash success.\n>Success!\n")) << out.toStdString();
        }
        ASSERT_TRUE(sim.stop());
        const QString state = QString::fromStdString(sim.state_dir());
        QFile cassette(state + QStringLiteral("/rom.bin")),
            areas(state + QStringLiteral("/map.bin"));
        ASSERT_TRUE(cassette.open(QIODevice::ReadOnly) && areas.open(QIODevice::ReadOnly));
        EXPECT_TRUE(cassette.read(image.size()) == image) << "the cassette's ROM";
        EXPECT_TRUE(areas.readAll() == map_bytes) << "the cassette's map";
    }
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
               QStringLiteral("--backup-dir"), dir.path() + QStringLiteral("/backups"),
               QStringLiteral("write-sram"), save});
    QByteArray out;
    // The backup comes before the first write, and the writes take 1.6 s at this pace.
    ASSERT_TRUE(wait_for_output(cli, out, "Save memory backed up")) << out.toStdString();
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(wait_for_output(cli, out, "quit anyway")) << out.toStdString();
    EXPECT_TRUE(out.contains("Cannot cancel: stopping now would leave the cassette half-written."));
    EXPECT_EQ(cli.state(), QProcess::Running) << "a refused cancel must not stop the write";

    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    out += cli.readAllStandardOutput();
    EXPECT_TRUE(out.contains("Interrupted again: quitting now.")) << out.toStdString();
    const QString backup =
        QDir(dir.path() + QStringLiteral("/backups")).entryList(QDir::Files).value(0);
    // Where the writes had got to, and how to put the save memory back.
    const QList<QByteArray> said = out.split('\n');
    ASSERT_GE(said.size(), 3);
    EXPECT_TRUE(said[said.size() - 3].startsWith("The save memory is written up to "))
        << out.toStdString();
    EXPECT_TRUE(said[said.size() - 3].endsWith(
        QStringLiteral(" and holds its old contents after it; write the backup %1 to put it back.")
            .arg(dir.path() + QStringLiteral("/backups/") + backup)
            .toUtf8()))
        << out.toStdString();
    EXPECT_EQ(said[said.size() - 2], ">Failure!");
    EXPECT_EQ(cli.exitCode(), 130);
}

// Ctrl-C twice in Update's restart countdown: nothing is written yet, and the device is still
// sent back to its application before the program ends, not left in its boot loader.
TEST(CliCancel, SecondCtrlCInUpdatesCountdownStillSendsTheDeviceBack) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--identity", "GEN_KVB05_FW313"})) << sim.error();
    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
               QStringLiteral("update-firmware")});
    QByteArray out;
    ASSERT_TRUE(wait_for_output(cli, out, "System reboot, please wait")) << out.toStdString();
    sim.clear_trace();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    out += cli.readAllStandardOutput();
    EXPECT_TRUE(out.contains("Interrupted again: quitting once the run has stopped"))
        << out.toStdString();
    EXPECT_TRUE(out.endsWith("Cancelled. Nothing was changed.\n>Failure!\n")) << out.toStdString();
    EXPECT_NE(cli.exitCode(), 0);
    EXPECT_EQ(sim.trace_lines("cmd "),
              (std::vector<std::string>{"cmd F007 device_set_boot_mode flag=00",
                                        "cmd F0FF device_reboot"}));
}

// A drive that hangs holds the worker in its call, never the main thread: vantle-cli says how
// long the device has not answered, and a second Ctrl-C is answered while the drive still
// hangs. (The process itself ends only when the drive answers: the system does not let a
// thread go from the middle of a call on a FUSE or USB drive.)
TEST(CliCancel, AHungDriveIsSaidAndASecondCtrlCIsAnsweredAtOnce) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--hang-after", "40", "--hang-ms", "15000"})) << sim.error();
    QTemporaryDir dir;
    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
               QStringLiteral("dump-4mb"), dir.path() + QStringLiteral("/whole.bin")});
    QByteArray out;
    ASSERT_TRUE(wait_for_output(cli, out, "The device has not answered for 5 s."))
        << out.toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    // Two at once would merge into one: the system keeps one of a kind pending.
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(wait_for_output(cli, out, "Interrupted again: quitting now.")) << out.toStdString();
    EXPECT_FALSE(out.contains("The device has not answered for 10 s.")) << out.toStdString();
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 130);
}

QJsonObject document_of(const QByteArray &out) {
    return QJsonDocument::fromJson(out).object();
}

// A FIFO nobody reads, as an output or as --log, is refused at once and says why; with --json
// the document comes out whatever the exit: a log that cannot be opened, a forced quit.
TEST(CliCancel, AnOutputNobodyReadsIsRefusedAtOnceAndJsonComesOutOnEveryExit) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--delay-ms", "100"})) << sim.error();
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString drive = QString::fromStdString(sim.mountpoint());
    const auto run = [&](const QStringList &args, QByteArray *err = nullptr) {
        QProcess cli;
        cli.start(QStringLiteral(VANTLE_CLI_PATH),
                  QStringList{QStringLiteral("--drive"), drive} + args);
        EXPECT_TRUE(cli.waitForFinished(20000)) << args.join(' ').toStdString();
        if (err)
            *err = cli.readAllStandardError();
        return std::make_pair(cli.exitCode(), cli.readAllStandardOutput());
    };

    QByteArray err;
    auto [code, out] = run(
        {QStringLiteral("--json"), QStringLiteral("--log"), fifo, QStringLiteral("init")}, &err);
    EXPECT_EQ(code, 1);
    const QString no_reader =
        QStringLiteral("cannot write the log %1: No such device or address").arg(fifo);
    EXPECT_EQ(document_of(out).value(QStringLiteral("reason")).toString(), no_reader)
        << out.toStdString();
    EXPECT_TRUE(err.contains(no_reader.toUtf8())) << err.toStdString();

    std::tie(code, out) = run({QStringLiteral("--json"), QStringLiteral("--log"),
                               dir.filePath(QStringLiteral("none/x.log")), QStringLiteral("init")});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(document_of(out).value(QStringLiteral("verdict")).toString(),
              QStringLiteral("failure"))
        << out.toStdString();

    std::tie(code, out) = run({QStringLiteral("dump-map"), fifo});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.endsWith(
        QStringLiteral("Cannot write file %1 (No such device or address).\n>Failure!\n")
            .arg(fifo)
            .toUtf8()))
        << out.toStdString();

    // A forced quit: its document, with what the write leaves undone.
    const QString save = dir.filePath(QStringLiteral("game.srm"));
    QFile f(save);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(32768, '\x22'));
    f.close();
    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), drive, QStringLiteral("--json"),
               QStringLiteral("--backup-dir"), dir.filePath(QStringLiteral("backups")),
               QStringLiteral("write-sram"), save});
    ASSERT_TRUE(cli.waitForStarted());
    cli.setReadChannel(QProcess::StandardError); // the log, with --json
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    while (!log.contains("Save memory backed up") && clock.elapsed() < 30000 &&
           cli.state() == QProcess::Running) {
        cli.waitForReadyRead(100);
        log += cli.readAllStandardError();
    }
    ASSERT_TRUE(log.contains("Save memory backed up")) << log.toStdString();
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    QThread::msleep(300);
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 130);
    const QJsonObject quit = document_of(cli.readAllStandardOutput());
    EXPECT_EQ(quit.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"));
    EXPECT_EQ(quit.value(QStringLiteral("reason")).toString(),
              QStringLiteral("Quit before the run ended."));
    EXPECT_TRUE(quit.value(QStringLiteral("left"))
                    .toString()
                    .startsWith(QStringLiteral("The save memory is written up to ")))
        << QJsonDocument(quit).toJson().toStdString();
}

// A log whose reader stopped reading holds the program in a write; SIGTERM still ends the
// run, and the document still comes out.
TEST(CliCancel, SigtermEndsARunBlockedWritingItsLog) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--delay-ms", "20"})) << sim.error();
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader that never reads, and a pipe already full.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int filler = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::vector<char> block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);

    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
               QStringLiteral("--json"), QStringLiteral("--log"), fifo, QStringLiteral("dump-4mb"),
               dir.filePath(QStringLiteral("all.bin"))});
    // Under way, and its first line stuck in the log.
    QElapsedTimer clock;
    clock.start();
    while (sim.trace_lines("cmd 1403").empty() && clock.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_FALSE(sim.trace_lines("cmd 1403").empty());
    QThread::msleep(200);
    ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
    EXPECT_TRUE(cli.waitForFinished(30000)) << "still blocked in its log";
    EXPECT_EQ(cli.exitCode(), 1);
    const QJsonObject doc = document_of(cli.readAllStandardOutput());
    EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("all.bin"))));
    ::close(reader);
}

} // namespace
