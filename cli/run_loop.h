// One run of the worker as vantle-cli shows it: the worker's lines and progress wait in a
// queue for this (the main) thread, which prints them and answers Ctrl-C, SIGTERM and SIGHUP.
// The worker never writes to the output itself: a reader that stops reading (`| less` left
// alone, a stalled pipe) then blocks only this thread, never a request, and never an erase
// wait whose time bound runs meanwhile.
#pragma once

#include <QJsonArray>
#include <QString>

#include <functional>

class ConsolePrinter;
class DumpThread;

struct RunOutcome {
    int verdict = -1;     // -1: the run ended without one
    QString reason, left; // after a failure: why, and what the run left (DumpThread::failed)
    QJsonArray described; // the worker's described() files, in order
};

// Starts `worker` and returns once it has ended and everything it said is printed. The stop
// requests must be caught already (process::catch_stop_requests). The progress goes to the
// printer either way; `progress_bar`: the bar on its progress stream is redrawn every second.
// `on_quit`: called at a forced quit (a second Ctrl-C), with what the run leaves undone, just
// before the program exits.
RunOutcome run_and_print(DumpThread &worker, ConsolePrinter &printer, bool progress_bar,
                         const std::function<void(const QString &left)> &on_quit = {});

// Runs `work`, a command that changes nothing and starts no worker (info, devices, backups) or
// a step before any run (loading the DAT files), on a thread of its own, while this thread answers
// the stop requests: the first one prints "Cancelled." (unless `work` is held printing it), calls
// `on_stop` (which prints the --json document, if any, to stdout, which `work` must not write to
// then) and ends the program with status 1 at once, even while `work` still waits on a file or a
// drive that does not answer (a FIFO nobody writes, a hung drive). Returns what `work` returned
// otherwise.
int run_apart(ConsolePrinter &printer, const std::function<int()> &work,
              const std::function<void()> &on_stop);
