// vantle-cli's output never holds the device up: the worker hands its lines to the main
// thread, so a reader that stops reading (a stalled pipe, `| less` left alone) blocks only the
// printing, and a Flash runs to its end meanwhile.
#include "cli/console_printer.h"
#include "cli/run_loop.h"
#include "frontend/process.h"
#include "ops/dump_thread.h"
#include "platform/volumes.h"
#include "tests/support/sim_mount.h"
#include "tests/support/test_files.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

TEST(CliOutput, AFlashRunsToItsEndWhileNobodyReadsTheOutput) {
    VANTLE_REQUIRE_FUSE();
    QTemporaryDir dir;
    const QString rom = dir.path() + QStringLiteral("/game.sfc");
    const QString map = dir.path() + QStringLiteral("/game.map");
    const QByteArray image = game_rom(512 * 1024, 17), areas = pattern(512, 5);
    ASSERT_TRUE(write_file(rom, image) && write_file(map, areas));
    SimMount sim(/*with_state=*/true);
    ASSERT_TRUE(sim.start({"--delay-ms", "1"})) << sim.error();
    platform::set_drive_override({sim.mountpoint()});

    // An output that is full before the run starts: every line the run prints waits until
    // the reader below starts reading, after the run.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    std::string stuffing;
    for (;;) {
        const char block[256] = {'.'};
        const ssize_t n = ::write(fds[1], block, sizeof block);
        if (n <= 0)
            break;
        stuffing.append(block, size_t(n));
    }
    ASSERT_EQ(errno, EAGAIN);
    ASSERT_EQ(::fcntl(fds[1], F_SETFL, 0), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, 0), 0);
    FILE *out = ::fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);

    ASSERT_TRUE(process::catch_stop_requests());
    DumpThread worker;
    worker.inputs.op = OP_FLASH;
    worker.inputs.file_name = rom;
    worker.inputs.map_file_name = map;
    worker.inputs.backup_folder.clear();
    RunOutcome outcome;
    {
        ConsolePrinter printer(out, false, nullptr);
        std::thread front_end([&] { outcome = run_and_print(worker, printer, false); });

        QElapsedTimer clock;
        clock.start();
        while (!worker.isFinished() && clock.elapsed() < 120000)
            QThread::msleep(50);
        const bool ended_unread = worker.isFinished();
        EXPECT_TRUE(ended_unread) << "the run waited for its output";

        std::string read_back;
        std::thread reader([&] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
                read_back.append(buffer, size_t(n));
        });
        front_end.join();
        std::fclose(out);
        reader.join();
        ::close(fds[0]);
        platform::set_drive_override({});

        ASSERT_EQ(read_back.compare(0, stuffing.size(), stuffing), 0);
        const std::string lines = read_back.substr(stuffing.size());
        // The files are judged first, then the device is reached.
        EXPECT_NE(lines.find("\nDevice: SFC_KVB05_FW307\n"), std::string::npos) << lines;
        EXPECT_NE(lines.find("Erase chip,please wait...\n"), std::string::npos) << lines;
        const std::string end = "Flash success.\n>Success!\n";
        EXPECT_TRUE(lines.size() > end.size() &&
                    lines.compare(lines.size() - end.size(), end.size(), end) == 0)
            << lines;
    }
    EXPECT_EQ(outcome.verdict, 1);

    ASSERT_TRUE(sim.stop());
    const QString state = QString::fromStdString(sim.state_dir());
    EXPECT_EQ(read_file(state + QStringLiteral("/rom.bin")).left(image.size()), image);
    EXPECT_EQ(read_file(state + QStringLiteral("/map.bin")), areas);
}

} // namespace
