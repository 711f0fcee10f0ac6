// Runs one operation on a DumpThread and records every signal it emits, in order, as the
// window would receive them (queued onto this thread).
#pragma once

#include "ops/dump_thread.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct RunEvent {
    enum Kind { Msg, Ok, Err, Progress, Verdict, Busy, Failed } kind;
    QString text;   // Msg, Ok, Err, Busy; Failed: the reason
    int a = 0;      // Progress: done; Verdict: the verdict; Busy: the seconds
    int b = 0;      // Progress: total
    QString left{}; // Failed: what the run left (and `a`: 1 when the user declined)
};

struct RunLog {
    std::vector<RunEvent> events;
    bool finished = false; // the thread ended within the time limit

    // Log lines as "msg:text", "ok:text", "err:text", in order.
    QStringList lines() const;
    // Only the texts, in order.
    QStringList texts() const;
    std::vector<std::pair<int, int>> progress() const;
    // The busy signals, as "what:seconds".
    QStringList busy() const;
    int verdict_count() const;
    // What the failed() signal said: the reason (empty when none came), what was left, and
    // whether the user declined. At most one, right before the verdict.
    QString reason() const;
    QString left() const;
    bool declined() const;
    int failed_count() const;
    // The verdict if the run ended with exactly one verdict as its last signal, else -1.
    int verdict() const;
};

// Starts `worker` (op and paths already set), waits for the thread to finish (up to
// `timeout_ms`) and for all its queued signals.
RunLog run_operation(DumpThread &worker, int timeout_ms = 60000);
// The same, calling `on_event` on this thread for every signal as it arrives (to press
// Cancel part-way, for instance).
RunLog run_operation(DumpThread &worker, int timeout_ms,
                     const std::function<void(const RunEvent &)> &on_event);

// Points the drive table at exactly these directories (D, E, ...).
void use_drives(const std::vector<std::string> &dirs);
