// Whether the device is there between runs: looks at the drives every 2 s and reads the
// identity record only when the drives, or what is on them, changed. Every look runs on a
// thread of its own and comes back by a queued signal: a hung mount or a drive in error
// recovery may stall the look, never the window. It stays still while a run uses the device.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QThread;
class DriveLooker;

class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject *parent = nullptr);
    ~DeviceWatcher() override;

    static constexpr int INTERVAL_MS = 2000;

    // True from the start of a run to the end of its thread: the run owns the device. A look
    // that ends meanwhile is not shown.
    void set_paused(bool paused);
    // Asks for a look now (the timer's); it reads the identity again when `reread` or when the
    // drives changed. A look still running is not doubled: the request waits for it to end and
    // then makes one more.
    void check(bool reread = false);
    // "Device: IDENTITY (D:, FOLDER)" or "No device connected"; empty before the first look.
    const QString &status() const { return status_text; }
    // Whether the last look found the device; true before the first look, when nothing is
    // known yet.
    bool device_found() const { return no_device_lines_.isEmpty(); }
    // Why each drive the last look saw was passed over; empty when it found the device.
    const QStringList &passed_over() const { return no_device_lines_; }
    // How many looks have started so far.
    int looks_started() const { return started; }

signals:
    void status_changed(const QString &status);
    // After every look, shown or not.
    void looked();

private:
    void take(const QString &text, const QStringList &passed_over);

    QTimer timer;
    QThread *thread;
    DriveLooker *looker;
    bool paused = false;
    bool running = false;
    bool again = false;
    bool again_reread = false;
    int started = 0;
    QString status_text;
    QStringList no_device_lines_;
};
