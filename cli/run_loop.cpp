#include "cli/run_loop.h"

#include "cli/console_printer.h"
#include "frontend/process.h"
#include "ops/dump_thread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int EXIT_INTERRUPTED = 130;
constexpr qint64 QUIT_ANYWAY_MS = 3000;
// How long a quit waits for a run that took the Cancel to end on its own, when quitting at
// once would leave something undone (an Update sends the device back to its application).
constexpr qint64 WIND_DOWN_MS = 5000;
// How often the terminal bar is drawn again while no progress comes, so a stall shows.
constexpr qint64 BAR_REFRESH_MS = 1000;
// How long a stopped info, devices or backups waits for its last words to be written.
constexpr int STOP_WORDS_MS = 2000;

struct Said {
    enum Kind { Msg, Ok, Err, Progress, Busy, Verdict } kind;
    QString text;
    int a = 0, b = 0;
};

// Filled by the worker, emptied by the main thread.
class Queue {
public:
    // True when the queue was empty: the main thread must be woken for it.
    bool push(Said said) {
        const std::lock_guard<std::mutex> hold(lock);
        const bool was_empty = items.empty();
        // Only the newest step of a bar or a wait is worth drawing.
        if ((said.kind == Said::Progress || said.kind == Said::Busy) && !items.empty() &&
            items.back().kind == said.kind)
            items.back() = std::move(said);
        else
            items.push_back(std::move(said));
        return was_empty;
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

RunOutcome run_and_print(DumpThread &worker, ConsolePrinter &printer, bool progress_bar,
                         const std::function<void(const QString &left)> &on_quit) {
    RunOutcome outcome;
    Queue queue;
    QEventLoop loop;
    // Lives on this thread: what the worker posts to it runs here, in order.
    QObject here;
    std::function<void()> drain;
    // From the worker's thread: one wake-up for a queue that was empty, not one per line.
    const auto push = [&](Said said) {
        if (queue.push(std::move(said)))
            QMetaObject::invokeMethod(
                &here, [&] { drain(); }, Qt::QueuedConnection);
    };
    // Direct: run on the worker's thread, which only queues.
    const auto direct = Qt::DirectConnection;
    std::vector<QMetaObject::Connection> connections = {
        QObject::connect(
            &worker, &DumpThread::msg, &worker,
            [&](const QString &text) {
                push({Said::Msg, text});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::ok, &worker,
            [&](const QString &text) {
                push({Said::Ok, text});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::err, &worker,
            [&](const QString &text) {
                push({Said::Err, text});
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::busy, &worker,
            [&](const QString &what, int seconds) {
                push({Said::Busy, what, seconds});
            },
            direct),
        // Comes just before the verdict, on the same thread: read once the run has ended.
        QObject::connect(
            &worker, &DumpThread::failed, &worker,
            [&](const QString &reason, const QString &left) {
                outcome.reason = reason;
                outcome.left = left;
            },
            direct),
        QObject::connect(
            &worker, &DumpThread::error, &worker,
            [&](int verdict) {
                push({Said::Verdict, QString(), verdict});
            },
            direct),
        // Appended on the worker's thread, read only once it has ended.
        QObject::connect(
            &worker, &DumpThread::described, &worker,
            [&](const QJsonObject &file) { outcome.described.append(file); }, direct),
        // Posted after everything the worker said, so the queue holds all of it by then.
        QObject::connect(
            &worker, &QThread::finished, &here,
            [&] {
                drain();
                loop.quit();
            },
            Qt::QueuedConnection),
    };
    // Without a bar too: a transfer then says how far it is every few seconds.
    connections.push_back(QObject::connect(
        &worker, &DumpThread::set_progress, &worker,
        [&](int done, int total) {
            push({Said::Progress, QString(), done, total});
        },
        direct));

    // First Ctrl-C: cancel, where stopping harms nothing (the worker says "Cancelled." and
    // fails) or refuse with the reason. A second one within three seconds quits anyway: at
    // once, or, when the run took the Cancel and quitting at once would leave something undone,
    // once the run has stopped (at most WIND_DOWN_MS; a third Ctrl-C does not wait).
    QElapsedTimer last_interrupt;
    bool cancel_taken = false;
    bool quit_at_once = false;
    bool winding_down = false;
    QTimer wind_down_timer;
    wind_down_timer.setSingleShot(true);
    const auto answer = [&](process::StopRequest request) {
        const bool interrupt = request == process::StopRequest::Interrupt;
        // Only a person presses Ctrl-C twice; a second SIGTERM or SIGHUP is no more
        // deliberate than the first.
        if (interrupt && last_interrupt.isValid() && last_interrupt.elapsed() < QUIT_ANYWAY_MS) {
            if (!winding_down && cancel_taken && !worker.left_undone().isEmpty()) {
                printer.print_err(
                    QStringLiteral(
                        "Interrupted again: quitting once the run has stopped (at most %1 s).")
                        .arg(WIND_DOWN_MS / 1000));
                winding_down = true;
                wind_down_timer.start(int(WIND_DOWN_MS));
                last_interrupt.start();
            } else {
                printer.print_err(QStringLiteral("Interrupted again: quitting now."));
                quit_at_once = true;
            }
            return;
        }
        if (interrupt)
            last_interrupt.start();
        const bool refused = !worker.cancellable();
        cancel_taken = cancel_taken || !refused;
        // Its refusal goes through the queue: queued too, the hint follows it.
        worker.canceled();
        if (refused && interrupt)
            push(
                {Said::Err, QStringLiteral("Press Ctrl-C again within 3 seconds to quit anyway.")});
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
        if (on_quit)
            on_quit(undone);
        process::run_ended();
        std::_Exit(EXIT_INTERRUPTED);
    };

    const auto quit_if_asked = [&] {
        if (quit_at_once)
            quit_anyway();
    };
    drain = [&] {
        for (std::vector<Said> said = queue.take(); !said.empty(); said = queue.take()) {
            for (const Said &one : said) {
                show(one);
                // A print may have waited long on a stalled output; a Ctrl-C meanwhile must
                // not wait for the rest of the queue.
                process::hand_over_stop_requests();
                quit_if_asked();
            }
        }
    };
    QObject::connect(&wind_down_timer, &QTimer::timeout, &here, [&] {
        quit_at_once = true;
        quit_if_asked();
    });
    QTimer bar_timer;
    if (progress_bar) {
        // Drawn again while no progress comes, so a stall shows.
        QObject::connect(&bar_timer, &QTimer::timeout, &here, [&] { printer.refresh(); });
        bar_timer.start(int(BAR_REFRESH_MS));
    }

    worker.start(QThread::NormalPriority);
    // Only now: a stop request that came while the run was being set up finds a worker that
    // takes it (a Cancel before the start would be dropped, and the whole run done).
    process::set_stop_handler([&](process::StopRequest request) {
        answer(request);
        quit_if_asked();
    });
    loop.exec();
    process::set_stop_handler({});
    worker.wait_until_gone();
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    return outcome;
}

int run_apart(ConsolePrinter &printer, const std::function<int()> &work,
              const std::function<void()> &on_stop) {
    QEventLoop loop;
    QObject here;
    int status = 1;
    std::thread apart([&] {
        status = work();
        QMetaObject::invokeMethod(
            &here, [&] { loop.quit(); }, Qt::QueuedConnection);
    });
    process::set_stop_handler([&](process::StopRequest) {
        // Nothing is half done: reading a file or looking at the drives may stop anywhere.
        // `work`'s thread is not waited for: it may be held in a call that ends only with the
        // process, or in a print to an output nobody reads. The last words go out from a
        // thread of their own, waited for STOP_WORDS_MS at most: an output that takes nothing
        // more must not hold the program after the stop either.
        std::thread([&] {
            printer.print_err_if_free(QStringLiteral("Cancelled."));
            if (on_stop)
                on_stop();
            std::_Exit(1);
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(STOP_WORDS_MS));
        std::_Exit(1);
    });
    loop.exec();
    process::set_stop_handler({});
    apart.join();
    return status;
}
