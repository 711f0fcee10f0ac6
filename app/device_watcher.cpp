#include "app/device_watcher.h"

#include "ops/device_report.h"

namespace {
bool same_drives(const std::vector<DriveReport> &a, const std::vector<DriveReport> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DriveReport &x, const DriveReport &y) {
                          return x.letter == y.letter && x.root == y.root && x.finding == y.finding;
                      });
}
} // namespace

DeviceWatcher::DeviceWatcher(QObject *parent) : QObject(parent) {
    timer.setInterval(INTERVAL_MS);
    connect(&timer, &QTimer::timeout, this, [this] { check(); });
    timer.start();
}

void DeviceWatcher::set_paused(bool pause) {
    paused = pause;
}

void DeviceWatcher::check(bool reread) {
    if (paused)
        return;
    const std::vector<platform::Drive> drives = platform::drive_table();
    // Without reading anything: which drives there are and whether T-DRIVER.DMP is on them.
    std::vector<DriveReport> seen = scan_report(drives, false);
    if (looked && !reread && same_drives(seen, last_seen))
        return;
    looked = true;
    last_seen = std::move(seen);
    const QString text = device_status_line(scan_report(drives, true));
    if (text != status_text) {
        status_text = text;
        emit status_changed(status_text);
    }
}
