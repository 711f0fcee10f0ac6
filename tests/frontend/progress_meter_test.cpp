// The progress text both front ends show: percentage, then the rate over the last few seconds
// and the time left, once a transfer has run for a second.
#include "frontend/progress_meter.h"
#include "ops/dump_thread.h"

#include <gtest/gtest.h>

namespace {

struct Step {
    int64_t ms;
    int64_t done;
    int64_t total;
    const char *text;
};

constexpr int64_t MB4 = 4 * 1024 * 1024;

// One meter through several transfers in a row, as a Flash (program, then verify) and a save
// file after it would feed it.
const Step steps[] = {
    // The first second: a rate from so little would jump about.
    {0, 0, MB4, "0%"},
    {500, 1048576, MB4, "25%"},
    {1000, 1048576, MB4, "25% · 1.0 MB/s · 0:03 left"},
    {2000, 2097152, MB4, "50% · 1.0 MB/s · 0:02 left"},
    // Slower: the window (from 1000 ms on) forgets the fast start.
    {4000, 2621440, MB4, "62% · 512.0 KB/s · 0:03 left"},
    // Nothing for four seconds.
    {8000, 2621440, MB4, "62% · stalled"},
    // Going again: the rate counts the stall that is still in the window.
    {9000, 3145728, MB4, "75% · 102.4 KB/s · 0:10 left"},
    // The count goes back (verify after programming): a new transfer, a new first second.
    {9500, 8192, MB4, "0%"},
    {10400, 524288, MB4, "12%"},
    {10500, 1056768, MB4, "25% · 1.0 MB/s · 0:03 left"},
    // Another total: a save file, slow enough for plain bytes and minutes.
    {11000, 0, 32768, "0%"},
    {13000, 512, 32768, "1% · 256 B/s · 2:06 left"},
    {14000, 32768, 32768, "100% · 10.7 KB/s · 0:00 left"},
    // A transfer long enough for hours.
    {20000, 0, 1 << 30, "0%"},
    {21000, 102400, 1 << 30, "0% · 100.0 KB/s · 2:54:45 left"},
};

TEST(ProgressMeter, TextFromTheLastSecondsOfEachTransfer) {
    ProgressMeter meter;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.ms << " ms, " << s.done << " of " << s.total);
        EXPECT_EQ(meter.update(s.ms, s.done, s.total), QString::fromUtf8(s.text));
    }
}

TEST(ProgressMeter, RatesOnlyForRunsThatCountBytes) {
    struct Row {
        int op;
        int total;
        bool bytes;
    };
    const Row rows[] = {
        {OP_DUMP_4MB, MB4, true},        {OP_FLASH, 1048576, true}, {OP_WRITE_SRAM, 5000, true},
        {OP_READ_SRAM, 32768, true},     {OP_FLASH, 2, false}, // the two map halves
        {OP_DUMP_ALL, 63, false},                              // the port's unlock tries
        {OP_UPDATE_FIRMWARE, 36, false}, {OP_INIT, 63, false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(progress_counts_bytes(r.op, r.total), r.bytes) << r.op << " " << r.total;
}

} // namespace
