// The window's figures, on the offscreen platform unless QT_QPA_PLATFORM says otherwise:
//
//   vantle-bench-app log [LINES]      the log: time to append a line early on and after LINES
//                                     lines (default 100,000), and the process's peak resident
//                                     memory with LINES lines in the window
//   vantle-bench-app latency [RUNS]   the longest gap of a 10 ms timer on the GUI thread while
//                                     the window runs Dump 4MB and then Flash 4MB against
//                                     vantle-devsim, RUNS times (default 5)
//   vantle-bench-app latency-hung     the same gap while the drive hangs for 8 s in a Dump 4MB
//
// Each mode runs in a process of its own, so that the memory figure holds only the window and
// its log.
#include "app/device_watcher.h"
#include "app/dialogs.h"
#include "app/gui.h"
#include "bench/support/bench_support.h"
#include "ops/dump_thread.h"
#include "platform/volumes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::format;

// A line as the operations write them: short text with a number in it.
QString log_line(int i) {
    return QStringLiteral("Game %1 size: %2").arg(i % 7).arg(128 * (i % 32));
}

// VmHWM: the most this process has had resident, in MB.
double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atof(line.c_str() + 6) / 1024;
    }
    return -1;
}

// Lines are appended in batches of 100, each followed by the event processing a burst of the
// worker's signals leaves to the window (layout, scroll bar, repaint). The time of a line is
// its batch's time over 100; the figure compares the five batches up to line 1,000 with the
// five up to the last line, median against median.
int log_figures(int lines) {
    constexpr int BATCH = 100;
    constexpr int EARLY_LINE = 1000;
    constexpr int BATCHES_EACH = 5;
    const std::string growth_figure =
        format("log growth: append at line %d / at line %d", lines, EARLY_LINE);
    const std::string memory_figure = format("memory: window after %d log lines", lines);
    if (lines < 2 * EARLY_LINE || lines % BATCH != 0) {
        std::fprintf(stderr, "LINES must be a multiple of %d, at least %d\n", BATCH,
                     2 * EARLY_LINE);
        return 2;
    }

    Gui gui;
    gui.show();
    QCoreApplication::processEvents();

    std::vector<double> batch_ms;
    QElapsedTimer timer;
    for (int i = 1; i <= lines; ++i) {
        if (i % BATCH == 1)
            timer.start();
        gui.gui_log_msg(log_line(i));
        if (i % BATCH == 0) {
            QCoreApplication::processEvents();
            batch_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    QCoreApplication::processEvents();

    const size_t early_end = EARLY_LINE / BATCH;
    const std::vector<double> early(batch_ms.begin() + long(early_end - BATCHES_EACH),
                                    batch_ms.begin() + long(early_end));
    const std::vector<double> late(batch_ms.end() - BATCHES_EACH, batch_ms.end());
    const double early_us = bench::median(early) * 1000 / BATCH;
    const double late_us = bench::median(late) * 1000 / BATCH;
    double total_ms = 0;
    for (double ms : batch_ms)
        total_ms += ms;
    std::fprintf(stderr, "%d lines in %.1f s\n", lines, total_ms / 1000);
    const double ratio = late_us / early_us;
    bench::report(growth_figure,
                  format("%.2fx (%.1f us a line at %d, %.1f us at %d)", ratio, early_us, EARLY_LINE,
                         late_us, lines),
                  "<= 2x", ratio <= 2);

    const double mb = peak_rss_mb();
    bench::report(memory_figure, format("%.1f MB peak RSS", mb), "<= 200 MB", mb > 0 && mb <= 200);
    return 0;
}

// Presses the button and handles events until the worker's run has finished; the verdict it
// gave, or -1 when it gave none within two minutes.
int run_operation(QPushButton *button, DumpThread *worker) {
    int verdict = -1;
    QEventLoop loop;
    // Both arrive queued, in the order sent: the verdict, then the end of the thread.
    QObject::connect(worker, &DumpThread::error, &loop, [&](int v) { verdict = v; });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    button->click();
    loop.exec();
    return verdict;
}

int latency_figure(int runs) {
    const std::string figure = "window latency: longest 10 ms timer gap in Dump 4MB + Flash 4MB";
    const std::string target = "<= 50 ms";
    bench::Mount sim;
    if (!sim.start(VANTLE_DEVSIM_PATH, {}, false)) {
        bench::report_failure(figure, target, sim.error());
        return 0;
    }
    bench::ScratchDir work("window");
    const std::string rom = work.file("rom.bin"), map = work.file("map.bin");
    if (!bench::write_file(rom, pattern_bytes(4 << 20, 0x5EED)) ||
        !bench::write_file(map, pattern_bytes(512, 77))) {
        bench::report_failure(figure, target, "cannot write the input files");
        return 0;
    }
    platform::set_drive_override({sim.mountpoint()});
    set_file_dialog_hook([&](const FileDialogRequest &request) {
        if (request.caption == QLatin1String("ROM File"))
            return QString::fromStdString(rom);
        if (request.caption == QLatin1String("Map File"))
            return QString::fromStdString(map);
        return QString::fromStdString(work.file("dump4mb.bin"));
    });
    // The window asks before Flash changes anything; the user answers Yes. Unanswered, the
    // question would wait for ever.
    int questions = 0;
    set_question_hook([&](const QString &, const QString &) {
        ++questions;
        return true;
    });

    Gui gui;
    // Flash keeps a backup of the chips and map areas: in the scratch folder, not the user's.
    gui.dump_thread->inputs.backup_folder = QString::fromStdString(work.file("backups"));
    gui.show();
    QCoreApplication::processEvents();

    // The timer's own lateness is what the user would feel as a stalled window.
    QElapsedTimer clock;
    qint64 last_ns = 0, longest_ns = 0;
    bool watching = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (watching)
            longest_ns = std::max(longest_ns, now - last_ns);
        last_ns = now;
    });
    clock.start();
    tick.start(10);

    std::vector<double> longest_ms;
    for (int run = 0; run < runs; ++run) {
        QCoreApplication::processEvents();
        longest_ns = 0;
        last_ns = clock.nsecsElapsed();
        watching = true;
        const int dumped = run_operation(gui.dump4mb_button, gui.dump_thread);
        const int flashed = run_operation(gui.flash_button, gui.dump_thread);
        watching = false;
        if (dumped != 1 || flashed != 1) {
            bench::report_failure(
                figure, target,
                format("run %d: Dump 4MB gave %d, Flash gave %d", run + 1, dumped, flashed));
            return 0;
        }
        longest_ms.push_back(double(longest_ns) / 1e6);
        std::fprintf(stderr, "run %d: longest gap %.1f ms\n", run + 1, longest_ms.back());
    }
    set_file_dialog_hook({});
    set_question_hook({});
    platform::set_drive_override({});
    if (questions != runs) {
        bench::report_failure(figure, target,
                              format("Flash asked %d questions in %d runs", questions, runs));
        return 0;
    }

    const double median = bench::median(longest_ms);
    bench::report(figure,
                  format("%.1f ms (median of %d runs; worst %.1f ms)", median, runs,
                         *std::max_element(longest_ms.begin(), longest_ms.end())),
                  target, median <= 50);
    return 0;
}

// The same timer while the drive hangs for 8 s in the middle of a Dump 4MB, with the device
// line asked for again every half second meanwhile: neither the run nor the watcher may hold
// the GUI thread up while a call on the drive does not return.
int hung_latency_figure() {
    const std::string figure =
        "window latency: longest 10 ms timer gap, drive hung 8 s in Dump 4MB";
    const std::string target = "<= 50 ms";
    bench::Mount sim;
    if (!sim.start(VANTLE_DEVSIM_PATH, {"--hang-after", "100", "--hang-ms", "8000"}, false)) {
        bench::report_failure(figure, target, sim.error());
        return 0;
    }
    bench::ScratchDir work("window-hung");
    platform::set_drive_override({sim.mountpoint()});
    set_file_dialog_hook(
        [&](const FileDialogRequest &) { return QString::fromStdString(work.file("dump.bin")); });

    Gui gui;
    gui.show();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    qint64 last_ns = 0, longest_ns = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest_ns = std::max(longest_ns, now - last_ns);
        last_ns = now;
    });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { gui.device_watcher->check(true); });
    clock.start();
    last_ns = clock.nsecsElapsed();
    tick.start(10);
    look.start(500);
    QElapsedTimer run_clock;
    run_clock.start();
    const int dumped = run_operation(gui.dump4mb_button, gui.dump_thread);
    const double run_s = double(run_clock.elapsed()) / 1000;
    tick.stop();
    look.stop();
    set_file_dialog_hook({});
    platform::set_drive_override({});
    if (dumped != 1 || run_s < 8) {
        bench::report_failure(
            figure, target,
            format("Dump 4MB gave %d after %.1f s (the hang is 8 s)", dumped, run_s));
        return 0;
    }
    const double longest_ms = double(longest_ns) / 1e6;
    bench::report(figure, format("%.1f ms (run of %.1f s)", longest_ms, run_s), target,
                  longest_ms <= 50);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "log")
        return log_figures(count > 0 ? count : 100000);
    if (mode == "latency")
        return latency_figure(count > 0 ? count : 5);
    if (mode == "latency-hung")
        return hung_latency_figure();
    std::fprintf(stderr, "usage: vantle-bench-app log [LINES] | latency [RUNS] | latency-hung\n");
    return 2;
}
