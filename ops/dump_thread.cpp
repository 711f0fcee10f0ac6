#include "ops/dump_thread.h"

#include "link/device_lock.h"
#include "link/drive.h"
#include "link/scan_report.h"
#include "link/system_error.h"
#include "link/transport.h"
#include "ops/backup.h"
#include "ops/device_report.h"
#include "ops/host_path.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr int STALL_SAY_MS = 5000;

// Says, from a thread of its own, when a request or reply has waited on the device for 5 s,
// and again every 5 s while it waits: a drive that hangs would otherwise look like a frozen
// run, and the worker itself is stuck in the call.
class StallWatch {
public:
    explicit StallWatch(DumpThread *worker) : thread([this, worker] { watch(worker); }) {}
    ~StallWatch() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;

private:
    void watch(DumpThread *worker) {
        int64_t said = 0, last_ms = 0;
        std::unique_lock<std::mutex> hold(lock);
        while (!wake.wait_for(hold, std::chrono::milliseconds(250), [this] { return stopping; })) {
            with_device_call_waiting([&](int64_t ms) {
                if (ms < last_ms)
                    said = 0; // another call
                last_ms = ms;
                const int64_t step = ms / STALL_SAY_MS;
                if (step > said) {
                    said = step;
                    emit worker->msg(DumpThread::tr("The device has not answered for %1 s.")
                                         .arg(step * STALL_SAY_MS / 1000));
                }
            });
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

} // namespace

DumpThread::DumpThread() {
    inputs.backup_folder = default_backup_folder(&inputs.no_backup_folder);
}
DumpThread::~DumpThread() = default;

QString DumpThread::reason(int system_error) {
    const QString words = system_words(system_error);
    if (words.isEmpty())
        return QString();
    return QStringLiteral(" (%1)").arg(words);
}

QString DumpThread::shown_identity() {
    return device_text(device_identity_text());
}

QString DumpThread::call_reason() {
    return reason(answers.last_failure().error);
}

QString DumpThread::not_answering() {
    const LinkStatus why = answers.last_failure();
    if (why.fault == LinkFault::WritesRefused)
        return tr("The device's drive refuses writes%1: mount it writable.").arg(reason(why.error));
    return tr("The device did not answer%1.").arg(reason(why.error));
}

bool DumpThread::waiting_on_device(int64_t ms) {
    bool waited = false;
    with_device_call_waiting([&](int64_t spent) { waited = spent >= ms; });
    return waited;
}

void DumpThread::restore(const BackupSet &set) {
    inputs.restore_set = set;
    inputs.map_file_name.clear();
    if (set.operation == QLatin1String("flash")) {
        inputs.op = OP_FLASH;
        const BackupFile *chips = set.file(QStringLiteral("chips"));
        const BackupFile *map = set.file(QStringLiteral("map"));
        inputs.file_name = chips ? set.path_of(*chips) : QString();
        inputs.map_file_name = map ? set.path_of(*map) : QString();
    } else {
        inputs.op = OP_WRITE_SRAM;
        const BackupFile *save = set.file(QStringLiteral("save"));
        inputs.file_name = save ? set.path_of(*save) : QString();
    }
}

BackupSet DumpThread::new_backup_set(const QString &operation, const QString &stamp,
                                     const CassetteContents &held) const {
    BackupSet set;
    set.folder = inputs.backup_folder;
    set.stamp = stamp.left(stamp.size() - 1);
    set.operation = operation;
    set.device = QString::fromLatin1(device_identity_text().c_str());
    set.held = held;
    set.restores = inputs.restore_set.id;
    return set;
}

bool DumpThread::cancellable() const {
    return cancel_flag.load() != CANCEL_REFUSED;
}

void DumpThread::canceled() {
    if (!isRunning())
        return;
    int expected = CANCEL_NONE;
    if (cancel_flag.compare_exchange_strong(expected, CANCEL_REQUESTED) ||
        expected == CANCEL_REQUESTED)
        return;
    // Stopping a write half-way leaves a cassette (or a device) that works neither with the
    // old contents nor with the new ones.
    emit err(inputs.op == OP_UPDATE_FIRMWARE
                 ? tr("Cannot cancel: stopping now would leave the device's firmware "
                      "half-written.")
                 : tr("Cannot cancel: stopping now would leave the cassette half-written."));
}

QString DumpThread::left_undone() const {
    const std::lock_guard<std::mutex> hold(undone_lock);
    return undone;
}

void DumpThread::leave_undone(const QString &line) {
    const std::lock_guard<std::mutex> hold(undone_lock);
    undone = line;
}

void DumpThread::start(Priority priority) {
    cancel_flag = CANCEL_NONE;
    crossed = false;
    leave_undone(QString());
    run_reason.clear();
    run_declined = false;
    QThread::start(priority);
}

void DumpThread::fail(const QString &why) {
    emit err(why);
    if (run_reason.isEmpty())
        run_reason = why;
}

void DumpThread::fail_in_white(const QString &why) {
    emit msg(why);
    if (run_reason.isEmpty())
        run_reason = why;
}

void DumpThread::decline(const QString &line) {
    fail_in_white(line);
    run_declined = true;
}

void DumpThread::verdict(int verdict) {
    if (verdict != 1) {
        const QString left = left_undone();
        if (!left.isEmpty())
            emit err(left);
        emit failed(run_reason.isEmpty() ? tr("The run failed.") : run_reason, left, run_declined);
    }
    emit error(verdict);
}

QString DumpThread::cancelled_line() const {
    // A stop before any change says so: the user wants to know whether to look for a file
    // or at the cassette.
    switch (inputs.op) {
    case OP_DUMP_ALL:
    case OP_DUMP_4MB:
    case OP_DUMP_MAP:
    case OP_READ_SRAM:
        return tr("Cancelled. Nothing was saved.");
    default:
        return tr("Cancelled. Nothing was changed.");
    }
}

bool DumpThread::cancel_requested() {
    if (cancel_flag.load() != CANCEL_REQUESTED)
        return false;
    fail(cancelled_line());
    return true;
}

bool DumpThread::cross_point_of_no_return() {
    int expected = CANCEL_NONE;
    if (cancel_flag.compare_exchange_strong(expected, CANCEL_REFUSED) ||
        expected == CANCEL_REFUSED) {
        crossed = true;
        emit cancellable_changed(false);
        return true;
    }
    fail(cancelled_line());
    return false;
}

void DumpThread::reopen_cancel() {
    int expected = CANCEL_REFUSED;
    if (cancel_flag.compare_exchange_strong(expected, CANCEL_NONE))
        emit cancellable_changed(true);
}

bool DumpThread::lock_device_again() {
    return device_lock.take(device_drive_root());
}

void DumpThread::wait_until_gone() {
    wait();
    thread_end.wait();
}

void DumpThread::run() {
    thread_end.mark_current_thread();
    const RunInputs &in = inputs;
    // A write keeps what it overwrites, or is told to keep nothing; with neither, nothing is
    // changed.
    if ((in.op == OP_FLASH || in.op == OP_WRITE_SRAM) && in.backup_folder.isEmpty() &&
        !in.no_backup_folder.isEmpty()) {
        fail(tr("There is no folder for backups (%1): name one, or choose to keep none. "
                "Nothing was changed.")
                 .arg(in.no_backup_folder));
        verdict(0);
        return;
    }
    // The files and the question first (each operation's own, before it reaches the device):
    // a wrong file or a No must cost the device nothing.
    if (!in.restore_set.id.isEmpty()) {
        emit msg(tr("Put back the backup set %1 (%2 of %3, when the cassette held %4).")
                     .arg(in.restore_set.id, in.restore_set.operation, in.restore_set.when(),
                          in.restore_set.held.held_text()));
        // Its files must still hold what was kept: a changed one would be written as the
        // cassette's own.
        const QString problem = check_backup_set(in.restore_set);
        if (!problem.isEmpty()) {
            fail(tr("The backup set %1 cannot be put back: %2. Nothing was written.")
                     .arg(in.restore_set.id, problem));
            verdict(0);
            return;
        }
    }

    switch (in.op) {
    case OP_UPDATE_FIRMWARE:
        with_device([this] { update_firmware(); });
        break;
    case OP_INIT:
        with_cassette([this] { verdict(1); });
        break;
    case OP_DUMP_ALL:
        with_cassette([this] { dump_all(); });
        break;
    case OP_DUMP_4MB:
        with_cassette([this] { dump_4mb(); });
        break;
    case OP_DUMP_MAP:
        with_cassette([this] { dump_map(); });
        break;
    case OP_FLASH:
        flash_cassette();
        break;
    case OP_READ_SRAM:
        with_cassette([this] { read_sram(); });
        break;
    case OP_WRITE_SRAM:
        write_sram();
        break;
    default:
        // Only the front ends set op, and they know no other code; still, a run must end
        // with a verdict.
        with_cassette([this] {
            fail(tr("Unknown operation %1.").arg(inputs.op));
            verdict(0);
        });
        break;
    }
}

void DumpThread::with_device(const std::function<void()> &operation) {
    const StallWatch stall_watch(this);
    answers.forget();
    if (!find_device()) {
        fail(tr("No device."));
        // A second look, this time saying what each drive is, so the user knows what to fix.
        for (const QString &line : no_device_lines(scan_report(platform::drive_table())))
            emit msg(line);
        verdict(0);
        return;
    }
    // Before any request: another program's requests and ours would take each other's
    // replies. Held to the verdict, which is the operation's last signal.
    struct LetGo {
        DeviceLock &lock;
        ~LetGo() { lock.release(); }
    } const let_go{device_lock};
    if (!lock_device_again()) {
        // Without the lock nothing keeps another program's requests from ours.
        if (device_lock.unavailable()) {
            fail(tr("The device's lock could not be taken%1; nothing was sent to it.")
                     .arg(reason(device_lock.error())));
            verdict(0);
            return;
        }
        fail(tr("The device is in use by another program."));
        if (device_lock.holder() > 0)
            emit msg(tr("Process %1 holds it.").arg(device_lock.holder()));
        verdict(0);
        return;
    }
    emit msg(tr("Device: ") + shown_identity());
    operation();
}

void DumpThread::with_cassette(const std::function<void()> &operation) {
    with_device([&] {
        const QString refusal = firmware_refusal();
        if (!refusal.isEmpty()) {
            fail(refusal);
            verdict(0);
            return;
        }
        // Held from here to the end of the operation. Not for a firmware update: the device
        // may come back from its restart as another drive.
        const DeviceFolderHold device_folder;
        emit msg(tr(" Initial menu, please wait..."));
        if (!init_cassette()) {
            verdict(0);
            return;
        }
        operation();
    });
}
