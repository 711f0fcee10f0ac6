#include "app/device_watcher.h"

#include "link/scan_report.h"
#include "ops/device_report.h"

#include <QThread>

#include <vector>

// Lives on the watcher's thread; keeps what the last look saw.
class DriveLooker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void look(bool reread) {
        const std::vector<platform::Drive> drives = platform::drive_table();
        // Without reading anything: which drives there are and whether T-DRIVER.DMP is on them.
        std::vector<DriveReport> seen = scan_report(drives, false);
        if (looked_once && !reread && same_drives(seen, last_seen)) {
            emit done(last_text, last_passed_over);
            return;
        }
        // While a run (of this program or another) has the device, its identity is not read:
        // the read would fall among that run's requests. Looked at again next time.
        const std::vector<DriveReport> read = scan_report(drives, true);
        for (const DriveReport &drive : read) {
            if (drive.finding == DriveFinding::Device)
                break; // the one a run would use
            if (drive.finding == DriveFinding::InUse) {
                looked_once = false;
                last_text = device_busy_line(drive);
                last_passed_over.clear();
                emit done(last_text, last_passed_over);
                return;
            }
        }
        looked_once = true;
        last_seen = std::move(seen);
        last_text = device_status_line(read);
        last_passed_over = first_device(read) ? QStringList() : no_device_lines(read);
        emit done(last_text, last_passed_over);
    }

signals:
    void done(const QString &text, const QStringList &passed_over);

private:
    static bool same_drives(const std::vector<DriveReport> &a, const std::vector<DriveReport> &b) {
        return std::equal(
            a.begin(), a.end(), b.begin(), b.end(), [](const DriveReport &x, const DriveReport &y) {
                return x.letter == y.letter && x.root == y.root && x.finding == y.finding;
            });
    }

    bool looked_once = false;
    std::vector<DriveReport> last_seen;
    QString last_text;
    QStringList last_passed_over;
};

DeviceWatcher::DeviceWatcher(QObject *parent)
    : QObject(parent), thread(new QThread), looker(new DriveLooker) {
    looker->moveToThread(thread);
    connect(looker, &DriveLooker::done, this, &DeviceWatcher::take, Qt::QueuedConnection);
    thread->start();
    timer.setInterval(INTERVAL_MS);
    connect(&timer, &QTimer::timeout, this, [this] { check(); });
    timer.start();
}

DeviceWatcher::~DeviceWatcher() {
    looker->deleteLater();
    thread->quit();
    // A look stuck on a hung drive would hold the window's close for as long; the thread is
    // left to the end of the process instead.
    if (thread->wait(500))
        delete thread;
}

void DeviceWatcher::set_paused(bool pause) {
    paused = pause;
}

void DeviceWatcher::check(bool reread) {
    if (paused)
        return;
    if (running) {
        again = true;
        again_reread = again_reread || reread;
        return;
    }
    running = true;
    ++started;
    QMetaObject::invokeMethod(looker, "look", Qt::QueuedConnection, Q_ARG(bool, reread));
}

void DeviceWatcher::take(const QString &text, const QStringList &passed_over) {
    if (!paused)
        no_device_lines_ = passed_over;
    running = false;
    if (!paused && text != status_text) {
        status_text = text;
        emit status_changed(status_text);
    }
    emit looked();
    if (again) {
        again = false;
        const bool reread = again_reread;
        again_reread = false;
        check(reread);
    }
}

#include "device_watcher.moc"
