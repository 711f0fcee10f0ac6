// Cancel stops the runs that change nothing at the next chunk and fails them without leaving a
// file that looks complete; it is refused, with the reason, for runs that write.
#include "tests/support/run_recorder.h"
#include "tests/support/sim_mount.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace {

struct CancelCase {
    const char *name;
    int op;
    std::vector<std::string> sim_args;
    // The signal to press Cancel at: the run is certainly under way, with requests still to
    // come.
    bool (*press_at)(const RunEvent &);
    // Fewer progress steps than the whole run makes: it stopped at the next cancel point.
    int progress_limit;
};

bool transfer_under_way(const RunEvent &e) {
    return e.kind == RunEvent::Progress && e.a > 0;
}

const CancelCase read_only_cases[] = {
    // Slow requests keep the run going long enough to be cancelled part-way.
    {"dump_4mb", OP_DUMP_4MB, {"--delay-ms", "5"}, transfer_under_way, 64},
    {"dump_all", OP_DUMP_ALL, {"--delay-ms", "5", "--games", "1"}, transfer_under_way, 64},
    {"read_sram", OP_READ_SRAM, {"--delay-ms", "40"}, transfer_under_way, 16},
    // Init with the port already open has no waiting to cut short, only its id requests.
    {"init",
     OP_INIT,
     {"--delay-ms", "40"},
     [](const RunEvent &e) { return e.text.startsWith(QStringLiteral("Flash0 id:")); },
     1},
    {"dump_map_in_the_chip_check",
     OP_DUMP_MAP,
     {"--delay-ms", "40"},
     [](const RunEvent &e) { return e.text == QStringLiteral("Check flash id..."); },
     1},
};

class CancelReadOnly : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelReadOnly, StopsFailsAndLeavesNoFile) {
    VANTLE_REQUIRE_FUSE();
    const CancelCase &c = GetParam();
    SimMount sim;
    ASSERT_TRUE(sim.start(c.sim_args)) << sim.error();
    use_drives({sim.mountpoint()});
    QTemporaryDir out;
    DumpThread worker;
    worker.op = c.op;
    worker.file_name = out.path() + QStringLiteral("/dump.bin");
    worker.map_file_name = out.path() + QStringLiteral("/dump.map");

    bool pressed = false;
    const RunLog log = run_operation(worker, 120000, [&](const RunEvent &e) {
        if (!pressed && c.press_at(e)) {
            pressed = true;
            worker.canceled();
        }
    });
    use_drives({});

    ASSERT_TRUE(pressed) << "the run ended before it could be cancelled";
    EXPECT_EQ(log.verdict(), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.lines().last(), QStringLiteral("err:Cancelled."));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Cancelled.")).size(), 1);
    // Nothing in the output folder claims to be a dump.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty())
        << QDir(out.path()).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_LT(static_cast<int>(log.progress().size()), c.progress_limit);
}

INSTANTIATE_TEST_SUITE_P(Worker, CancelReadOnly, ::testing::ValuesIn(read_only_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Cancel, RefusedDuringWriteSramWhichStillCompletes) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim(true);
    ASSERT_TRUE(sim.start({"--delay-ms", "40"})) << sim.error();
    use_drives({sim.mountpoint()});
    QTemporaryDir dir;
    const QString save = dir.path() + QStringLiteral("/game.srm");
    {
        QFile f(save);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32768, '\x5A'));
    }
    DumpThread worker;
    worker.op = OP_WRITE_SRAM;
    worker.file_name = save;

    bool pressed = false;
    const RunLog log = run_operation(worker, 120000, [&](const RunEvent &e) {
        if (!pressed && e.kind == RunEvent::Progress && e.a > 0) {
            pressed = true;
            worker.canceled();
        }
    });
    use_drives({});

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("err:Cannot cancel: stopping now would leave the cassette half-written.")));
    EXPECT_FALSE(log.lines().contains(QStringLiteral("err:Cancelled.")));
    EXPECT_EQ(log.verdict(), 1);
    ASSERT_TRUE(sim.stop());
    QFile sram(QString::fromStdString(sim.state_dir()) + QStringLiteral("/sram.bin"));
    ASSERT_TRUE(sram.open(QIODevice::ReadOnly));
    EXPECT_EQ(sram.readAll(), QByteArray(32768, '\x5A'));
}

// The run may not have begun when start() returns; a Cancel pressed then still counts.
TEST(Cancel, PressedRightAfterTheStartIsNotLost) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    use_drives({sim.mountpoint()});
    QTemporaryDir out;
    DumpThread worker;
    worker.op = OP_DUMP_4MB;
    worker.file_name = out.path() + QStringLiteral("/dump.bin");
    // Straight from the worker's thread: this test runs no event loop.
    std::mutex mutex;
    QStringList errors;
    int verdict = -1;
    QObject::connect(&worker, &DumpThread::err, [&](const QString &t) {
        std::lock_guard<std::mutex> lock(mutex);
        errors << t;
    });
    QObject::connect(&worker, &DumpThread::error, [&](int v) {
        std::lock_guard<std::mutex> lock(mutex);
        verdict = v;
    });

    worker.start();
    worker.canceled();
    ASSERT_TRUE(worker.wait(60000));
    use_drives({});

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cancelled.")});
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST(Cancel, IgnoredWhenNothingRuns) {
    DumpThread worker;
    worker.op = OP_DUMP_4MB;
    worker.canceled();
    EXPECT_EQ(worker.cancel_flag.load(), 0);
}

} // namespace
