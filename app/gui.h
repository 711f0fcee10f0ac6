// The main window: the log on the left with the progress bar under it, the eight operation
// buttons in three boxes on the right. Each button starts one run of the worker.
#pragma once

#include "app/dialogs.h"
#include "app/progress_bar.h"

#include <QWidget>

class BackupsDialog;
class Console;
class DeviceWatcher;
class DumpThread;
class QCloseEvent;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Gui : public QWidget {
    Q_OBJECT
public:
    explicit Gui(QWidget *parent = nullptr);

    // Created by the constructor; the widgets and layouts die with the window, the worker
    // lives as long as the process.
    QVBoxLayout *console_layout;
    QVBoxLayout *buttons_layout;
    QHBoxLayout *progress_layout;
    QVBoxLayout *info_layout;
    QVBoxLayout *rom_layout;
    QVBoxLayout *sram_layout;
    QVBoxLayout *left_layout;
    QHBoxLayout *main_layout;
    Console *console;
    ProgressBar *progress_bar;
    QPushButton *init_button;
    QPushButton *update_button;
    QPushButton *dumpall_button;
    QPushButton *dump4mb_button;
    QPushButton *dumpmap_button;
    QPushButton *flash_button;
    QPushButton *rsram_button;
    QPushButton *wsram_button;
    QGroupBox *info_box;
    QGroupBox *rom_box;
    QGroupBox *sram_box;
    DumpThread *dump_thread;
    // Stops a run that changes nothing (Init, the dumps, Read SRAM); enabled only during one.
    QPushButton *cancel_button;
    // Under the progress bar: which device is plugged in, kept up to date between runs.
    QLabel *device_status;
    // Above it: what the window says about the run itself, outside the run's log: why the
    // last run failed and what it left, a Cancel that waits for the device, an Update pressed
    // during a run. Cleared as a run starts.
    QLabel *run_status;
    DeviceWatcher *device_watcher;
    // Beside the device line: the backup sets, and Restore for one of them.
    QPushButton *backups_button;
    // While it is open; null otherwise.
    BackupsDialog *backups_dialog = nullptr;

public slots:
    void print_error(int err);
    void setProgress(int ile, int max);
    void setEnabledButtons(bool state);
    void gui_log_msg(QString);
    void gui_log_ok(QString);
    void gui_log_err(QString);
    void info();
    void update();
    void dumpall();
    void dump4mb();
    void dumpmap();
    void flash();
    void rsram();
    void wsram();
    void call();

public:
    // SIGINT, SIGTERM or SIGHUP: cancels the run where it may still stop, lets a write
    // finish otherwise, then quits; idle, quits at once.
    void stop_requested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ask_and_start(int op, FileDialogKind kind, const QString &caption, const QString &filter,
                       QString &field);
    // Whether a button may set up a run: the worker's settings are its own until its thread
    // has ended, which is a moment after the verdict that enables the buttons.
    bool can_start() const;

    void cancel_pressed();
    void show_backups();
    // Puts the set chosen in the Backups dialog back, as a run like any other.
    void restore_chosen();
    // Before a run asks for its file: when the last look found no device, says so with the
    // reason each drive was passed over, and offers to choose the device's folder (used as
    // --drive is, until the window closes). False when the user would rather not go on.
    bool reach_device();
    // Cancel's state as the run moves past its point of no return and back.
    void show_cancellable(bool cancellable);

    bool quitting = false;
    // The user's No ended the last run: its verdict is no error.
    bool declined = false;
};
