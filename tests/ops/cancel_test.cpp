// Cancel stops the runs that change nothing at the next chunk and fails them without leaving a
// file that looks complete; a write may be stopped until its first change, and is refused,
// with the reason, after it.
#include "tests/support/sim_cassette.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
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
    SimCassette cassette;
    ASSERT_TRUE(cassette.start(c.sim_args)) << cassette.sim.error();
    QTemporaryDir out;
    bool pressed = false;
    const RunLog log = cassette.run_watched(
        c.op, out.path() + QStringLiteral("/dump.bin"), out.path() + QStringLiteral("/dump.map"),
        [&](DumpThread &worker, const RunEvent &e) {
            if (!pressed && c.press_at(e)) {
                pressed = true;
                worker.canceled();
            }
        },
        120000);

    ASSERT_TRUE(pressed) << "the run ended before it could be cancelled";
    EXPECT_EQ(log.verdict(), 0) << log.lines().join('\n').toStdString();
    // What the stop left is said with it: a reader need not look for a file, nor at the cassette.
    const QString said = c.op == OP_INIT ? QStringLiteral("Cancelled. Nothing was changed.")
                                         : QStringLiteral("Cancelled. Nothing was saved.");
    EXPECT_EQ(log.lines().last(), QStringLiteral("err:") + said);
    EXPECT_EQ(log.reason(), said);
    EXPECT_EQ(log.left(), QString());
    EXPECT_EQ(log.lines().filter(QStringLiteral("Cancelled.")).size(), 1);
    // Nothing in the output folder claims to be a dump.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty())
        << QDir(out.path()).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_LT(static_cast<int>(log.progress().size()), c.progress_limit);
}

INSTANTIATE_TEST_SUITE_P(Worker, CancelReadOnly, ::testing::ValuesIn(read_only_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The writes may be stopped too, until they first change the cassette or the device; then
// they have changed nothing.
struct WriteCancelCase {
    const char *name;
    int op;
    std::vector<std::string> sim_args;
    const char *press_at;                // a log line
    std::vector<std::string> never_sent; // trace prefixes: the changes that must not happen
    std::vector<std::string> sent;       // and what must
};
void PrintTo(const WriteCancelCase &c, std::ostream *os) {
    *os << c.name;
}

const WriteCancelCase write_cases[] = {
    // In the middle of reading the backup.
    {"write_sram_in_its_backup",
     OP_WRITE_SRAM,
     {"--delay-ms", "40"},
     "Load sram 32768 bytes.",
     {"cmd 0F0A "},
     {}},
    // Before the map areas are erased.
    {"flash_in_the_chip_check",
     OP_FLASH,
     {"--delay-ms", "40"},
     "Check flash id...",
     {"cmd 0F03 bus_write_byte addr=D0AAAA value=77",
      "cmd 0F03 bus_write_byte addr=C0AAAA value=80", "cmd 1405 ", "cmd 1406 "},
     {}},
    // In the restart countdown: the device is sent back to its application.
    {"update_in_the_countdown",
     OP_UPDATE_FIRMWARE,
     {"--identity", "GEN_KVB05_FW313"},
     "System reboot....4s",
     {"cmd F00A ", "cmd F0E0 ", "cmd F0E4 "},
     {"cmd F007 device_set_boot_mode flag=00", "cmd F0FF device_reboot"}},
};

class CancelWrite : public ::testing::TestWithParam<WriteCancelCase> {};

TEST_P(CancelWrite, StopsBeforeTheFirstChange) {
    VANTLE_REQUIRE_FUSE();
    const WriteCancelCase &c = GetParam();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start(c.sim_args)) << cassette.sim.error();
    QTemporaryDir dir;
    const auto make = [](const QString &path, int size) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, '\x3C')) == size;
    };
    const QString file = dir.path() + QStringLiteral("/in.bin");
    const QString map = dir.path() + QStringLiteral("/in.map");
    cassette.backup_folder = dir.path() + QStringLiteral("/backups");
    // The image is one byte over and over: no game header, flashed only when forced.
    cassette.force_rom = true;
    ASSERT_TRUE(make(file, c.op == OP_FLASH ? 512 * 1024 : 32768));
    ASSERT_TRUE(make(map, 512));

    bool pressed = false;
    const RunLog log = cassette.run_watched(
        c.op, file, map,
        [&](DumpThread &worker, const RunEvent &e) {
            if (!pressed && e.text == QLatin1String(c.press_at)) {
                pressed = true;
                worker.canceled();
            }
        },
        120000);
    ASSERT_TRUE(cassette.finish());

    ASSERT_TRUE(pressed) << "the run ended before it could be cancelled";
    EXPECT_EQ(log.verdict(), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.lines().last(), QStringLiteral("err:Cancelled. Nothing was changed."));
    EXPECT_EQ(log.reason(), QStringLiteral("Cancelled. Nothing was changed."));
    EXPECT_EQ(log.left(), QString()) << "the device went back as it was";
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Cannot cancel")).isEmpty());
    const std::vector<std::string> &trace = cassette.trace;
    for (const std::string &prefix : c.never_sent) {
        EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [&](const std::string &line) {
            return line.rfind(prefix, 0) == 0;
        })) << prefix;
    }
    for (const std::string &prefix : c.sent) {
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [&](const std::string &line) {
            return line.rfind(prefix, 0) == 0;
        })) << prefix;
    }
}

INSTANTIATE_TEST_SUITE_P(Worker, CancelWrite, ::testing::ValuesIn(write_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Cancel, RefusedDuringWriteSramWhichStillCompletes) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start({"--delay-ms", "40"})) << cassette.sim.error();
    QTemporaryDir dir;
    const QString save = dir.path() + QStringLiteral("/game.srm");
    {
        QFile f(save);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32768, '\x5A'));
    }

    bool pressed = false;
    const RunLog log = cassette.run_watched(
        OP_WRITE_SRAM, save, QString(),
        [&](DumpThread &worker, const RunEvent &e) {
            if (!pressed && e.kind == RunEvent::Progress && e.a > 0) {
                pressed = true;
                worker.canceled();
            }
        },
        120000);

    ASSERT_TRUE(pressed);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("err:Cannot cancel: stopping now would leave the cassette half-written.")));
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Cancelled.")).isEmpty());
    EXPECT_EQ(log.verdict(), 1);
    ASSERT_TRUE(cassette.finish());
    EXPECT_EQ(cassette.sram, QByteArray(32768, '\x5A'));
}

// The run may not have begun when start() returns; a Cancel pressed then still counts.
TEST(Cancel, PressedRightAfterTheStartIsNotLost) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start()) << cassette.sim.error();
    QTemporaryDir out;
    DumpThread worker;
    worker.inputs.op = OP_DUMP_4MB;
    worker.inputs.file_name = out.path() + QStringLiteral("/dump.bin");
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

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(verdict, 0);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cancelled. Nothing was saved.")});
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST(Cancel, IgnoredWhenNothingRuns) {
    DumpThread worker;
    worker.inputs.op = OP_DUMP_4MB;
    worker.canceled();
    EXPECT_EQ(worker.cancel_flag.load(), 0);
}

} // namespace

namespace {

// A drive that hangs: the run says, once the wait passes 5 s, that the device has not answered
// for so long and keeps saying it every 5 s; when the drive answers again the run goes on, and
// a Cancel pressed during the hang ends it at the next chunk.
TEST(HungDrive, TheRunSaysSoAndGoesOnOrIsCancelledAfter) {
    VANTLE_REQUIRE_FUSE();
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled during the hang" : "waited out");
        SimCassette cassette;
        // Past the initialisation, in the first chunks of the dump; 11 s: two lines.
        ASSERT_TRUE(cassette.start({"--hang-after", "40", "--hang-ms", "11000"}))
            << cassette.sim.error();
        QTemporaryDir out;
        const QString file = out.path() + QStringLiteral("/dump.bin");
        bool pressed = false;
        const RunLog log = cassette.run_watched(
            OP_DUMP_4MB, file, QString(),
            [&](DumpThread &worker, const RunEvent &e) {
                if (cancel && !pressed && e.text.startsWith(QLatin1String("The device has not"))) {
                    pressed = true;
                    worker.canceled();
                }
            },
            120000);
        ASSERT_TRUE(cassette.finish());
        const QStringList lines = log.lines();
        const std::string shown = lines.join('\n').toStdString();
        ASSERT_TRUE(log.finished) << shown;
        EXPECT_EQ(log.verdict_count(), 1) << shown;
        const QStringList said = lines.filter(QStringLiteral("has not answered"));
        if (cancel) {
            EXPECT_TRUE(pressed) << shown;
            EXPECT_EQ(log.verdict(), 0) << shown;
            EXPECT_EQ(lines.last(), QStringLiteral("err:Cancelled. Nothing was saved.")) << shown;
            EXPECT_FALSE(QFile::exists(file));
        } else {
            EXPECT_EQ(log.verdict(), 1) << shown;
            EXPECT_EQ(said,
                      (QStringList{QStringLiteral("msg:The device has not answered for 5 s."),
                                   QStringLiteral("msg:The device has not answered for 10 s.")}))
                << shown;
            EXPECT_TRUE(QFile(file).size() == 4 * 1024 * 1024);
        }
    }
}

} // namespace
