// Two hundred operations in one process, on one worker, against one simulated device, as a
// long session at the window would run them: each must still do its work, and the process
// must not gather open files or memory on the way.
#include "tests/reliability/reliability.h"

#include <QDir>
#include <QFile>

using namespace reliability;

// AddressSanitizer keeps freed memory in quarantine (256 MB by default), so resident memory
// grows under it by design; in that build LeakSanitizer looks for leaks instead.
#if defined(__SANITIZE_ADDRESS__)
#define VANTLE_RSS_IS_MEANINGFUL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTLE_RSS_IS_MEANINGFUL 0
#endif
#endif
#ifndef VANTLE_RSS_IS_MEANINGFUL
#define VANTLE_RSS_IS_MEANINGFUL 1
#endif

namespace {

constexpr int CYCLES = 40; // five operations each
constexpr int WARM_UP_CYCLES = 2;
// Room for what a first use grows once (allocator arenas, Qt's lazy tables) and no more.
constexpr long RSS_MARGIN_KB = 16 * 1024;

int open_descriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

long resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

TEST(Soak, TwoHundredOperationsKeepWorkingWithoutGrowing) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start()) << cassette.sim.error();
    QTemporaryDir dir;
    const QString rom = dir.path() + QStringLiteral("/image.sfc");
    const QString map = dir.path() + QStringLiteral("/image.map");
    const QString save = dir.path() + QStringLiteral("/save.srm");
    const QString dump = dir.path() + QStringLiteral("/whole.bin");
    const QString map_back = dir.path() + QStringLiteral("/back.map");
    const QString save_back = dir.path() + QStringLiteral("/back.srm");

    // One worker for every run, as the window keeps one; SimCassette::run makes a fresh one.
    DumpThread worker;
    const auto run = [&worker](int op, const QString &file, const QString &map_file) {
        worker.inputs.op = op;
        worker.inputs.file_name = file;
        worker.inputs.map_file_name = map_file;
        return run_operation(worker, 60000);
    };

    int fds_before = -1;
    long rss_before = -1;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        if (cycle == WARM_UP_CYCLES) {
            fds_before = open_descriptors();
            rss_before = resident_kb();
            ASSERT_GT(fds_before, 0);
            ASSERT_GT(rss_before, 0);
        }
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Fresh contents every cycle, so a step that silently did nothing cannot pass.
        const QByteArray image = game_rom(512 * KB, 100 + cycle);
        const QByteArray map_bytes = pattern(512, 200 + cycle);
        const QByteArray save_bytes = pattern(SRAM_BYTES, 300 + cycle);
        ASSERT_TRUE(write_file(rom, image) && write_file(map, map_bytes) &&
                    write_file(save, save_bytes));

        const RunLog steps[] = {
            run(OP_FLASH, rom, map),
            run(OP_DUMP_4MB, dump, QString()),
            run(OP_DUMP_MAP, QString(), map_back),
            run(OP_WRITE_SRAM, save, QString()),
            run(OP_READ_SRAM, save_back, QString()),
        };
        for (const RunLog &step : steps) {
            ASSERT_EQ(step.verdict(), 1) << step.lines().join('\n').toStdString();
        }
        ASSERT_TRUE(read_file(dump).left(512 * KB) == image) << "the dump is not the flashed image";
        ASSERT_TRUE(read_file(map_back) == map_bytes) << "the map read back is not the one written";
        ASSERT_TRUE(read_file(save_back) == save_bytes)
            << "the save read back is not the one written";
    }
    use_drives({});

    const int fds_after = open_descriptors();
    const long rss_after = resident_kb();
    RecordProperty("open_descriptors",
                   std::to_string(fds_before) + " -> " + std::to_string(fds_after));
    RecordProperty("vm_rss_kb", std::to_string(rss_before) + " -> " + std::to_string(rss_after));
    EXPECT_EQ(fds_after, fds_before) << "open file descriptors grew";
    if (VANTLE_RSS_IS_MEANINGFUL) {
        EXPECT_LE(rss_after, rss_before + RSS_MARGIN_KB)
            << "resident memory grew from " << rss_before << " kB to " << rss_after << " kB";
    }
}

} // namespace
