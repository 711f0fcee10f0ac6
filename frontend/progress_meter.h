// The text a progress bar shows for a transfer: "61% · 1.4 MB/s · 0:03 left". Both front ends
// use it, so a dump reads the same in the window and on a terminal.
#pragma once

#include <QString>

#include <cstdint>
#include <deque>

class ProgressMeter {
public:
    // Records that `done` of `total` bytes were through at `now_ms` (any clock that never goes
    // back) and returns the text to show. A count that goes back, or another total, starts a
    // new transfer: the rate of the last one says nothing about it.
    QString update(int64_t now_ms, int64_t done, int64_t total);
    void reset();

    // How far back the rate looks: long enough to even out the device's pauses, short enough to
    // follow a transfer that slows down.
    static constexpr int64_t WINDOW_MS = 3000;
    // A rate from less than this is noise; until then only the percentage shows.
    static constexpr int64_t FIRST_RATE_MS = 1000;

private:
    struct Sample {
        int64_t ms;
        int64_t done;
    };
    std::deque<Sample> samples;
    int64_t started_ms = 0;
    int64_t total = -1;
};

// "512 B/s", "12.5 KB/s", "1.4 MB/s" (KB and MB of 1024).
QString rate_text(double bytes_per_second);
// "0:03", "12:40", "1:02:03".
QString duration_text(int64_t seconds);

// Whether progress of `total` steps in a run of operation `op` counts bytes, so that a rate
// means something: the dumps, flashing and the save memory do; the port's unlock tries, the two
// map halves and the firmware's banks are steps.
bool progress_counts_bytes(int op, int total);
