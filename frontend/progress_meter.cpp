/*
 * Turns a stream of byte counts into one line of progress text. Each update either starts a new
 * transfer or adds a sample to a sliding window; the rate comes from the window's two ends, and
 * the time left from that rate. Until enough time has passed the text is the percentage alone.
 */
#include "frontend/progress_meter.h"

#include "ops/dump_thread.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {
// Fewer bytes than this are a step count (a map half, an unlock try), not a transfer.
constexpr int SMALLEST_TRANSFER = 1024;

// The texts' context in the translation catalogues.
struct ProgressText {
    Q_DECLARE_TR_FUNCTIONS(ProgressText)
};
} // namespace

void ProgressMeter::reset() {
    samples.clear();
    total = -1;
}

QString ProgressMeter::update(int64_t now_ms, int64_t done, int64_t new_total) {
    // The first call after reset() lands here through the empty deque. A restart also moves
    // started_ms, so the rate is held back again for FIRST_RATE_MS.
    if (new_total != total || samples.empty() || done < samples.back().done ||
        now_ms < samples.back().ms) {
        samples.clear();
        total = new_total;
        started_ms = now_ms;
    }
    samples.push_back({now_ms, done});
    // Keep the newest sample older than the window too, so the window is always full.
    while (samples.size() > 2 && samples[1].ms <= now_ms - WINDOW_MS)
        samples.pop_front();

    const int percent = total > 0 ? int(std::clamp<int64_t>(done * 100 / total, 0, 100)) : 0;
    const QString head = QStringLiteral("%1%").arg(percent);
    if (now_ms - started_ms < FIRST_RATE_MS)
        return head;
    // With one update a second, at 4000 ms the front is the sample from 1000 ms, so the rate spans
    // 3000 ms.
    const Sample &first = samples.front();
    const int64_t span_ms = now_ms - first.ms;
    const int64_t bytes = done - first.done;
    if (span_ms <= 0)
        return head;
    // Returning here also keeps the rate above zero for the division below.
    if (bytes <= 0)
        return head + QStringLiteral(" · ") + ProgressText::tr("stalled");
    const double rate = double(bytes) * 1000.0 / double(span_ms);
    const int64_t left = std::max<int64_t>(total - done, 0);
    // Rounded up, so 0:00 shows only when nothing is left: 1 byte at 1000 B/s gives 0:01.
    const auto seconds = int64_t(std::ceil(double(left) / rate));
    return head + QStringLiteral(" · ") + rate_text(rate) + QStringLiteral(" · ") +
           ProgressText::tr("%1 left").arg(duration_text(seconds));
}

QString rate_text(double bytes_per_second) {
    constexpr double KB = 1024, MB = 1024 * 1024;
    if (bytes_per_second < KB)
        return QStringLiteral("%1 B/s").arg(std::llround(bytes_per_second));
    if (bytes_per_second < MB)
        return QStringLiteral("%1 KB/s").arg(bytes_per_second / KB, 0, 'f', 1);
    return QStringLiteral("%1 MB/s").arg(bytes_per_second / MB, 0, 'f', 1);
}

QString duration_text(int64_t seconds) {
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    // 3723 seconds: 3723 / 3600 = 1, 62 % 60 = 02, 3723 % 60 = 03.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

bool progress_counts_bytes(int op, int total) {
    switch (op) {
    case OP_DUMP_ALL:
    case OP_DUMP_4MB:
    case OP_FLASH:
    case OP_READ_SRAM:
    case OP_WRITE_SRAM:
        // The operation alone does not decide: a dump reporting a total of 2 gives false, one of
        // 1024 true.
        return total >= SMALLEST_TRANSFER;
    default:
        return false;
    }
}
