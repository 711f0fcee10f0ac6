// Whether the device is there between runs: looks at the drives every 2 s and reads the
// identity record only when the drives, or what is on them, changed. It stays still while a run
// uses the device.
#pragma once

#include "link/scan_report.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject *parent = nullptr);

    static constexpr int INTERVAL_MS = 2000;

    // True from the start of a run to the end of its thread: the run owns the device.
    void set_paused(bool paused);
    // One look now (the timer's); reads the identity again when `reread` or when the drives
    // changed.
    void check(bool reread = false);
    // "Device: IDENTITY (D:, FOLDER)" or "No device connected"; empty before the first look.
    const QString &status() const { return status_text; }

signals:
    void status_changed(const QString &status);

private:
    QTimer timer;
    bool paused = false;
    bool looked = false;
    std::vector<DriveReport> last_seen;
    QString status_text;
};
