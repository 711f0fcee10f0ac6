#include "tests/support/run_recorder.h"

#include "platform/volumes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <atomic>

QStringList RunLog::lines() const {
    QStringList out;
    for (const RunEvent &e : events) {
        if (e.kind == RunEvent::Msg)
            out << QStringLiteral("msg:") + e.text;
        else if (e.kind == RunEvent::Ok)
            out << QStringLiteral("ok:") + e.text;
        else if (e.kind == RunEvent::Err)
            out << QStringLiteral("err:") + e.text;
    }
    return out;
}

QStringList RunLog::texts() const {
    QStringList out;
    for (const RunEvent &e : events) {
        if (e.kind == RunEvent::Msg || e.kind == RunEvent::Ok || e.kind == RunEvent::Err)
            out << e.text;
    }
    return out;
}

std::vector<std::pair<int, int>> RunLog::progress() const {
    std::vector<std::pair<int, int>> out;
    for (const RunEvent &e : events) {
        if (e.kind == RunEvent::Progress)
            out.emplace_back(e.a, e.b);
    }
    return out;
}

QStringList RunLog::busy() const {
    QStringList out;
    for (const RunEvent &e : events) {
        if (e.kind == RunEvent::Busy)
            out << e.text + QLatin1Char(':') + QString::number(e.a);
    }
    return out;
}

int RunLog::verdict_count() const {
    int n = 0;
    for (const RunEvent &e : events)
        n += e.kind == RunEvent::Verdict;
    return n;
}

int RunLog::failed_count() const {
    int n = 0;
    for (const RunEvent &e : events)
        n += e.kind == RunEvent::Failed;
    return n;
}

namespace {
const RunEvent *failed_event(const std::vector<RunEvent> &events) {
    // Only where the failure belongs: right before the verdict.
    if (events.size() < 2 || events[events.size() - 2].kind != RunEvent::Failed)
        return nullptr;
    return &events[events.size() - 2];
}
} // namespace

QString RunLog::reason() const {
    const RunEvent *e = failed_event(events);
    return e ? e->text : QString();
}

QString RunLog::left() const {
    const RunEvent *e = failed_event(events);
    return e ? e->left : QString();
}

bool RunLog::declined() const {
    const RunEvent *e = failed_event(events);
    return e && e->a == 1;
}

int RunLog::verdict() const {
    if (!finished || verdict_count() != 1 || events.empty() ||
        events.back().kind != RunEvent::Verdict)
        return -1;
    return events.back().a;
}

RunLog run_operation(DumpThread &worker, int timeout_ms) {
    return run_operation(worker, timeout_ms, nullptr);
}

RunLog run_operation(DumpThread &worker, int timeout_ms,
                     const std::function<void(const RunEvent &)> &on_event) {
    RunLog log;
    auto record = [&](RunEvent event) {
        log.events.push_back(event);
        if (on_event)
            on_event(log.events.back());
    };
    QObject receiver; // lives on this thread, so the worker's signals arrive queued
    QObject::connect(&worker, &DumpThread::msg, &receiver, [&](const QString &t) {
        record({RunEvent::Msg, t});
    });
    QObject::connect(&worker, &DumpThread::ok, &receiver, [&](const QString &t) {
        record({RunEvent::Ok, t});
    });
    QObject::connect(&worker, &DumpThread::err, &receiver, [&](const QString &t) {
        record({RunEvent::Err, t});
    });
    QObject::connect(&worker, &DumpThread::set_progress, &receiver, [&](int a, int b) {
        record({RunEvent::Progress, QString(), a, b});
    });
    QObject::connect(&worker, &DumpThread::busy, &receiver, [&](const QString &t, int seconds) {
        record({RunEvent::Busy, t, seconds});
    });
    QObject::connect(&worker, &DumpThread::failed, &receiver,
                     [&](const QString &reason, const QString &left, bool declined) {
                         RunEvent e{RunEvent::Failed, reason, declined ? 1 : 0, 0, left};
                         record(e);
                     });
    QObject::connect(&worker, &DumpThread::error, &receiver, [&](int v) {
        record({RunEvent::Verdict, QString(), v});
    });

    // Set on the worker's own thread once run() has returned. QThread::wait() orders the
    // worker's last writes before the caller's next step through Qt's futex-based mutex, which
    // ThreadSanitizer cannot see; this flag says the same in a way it can, so a caller that
    // destroys the worker right after a run is not taken for a race with the run's end.
    std::atomic<bool> ended{false};
    const QMetaObject::Connection on_end = QObject::connect(
        &worker, &QThread::finished, &worker,
        [&ended] { ended.store(true, std::memory_order_release); }, Qt::DirectConnection);
    worker.start(QThread::NormalPriority);
    QElapsedTimer clock;
    clock.start();
    while (!worker.isFinished() && clock.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.wait(5);
    }
    log.finished = worker.isFinished();
    if (log.finished) {
        // isFinished() turns true before the thread has let go of its own state; wait()
        // returns only after that, so the caller may destroy the worker right away.
        worker.wait();
        log.finished = ended.load(std::memory_order_acquire);
    }
    QObject::disconnect(on_end);
    if (!log.finished) {
        // Leave no thread behind that still uses this function's locals.
        QObject::disconnect(&worker, nullptr, &receiver, nullptr);
        return log;
    }
    // Everything the worker emitted is queued by now.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    return log;
}

void use_drives(const std::vector<std::string> &dirs) {
    platform::set_drive_override(dirs);
}
