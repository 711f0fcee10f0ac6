#include "cli/run_loop.h"

#include "cli/console_printer.h"
#include "frontend/process.h"
#include "ops/dump_thread.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr int EXIT_INTERRUPTED = 130;
constexpr qint64 QUIT_ANYWAY_MS = 3000;
// How long a quit waits for a run that took the Cancel to end on its own, when quitting at
// once would leave something undone (an Update sends the device back to its application).
constexpr qint64 WIND_DOWN_MS = 5000;
// How often the terminal bar is drawn again while no progress comes, so a stall shows.
constexpr qint64 BAR_REFRESH_MS = 1000;

struct Said {
    enum Kind { Msg, Ok, Err, Progress, Busy, Verdict } kind;
    QString text;
    int a = 0, b = 0;
};

// Filled by the worker, emptied by the main thread.
class Queue {
public:
    void push(Said said) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            // Only the newest step of a bar or a wait is worth drawing.
            if ((said.kind == Said::Progress || said.kind == Said::Busy) && !items.empty() &&
                items.back().kind == said.kind)
                items.back() = std::move(said);
            else
                items.push_back(std::move(said));
        }
        process::wake_main();
    }
    std::vector<Said> take() {
        std::vector<Said> taken;
        const std::lock_guard<std::mutex> hold(lock);
        taken.swap(items);
        return taken;
    }

private:
    std::mutex lock;
    std::vector<Said> items;
};

} // namespace

RunOutcome run_and_print(DumpThread &worker, ConsolePrinter &printer, bool progress_bar) {
    RunOutcome outcome;
    Queue queue;
    std::atomic<bool> finished{false};
    // Direct: run on the worker's thread, which only queues.
    const auto direct = Qt::DirectConnection;
    std::vector<QMetaObject::Connection> connections = {
        QObject::connect(
            &worker, &DumpThread::msg, &worker,
            [&](const QString &text) {
                queue.push({Said::Msg, text});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::ok, &worker,
            [&](const QString &text) {
                queue.push({Said::Ok, text});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::err, &worker,
            [&](const QString &text) {
                queue.push({Said::Err, text});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::busy, &worker,
            [&](const QString &what, int seconds) {
                queue.push({Said::Busy, what, seconds});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::error, &worker,
            [&](int verdict) {
                queue.push({Said::Verdict, QString(), verdict});
            },
            direct),
        // Appended on the worker's thread, read only once it has ended.
        QObject::connect(
            &worker, &DumpThread::described, &worker,
            [&](const QJsonObject &file) { outcome.described.append(file); }, direct),
        QObject::connect(
            &worker, &QThread::finished, &worker,
            [&] {
                finished.store(true, std::memory_order_release);
                process::wake_main();
            },
            direct),
    };
    if (progress_bar)
        connections.push_back(QObject::connect(
            &worker, &DumpThread::set_progress, &worker,
            [&](int done, int total) {
                queue.push({Said::Progress, QString(), done, total});
            },
            direct));

    // First Ctrl-C: cancel, where stopping harms nothing (the worker says "Cancelled." and
    // fails) or refuse with the reason. A second one within three seconds quits anyway: at
    // once, or, when the run took the Cancel and quitting at once would leave something undone,
    // once the run has stopped (at most WIND_DOWN_MS; a third Ctrl-C does not wait).
    QElapsedTimer last_interrupt;
    bool cancel_taken = false;
    bool quit_at_once = false;
    QElapsedTimer winding_down;
    const auto answer = [&](const std::vector<process::StopRequest> &requests) {
        for (process::StopRequest request : requests) {
            const bool interrupt = request == process::StopRequest::Interrupt;
            // Only a person presses Ctrl-C twice; a second SIGTERM or SIGHUP is no more
            // deliberate than the first.
            if (interrupt && last_interrupt.isValid() &&
                last_interrupt.elapsed() < QUIT_ANYWAY_MS) {
                if (!winding_down.isValid() && cancel_taken && !worker.left_undone().isEmpty()) {
                    printer.print_err(
                        QStringLiteral(
                            "Interrupted again: quitting once the run has stopped (at most %1 s).")
                            .arg(WIND_DOWN_MS / 1000));
                    winding_down.start();
                    last_interrupt.start();
                } else {
                    printer.print_err(QStringLiteral("Interrupted again: quitting now."));
                    quit_at_once = true;
                }
                continue;
            }
            if (interrupt)
                last_interrupt.start();
            const bool refused = !worker.cancellable();
            cancel_taken = cancel_taken || !refused;
            // Its refusal goes through the queue: queued too, the hint follows it.
            worker.canceled();
            if (refused && interrupt)
                queue.push({Said::Err,
                            QStringLiteral("Press Ctrl-C again within 3 seconds to quit anyway.")});
        }
    };
    const auto show = [&](const Said &said) {
        switch (said.kind) {
        case Said::Msg:
            printer.print_msg(said.text);
            break;
        case Said::Ok:
            printer.print_ok(said.text);
            break;
        case Said::Err:
            printer.print_err(said.text);
            break;
        case Said::Progress:
            printer.progress(said.a, said.b);
            break;
        case Said::Busy:
            printer.busy(said.text, said.a);
            break;
        case Said::Verdict:
            outcome.verdict = said.a;
            printer.print_verdict(said.a);
            break;
        }
    };
    // Leaves a run that has not ended: what it said so far, what it leaves undone, and its
    // verdict, which can only be a failure.
    const auto quit_anyway = [&] {
        for (std::vector<Said> said = queue.take(); !said.empty(); said = queue.take())
            for (const Said &one : said)
                show(one);
        if (outcome.verdict != -1)
            return; // it ended meanwhile, and said so
        const QString undone = worker.left_undone();
        if (!undone.isEmpty())
            printer.print_err(undone);
        printer.print_verdict(0);
        process::run_ended();
        std::_Exit(EXIT_INTERRUPTED);
    };

    QElapsedTimer since_drawn;
    since_drawn.start();
    worker.start(QThread::NormalPriority);
    for (;;) {
        // Read before the queue: all the worker said before it ended is in there then.
        const bool ended = finished.load(std::memory_order_acquire);
        for (std::vector<Said> said = queue.take(); !said.empty(); said = queue.take()) {
            for (const Said &one : said) {
                show(one);
                // A print may have waited long on a stalled output; a Ctrl-C meanwhile must
                // not wait for the rest of the queue. This may take the wake-up of what the
                // worker queued meanwhile: hence the queue is looked at again before sleeping.
                answer(process::wait_main(0));
            }
        }
        if (ended)
            break;
        if (quit_at_once || (winding_down.isValid() && winding_down.elapsed() >= WIND_DOWN_MS)) {
            quit_anyway();
            break;
        }
        // Its wake-up may have been taken above.
        if (finished.load(std::memory_order_acquire))
            continue;
        if (progress_bar && since_drawn.elapsed() >= BAR_REFRESH_MS) {
            printer.refresh();
            since_drawn.restart();
        }
        qint64 wait =
            progress_bar ? std::max<qint64>(0, BAR_REFRESH_MS - since_drawn.elapsed()) : -1;
        if (winding_down.isValid()) {
            const qint64 left = std::max<qint64>(0, WIND_DOWN_MS - winding_down.elapsed());
            wait = wait < 0 ? left : std::min(wait, left);
        }
        answer(process::wait_main(int(wait)));
    }
    worker.wait();
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    return outcome;
}
