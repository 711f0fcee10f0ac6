// The window's device watcher looks at the drives on a thread of its own, and a run may start
// while a look is still reading. Built with ThreadSanitizer (scripts/sanitize tsan), these tests
// catch any process-wide state the two both touch; in any build they catch a look that keeps a
// run from its device, or makes it fail.
#include "app/device_watcher.h"
#include "link/scan_report.h"
#include "ops/device_report.h"
#include "ops/dump_thread.h"
#include "platform/volumes.h"
#include "tests/support/run_recorder.h"
#include "tests/support/sim_mount.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class LooksBesideRuns : public ::testing::Test {
protected:
    void SetUp() override {
        VANTLE_REQUIRE_FUSE();
        // Replies slow enough that many looks fall inside every run.
        ASSERT_TRUE(device.start({"--delay-ms", "2"})) << device.error();
        // A second drive that answers every read with an I/O error, as one pulled out while
        // mounted does: what a look finds there is the look's own, never the run's.
        ASSERT_TRUE(failing.start({"--unplug-eio-after", "0"})) << failing.error();
        use_drives({device.mountpoint(), failing.mountpoint()});
    }
    void TearDown() override { use_drives({}); }

    // Init and Dump Map in turn, each started when `before_run` returns; every one must end
    // well.
    void runs(int count, const std::function<void()> &before_run) {
        for (int i = 0; i < count; ++i) {
            before_run();
            DumpThread worker;
            worker.inputs.op = i % 2 == 0 ? OP_INIT : OP_DUMP_MAP;
            QTemporaryDir out;
            worker.inputs.map_file_name = out.filePath(QStringLiteral("map.map"));
            const RunLog log = run_operation(worker, 120000);
            EXPECT_EQ(log.verdict(), 1) << "run " << i << ":\n"
                                        << log.lines().join(QLatin1Char('\n')).toStdString();
        }
    }

    SimMount device, failing;
};

// The watcher's look, its calls made on a plain thread: ThreadSanitizer sees all of it there,
// while a look inside the watcher runs from Qt's event delivery, which tests/sanitizers/tsan.supp
// must leave out.
TEST_F(LooksBesideRuns, TheLooksCallsShareNothingWithARun) {
    std::atomic<bool> stop{false};
    std::atomic<int> looks{0};
    std::thread looker([&] {
        while (!stop.load()) {
            const std::vector<platform::Drive> drives = platform::drive_table();
            scan_report(drives, false);
            device_status_line(scan_report(drives, true));
            ++looks;
        }
    });
    constexpr int RUNS = 6;
    runs(RUNS, [] {});
    stop = true;
    looker.join();
    EXPECT_GT(looks.load(), RUNS);
}

// The watcher itself, never paused and looking again as soon as a look ends: far more often
// than the window, through every step of every run.
TEST_F(LooksBesideRuns, TheWatcherNeverKeepsARunFromItsDevice) {
    DeviceWatcher watcher;
    QObject::connect(&watcher, &DeviceWatcher::looked, &watcher, [&] { watcher.check(true); });
    watcher.check(true);
    constexpr int RUNS = 6;
    const int looks_before = watcher.looks_started();
    // Each run pressed just as a look begins.
    runs(RUNS, [&] {
        const int looks = watcher.looks_started();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.looks_started() > looks; }, 10000));
    });
    EXPECT_GT(watcher.looks_started() - looks_before, RUNS);
}

} // namespace
