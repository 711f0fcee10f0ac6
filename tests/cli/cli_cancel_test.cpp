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
#include <sys/ioctl.h>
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

// Fills the pipe of `fifo` (read through `reader`) until it takes nothing more.
void fill_pipe(const QString &fifo) {
    const int filler = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::vector<char> block(512, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, block.data(), 1) > 0) {
    }
    ::close(filler);
}

// A log whose reader stopped reading: one SIGTERM ends the run, and the document still comes
// out, whether the program was already held in a write of the log when it came, or the pipe
// was full and the lines the stop itself brings ("Cancelled. ...") would have held it.
TEST(CliCancel, SigtermEndsARunWhoseLogNobodyReads) {
    VANTLE_REQUIRE_FUSE();
    for (const bool held_when_it_comes : {true, false}) {
        SCOPED_TRACE(held_when_it_comes);
        SimMount sim;
        ASSERT_TRUE(sim.start({"--delay-ms", "20"})) << sim.error();
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("log"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A reader that reads nothing, or only the lines up to the dump's start.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        if (held_when_it_comes)
            fill_pipe(fifo);

        QProcess cli;
        cli.start(QStringLiteral(VANTLE_CLI_PATH),
                  {QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
                   QStringLiteral("--json"), QStringLiteral("--log"), fifo,
                   QStringLiteral("dump-4mb"), dir.filePath(QStringLiteral("all.bin"))});
        QByteArray log;
        QElapsedTimer clock;
        clock.start();
        while (sim.trace_lines("cmd 1403").empty() && clock.elapsed() < 30000) {
            QThread::msleep(20);
            char bytes[4096];
            ssize_t n;
            while (!held_when_it_comes && (n = ::read(reader, bytes, sizeof bytes)) > 0)
                log.append(bytes, int(n));
        }
        ASSERT_FALSE(sim.trace_lines("cmd 1403").empty());
        QThread::msleep(200);
        if (!held_when_it_comes) {
            // Every line so far read; from here on the log takes nothing more.
            ASSERT_TRUE(log.contains("Dumping")) << log.toStdString();
            ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
            fill_pipe(fifo);
        }
        ::kill(static_cast<pid_t>(cli.processId()), SIGTERM);
        EXPECT_TRUE(cli.waitForFinished(30000)) << "still held in its log";
        EXPECT_EQ(cli.exitCode(), 1);
        const QJsonObject doc = document_of(cli.readAllStandardOutput());
        EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"));
        EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(),
                  QStringLiteral("Cancelled. Nothing was saved."));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("all.bin"))));
        ::close(reader);
        if (cli.state() != QProcess::NotRunning) {
            cli.kill();
            cli.waitForFinished();
        }
    }
}

// Until `pid` has caught SIGTERM (its first step in main), or ten seconds have passed: a
// signal before that is the system's to handle, and it ends any program.
bool wait_until_stops_are_caught(qint64 pid) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:") &&
                (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1))
                return true;
        }
        QThread::usleep(200);
    }
    return false;
}

// The one JSON document a --json run printed, or an empty object when stdout held anything
// else (none, two, or a line that is not one).
QJsonObject only_document(const QByteArray &out) {
    const QList<QByteArray> lines = out.split('\n');
    if (lines.size() != 2 || !lines[1].isEmpty())
        return QJsonObject();
    return QJsonDocument::fromJson(lines[0]).object();
}

// A save into a FIFO whose reader opened it and stopped reading: one stop request ends the
// run (the write into a full pipe gives up), with its document, and the device is free again.
TEST(CliCancel, OneStopEndsASaveIntoAPipeNobodyReads) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--delay-ms", "1"})) << sim.error();
    const QString drive = QString::fromStdString(sim.mountpoint());
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("out"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const int pipe_size = ::fcntl(reader, F_GETPIPE_SZ);
        QProcess cli;
        cli.start(QStringLiteral(VANTLE_CLI_PATH),
                  {QStringLiteral("--drive"), drive, QStringLiteral("--json"),
                   QStringLiteral("dump-4mb"), fifo});
        // Until the pipe is full: the 4 MB save is then held in its write.
        int queued = 0;
        QElapsedTimer clock;
        clock.start();
        while (queued < pipe_size && clock.elapsed() < 30000 &&
               cli.state() != QProcess::NotRunning) {
            QThread::msleep(20);
            ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
        }
        ASSERT_EQ(queued, pipe_size) << cli.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        EXPECT_TRUE(cli.waitForFinished(20000)) << "still held in its write";
        EXPECT_EQ(cli.exitCode(), 1);
        const QJsonObject doc = only_document(cli.readAllStandardOutput());
        EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"));
        EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(),
                  QStringLiteral("Cannot write file %1 (Operation canceled).").arg(fifo));
        ::close(reader);
        if (cli.state() != QProcess::NotRunning) {
            cli.kill();
            cli.waitForFinished();
        }
    }
    // Its lock went with it.
    QProcess init;
    init.start(QStringLiteral(VANTLE_CLI_PATH),
               {QStringLiteral("--drive"), drive, QStringLiteral("init")});
    ASSERT_TRUE(init.waitForFinished(30000));
    EXPECT_EQ(init.exitCode(), 0) << init.readAllStandardOutput().toStdString();
}

// A stop request in the first milliseconds, from the moment the program has caught them: while
// the application object is made, the options are read, the worker is started and the event
// loop begins. Each ends the run as a stop, before any change, with one document.
TEST(CliCancel, AStopInTheFirstMillisecondsEndsTheRunWithOneDocument) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--delay-ms", "20"})) << sim.error();
    QTemporaryDir dir;
    const QString save = dir.filePath(QStringLiteral("game.srm"));
    QFile f(save);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(32768, '\x33')) == 32768);
    f.close();
    const QString map = dir.filePath(QStringLiteral("game.map"));
    const QString dat = dir.filePath(QStringLiteral("nobody-writes.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dat).constData(), 0600), 0);
    const QString nothing_changed = QStringLiteral("Cancelled. Nothing was changed.");
    const struct {
        int delay_ms;
        int signal;
        QStringList command;
        QString reason;
    } cases[] = {
        {0, SIGTERM, {QStringLiteral("init")}, nothing_changed},
        {1,
         SIGHUP,
         {QStringLiteral("dump-map"), map},
         QStringLiteral("Cancelled. Nothing was saved.")},
        {2,
         SIGINT,
         {QStringLiteral("--no-backup"), QStringLiteral("write-sram"), save},
         nothing_changed},
        {5,
         SIGTERM,
         {QStringLiteral("--no-backup"), QStringLiteral("write-sram"), save},
         nothing_changed},
        {10,
         SIGTERM,
         {QStringLiteral("dump-map"), map},
         QStringLiteral("Cancelled. Nothing was saved.")},
        {20, SIGHUP, {QStringLiteral("init")}, nothing_changed},
        {50, SIGTERM, {QStringLiteral("init")}, nothing_changed},
        // Held reading a DAT file before anything began.
        {0,
         SIGTERM,
         {QStringLiteral("--dat"), dat, QStringLiteral("dump-4mb"), map},
         QStringLiteral("Cancelled.")},
        {50,
         SIGINT,
         {QStringLiteral("--dat"), dat, QStringLiteral("dump-4mb"), map},
         QStringLiteral("Cancelled.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 ms, signal %2, %3")
                         .arg(c.delay_ms)
                         .arg(c.signal)
                         .arg(c.command.join(' '))
                         .toStdString());
        sim.clear_trace();
        QProcess cli;
        cli.start(QStringLiteral(VANTLE_CLI_PATH),
                  QStringList{QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
                              QStringLiteral("--json")} +
                      c.command);
        ASSERT_TRUE(cli.waitForStarted());
        ASSERT_TRUE(wait_until_stops_are_caught(cli.processId()));
        QThread::msleep(c.delay_ms);
        ::kill(static_cast<pid_t>(cli.processId()), c.signal);
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 1);
        const QByteArray out = cli.readAllStandardOutput();
        const QJsonObject doc = only_document(out);
        EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"))
            << out.toStdString();
        EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(), c.reason) << out.toStdString();
        EXPECT_TRUE(sim.trace_lines("cmd 0F0A").empty()) << "a save-memory write was sent";
        EXPECT_FALSE(QFile::exists(map));
    }
}

// info and devices change nothing and have no worker to cancel: one stop request ends them
// at once, even while they wait on a FIFO nobody writes, on a drive that hangs, or on an output
// nobody reads.
TEST(CliCancel, OneStopEndsInfoAndDevicesWhileTheyWait) {
    VANTLE_REQUIRE_FUSE();
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in"));
    const QString output = dir.filePath(QStringLiteral("out"));
    for (const QString &fifo : {input, output})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Files enough that what info says of them outgrows a pipe of 4 KB.
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files << dir.filePath(QStringLiteral("f%1.bin").arg(i));
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(1000, char(i))) == 1000);
    }
    enum Wait { InputNobodyWrites, HungDrive, OutputNobodyReads };
    const struct {
        Wait wait;
        bool json;
        int signal;
    } cases[] = {
        {InputNobodyWrites, false, SIGINT}, {InputNobodyWrites, true, SIGTERM},
        {HungDrive, false, SIGHUP},         {HungDrive, true, SIGINT},
        {OutputNobodyReads, false, SIGINT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("case %1, json %2, signal %3")
                         .arg(c.wait)
                         .arg(c.json)
                         .arg(c.signal)
                         .toStdString());
        SimMount sim;
        QStringList args;
        QProcess cli;
        int reader = -1;
        switch (c.wait) {
        case InputNobodyWrites:
            args = QStringList{QStringLiteral("info"), input};
            break;
        case HungDrive:
            ASSERT_TRUE(sim.start({"--hang-after", "0", "--hang-ms", "8000"})) << sim.error();
            args = QStringList{QStringLiteral("--drive"), QString::fromStdString(sim.mountpoint()),
                               QStringLiteral("devices")};
            break;
        case OutputNobodyReads:
            reader = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            ASSERT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
            cli.setStandardOutputFile(output);
            args = QStringList{QStringLiteral("info")} + files;
            break;
        }
        if (c.json)
            args.prepend(QStringLiteral("--json"));
        cli.start(QStringLiteral(VANTLE_CLI_PATH), args);
        ASSERT_TRUE(cli.waitForStarted());
        ASSERT_TRUE(wait_until_stops_are_caught(cli.processId()));
        QThread::msleep(300); // in its wait by now
        ::kill(static_cast<pid_t>(cli.processId()), c.signal);
        // Said at once, whatever it waits on. The process itself may end only when the drive
        // answers: the system holds a thread in a call the drive has taken until it answers.
        QByteArray out, err;
        QElapsedTimer clock;
        clock.start();
        const auto said = [&] {
            if (c.wait == OutputNobodyReads)
                return cli.state() == QProcess::NotRunning;
            return (c.json ? err : out).endsWith("Cancelled.\n") &&
                   (!c.json || out.endsWith("}\n"));
        };
        while (!said() && clock.elapsed() < 5000) {
            cli.waitForReadyRead(100);
            out += cli.readAllStandardOutput();
            err += cli.readAllStandardError();
        }
        EXPECT_TRUE(said()) << "a stop request did not end it: " << out.toStdString()
                            << err.toStdString();
        ASSERT_TRUE(cli.state() == QProcess::NotRunning || cli.waitForFinished(30000));
        out += cli.readAllStandardOutput();
        EXPECT_EQ(cli.exitCode(), 1);
        if (c.json) {
            const QJsonObject doc = only_document(out);
            EXPECT_EQ(doc.value(QStringLiteral("verdict")).toString(), QStringLiteral("failure"))
                << out.toStdString();
            EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(), QStringLiteral("Cancelled."));
        }
        if (reader >= 0)
            ::close(reader);
    }
}

} // namespace
