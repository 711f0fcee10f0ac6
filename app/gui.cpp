#include "app/gui.h"

#include "app/backups_dialog.h"
#include "app/console.h"
#include "app/device_watcher.h"
#include "app/dialogs.h"
#include "frontend/progress_meter.h"
#include "ops/dump_thread.h"
#include "ops/host_path.h"
#include "platform/volumes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char rom_filter[] =
    QT_TRANSLATE_NOOP("Gui", "SFC ROM(*.sfc *.smc);;BIN files (*.bin);;All files (*.*)");
const char map_filter[] = QT_TRANSLATE_NOOP("Gui", "SFC MAP(*.map);;All files (*.*)");
const char save_filter[] =
    QT_TRANSLATE_NOOP("Gui", "SFC SAVE(*.srm *.sav);;BIN files (*.bin);;All files (*.*)");
// A Cancel pressed while a request has waited this long on the device says why nothing
// happens yet.
constexpr int64_t CANCEL_WAIT_SAY_MS = 500;
} // namespace

Gui::Gui(QWidget *parent) : QWidget(parent) {
    setWindowTitle(tr("Vantle-client %1 build - ").arg(QStringLiteral(VANTLE_VERSION)) +
                   QLatin1String(__DATE__));

    console_layout = new QVBoxLayout;
    buttons_layout = new QVBoxLayout;
    progress_layout = new QHBoxLayout;
    info_layout = new QVBoxLayout;
    rom_layout = new QVBoxLayout;
    sram_layout = new QVBoxLayout;
    left_layout = new QVBoxLayout;
    main_layout = new QHBoxLayout;

    console = new Console(this);
    progress_bar = new ProgressBar(this);
    progress_bar->setStyleSheet(QStringLiteral("color: blue;selection-background-color: green;"));

    init_button = new QPushButton(tr("Init"), this);
    update_button = new QPushButton(tr("Update"), this);
    dumpall_button = new QPushButton(tr("Dump All"), this);
    dump4mb_button = new QPushButton(tr("Dump 4MB"), this);
    dumpmap_button = new QPushButton(tr("Dump Map"), this);
    flash_button = new QPushButton(tr("Flash"), this);
    rsram_button = new QPushButton(tr("Read SRAM"), this);
    wsram_button = new QPushButton(tr("Write SRAM"), this);
    info_box = new QGroupBox(tr("Info"));
    rom_box = new QGroupBox(tr("ROM"));
    sram_box = new QGroupBox(tr("SRAM"));

    const Qt::Alignment button_alignment = Qt::AlignLeft | Qt::AlignTop;
    console_layout->addWidget(console, 0);
    progress_layout->addWidget(progress_bar, 0);
    info_layout->addWidget(init_button, 0, button_alignment);
    info_layout->addWidget(update_button, 0, button_alignment);
    rom_layout->addWidget(dumpall_button, 0, button_alignment);
    rom_layout->addWidget(dump4mb_button, 0, button_alignment);
    rom_layout->addWidget(dumpmap_button, 0, button_alignment);
    rom_layout->addWidget(flash_button, 0, button_alignment);
    sram_layout->addWidget(rsram_button, 0, button_alignment);
    sram_layout->addWidget(wsram_button, 0, button_alignment);
    info_box->setLayout(info_layout);
    rom_box->setLayout(rom_layout);
    sram_box->setLayout(sram_layout);
    buttons_layout->addWidget(info_box, 0);
    buttons_layout->addWidget(rom_box, 0);
    buttons_layout->addWidget(sram_box, 0);
    left_layout->addLayout(console_layout, 0);
    left_layout->addLayout(progress_layout, 0);
    main_layout->addLayout(left_layout, 0);
    main_layout->addLayout(buttons_layout, 0);
    setLayout(main_layout);

    progress_bar->setMinimum(0);
    progress_bar->setMaximum(1);
    progress_bar->setValue(0);
    setEnabledButtons(true);

    connect(init_button, &QPushButton::clicked, this, &Gui::info);
    connect(update_button, &QPushButton::clicked, this, &Gui::update);
    connect(dumpall_button, &QPushButton::clicked, this, &Gui::dumpall);
    connect(dump4mb_button, &QPushButton::clicked, this, &Gui::dump4mb);
    connect(dumpmap_button, &QPushButton::clicked, this, &Gui::dumpmap);
    connect(flash_button, &QPushButton::clicked, this, &Gui::flash);
    connect(rsram_button, &QPushButton::clicked, this, &Gui::rsram);
    connect(wsram_button, &QPushButton::clicked, this, &Gui::wsram);

    dump_thread = new DumpThread;
    // Asked from the worker, which waits for the answer: the dialog belongs to this thread.
    dump_thread->inputs.ask_user = [this](const QString &question) {
        bool yes = false;
        QMetaObject::invokeMethod(
            this, [&] { yes = ask_before_write(this, tr("Vantle-client"), question); },
            Qt::BlockingQueuedConnection);
        return yes;
    };
    connect(dump_thread, &DumpThread::set_progress, this, &Gui::setProgress);
    connect(dump_thread, &DumpThread::error, this, &Gui::print_error);
    connect(dump_thread, &DumpThread::msg, this, &Gui::gui_log_msg);
    connect(dump_thread, &DumpThread::ok, this, &Gui::gui_log_ok);
    connect(dump_thread, &DumpThread::err, this, &Gui::gui_log_err);

    cancel_button = new QPushButton(tr("Cancel"), this);
    cancel_button->setEnabled(false);
    progress_layout->addWidget(cancel_button, 0);
    connect(cancel_button, &QPushButton::clicked, this, &Gui::cancel_pressed);
    connect(dump_thread, &DumpThread::cancellable_changed, this, &Gui::show_cancellable);
    connect(dump_thread, &DumpThread::busy, progress_bar, &ProgressBar::show_busy);
    connect(dump_thread, &DumpThread::progress_pass, progress_bar, &ProgressBar::set_pass);

    run_status = new QLabel(this);
    run_status->setTextFormat(Qt::PlainText);
    run_status->setWordWrap(true);
    left_layout->addWidget(run_status, 0);
    // Queued before the verdict, as every signal of the run.
    connect(dump_thread, &DumpThread::failed, this,
            [this](const QString &reason, const QString &left, bool by_choice) {
                declined = by_choice;
                run_status->setText(left.isEmpty() ? reason : reason + QLatin1Char('\n') + left);
            });
    device_status = new QLabel(this);
    device_status->setTextFormat(Qt::PlainText);
    backups_button = new QPushButton(tr("Backups..."), this);
    auto *device_line = new QHBoxLayout;
    device_line->addWidget(device_status, 1);
    device_line->addWidget(backups_button, 0);
    left_layout->addLayout(device_line, 0);
    connect(backups_button, &QPushButton::clicked, this, &Gui::show_backups);
    device_watcher = new DeviceWatcher(this);
    connect(device_watcher, &DeviceWatcher::status_changed, device_status, &QLabel::setText);
    // A run may have changed the device (an update restarts it with a new identity).
    connect(dump_thread, &QThread::finished, this, [this] {
        // A new run may have started before this late signal arrived.
        if (dump_thread->isRunning())
            return;
        if (quitting) {
            QCoreApplication::quit();
            return;
        }
        device_watcher->set_paused(false);
        device_watcher->check(true);
    });
    // The first look once the window shows, not before it.
    QTimer::singleShot(0, device_watcher, [this] { device_watcher->check(); });

    console->log_ok(
        tr("For Vantle cassette: Need firmware SFC_KVB05_FW307/GEN_KVB05_FW313 or higher"));
    console->log_ok(tr("Please initial first."));
    console->log_ok(QString());
}

void Gui::print_error(int err) {
    // A No is the user's choice, not an error: its verdict is a plain line.
    if (err == 0 && declined)
        console->log_msg(tr(">Failure!"));
    else if (err == 0)
        console->log_err(tr(">Failure!"));
    else if (err == 1)
        console->log_ok(tr(">Success!"));
    console->log_html(QStringLiteral("<hr><br>"));
    progress_bar->setMinimum(0);
    progress_bar->setMaximum(1);
    progress_bar->setValue(0);
    progress_bar->end_run();
    setEnabledButtons(true);
    show_cancellable(true);
    cancel_button->setEnabled(false);
    declined = false;
}

void Gui::cancel_pressed() {
    if (!dump_thread->isRunning() || !dump_thread->cancellable())
        return;
    dump_thread->canceled();
    // The run stops at its next step; with a device that does not answer, that may take long.
    if (DumpThread::waiting_on_device(CANCEL_WAIT_SAY_MS))
        run_status->setText(tr("Cancelling: waiting for the device to answer."));
}

void Gui::show_cancellable(bool cancellable) {
    if (!dump_thread->isRunning() && !cancellable)
        return;
    cancel_button->setEnabled(cancellable);
    QString why;
    if (!cancellable)
        why = dump_thread->inputs.op == OP_UPDATE_FIRMWARE
                  ? tr("The device's firmware is being written: stopping now would leave it "
                       "half-written.")
              : dump_thread->inputs.op == OP_WRITE_SRAM
                  ? tr("The save memory is being written: stopping now would leave it "
                       "half-written.")
                  : tr("The cassette is being written: stopping now would leave it "
                       "half-written.");
    cancel_button->setToolTip(why);
}

void Gui::setProgress(int ile, int max) {
    // The maximum first: a value above the old maximum would be dropped. A value above the
    // new one (the last, whole-chunk step of a save file that is not a multiple of 2048) would
    // be dropped too and leave the bar short of full: it counts as done.
    progress_bar->setMinimum(0);
    progress_bar->setMaximum(max);
    progress_bar->setValue(std::min(ile, max));
    progress_bar->show_transfer(ile, max, progress_counts_bytes(dump_thread->inputs.op, max));
}

void Gui::setEnabledButtons(bool state) {
    // "Update" is left out: it stays usable whatever runs.
    init_button->setEnabled(state);
    dumpall_button->setEnabled(state);
    dump4mb_button->setEnabled(state);
    dumpmap_button->setEnabled(state);
    flash_button->setEnabled(state);
    wsram_button->setEnabled(state);
    rsram_button->setEnabled(state);
}

void Gui::gui_log_msg(QString text) {
    console->log_msg(text);
}

void Gui::gui_log_ok(QString text) {
    console->log_ok(text);
}

void Gui::gui_log_err(QString text) {
    console->log_err(text);
}

void Gui::show_backups() {
    if (backups_dialog) {
        backups_dialog->raise();
        return;
    }
    backups_dialog = new BackupsDialog(this, dump_thread->inputs.backup_folder);
    backups_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(backups_dialog, &QObject::destroyed, this, [this] { backups_dialog = nullptr; });
    connect(backups_dialog, &BackupsDialog::restore_requested, this, &Gui::restore_chosen);
    backups_dialog->open();
}

void Gui::restore_chosen() {
    if (!backups_dialog || !backups_dialog->chosen() || !can_start())
        return;
    const BackupSet set = *backups_dialog->chosen();
    backups_dialog->close();
    if (!reach_device())
        return;
    // The run's own question is the one it asks: what the cassette holds now, and which set
    // goes back.
    dump_thread->restore(set);
    call();
}

bool Gui::reach_device() {
    if (device_watcher->device_found() || device_watcher->status().isEmpty())
        return true;
    QString text = tr("No device found.");
    for (const QString &line : device_watcher->passed_over())
        text += QLatin1Char('\n') + line;
    text += QStringLiteral("\n\n") +
            tr("Choose the device's folder? It is used until the window closes, as vantle-client "
               "--drive DIR would use it.");
    run_status->setText(tr("No device found."));
    if (!ask_choose_folder(this, tr("Vantle-client"), text))
        return false;
    const QString folder = ask_file_name(this, FileDialogKind::Folder, tr("Device Folder"),
                                         dialog_start_dir(), QString());
    if (folder.isEmpty())
        return false;
    platform::set_drive_override({host_path(absolute_host_path(folder)).toStdString()});
    run_status->setText(
        tr("Using %1 as the device's drive.").arg(QDir::toNativeSeparators(folder)));
    device_watcher->check(true);
    return true;
}

bool Gui::can_start() const {
    return !dump_thread->isRunning() && !quitting;
}

void Gui::info() {
    if (!can_start())
        return;
    dump_thread->inputs.op = OP_INIT;
    dump_thread->inputs.restore_set = BackupSet();
    if (!reach_device())
        return;
    call();
}

void Gui::update() {
    // "Update" is the one button enabled during a run; the running operation reads op, so a
    // click now must not touch it.
    // Said beside the log, not in it: the running operation's log stays its own.
    if (dump_thread->isRunning()) {
        run_status->setText(tr("A run is in progress: press Update again once it has ended."));
        return;
    }
    dump_thread->inputs.op = OP_UPDATE_FIRMWARE;
    dump_thread->inputs.restore_set = BackupSet();
    if (!reach_device())
        return;
    call();
}

// The slots of the buttons that need a file: the code goes into op first, so a cancelled
// dialog leaves it there too, and nothing starts without a path.
void Gui::dumpall() {
    ask_and_start(OP_DUMP_ALL, FileDialogKind::Save, tr("Save File"), tr(rom_filter),
                  dump_thread->inputs.file_name);
}

void Gui::dump4mb() {
    ask_and_start(OP_DUMP_4MB, FileDialogKind::Save, tr("Save File"), tr(rom_filter),
                  dump_thread->inputs.file_name);
}

void Gui::dumpmap() {
    ask_and_start(OP_DUMP_MAP, FileDialogKind::Save, tr("Map File"), tr(map_filter),
                  dump_thread->inputs.map_file_name);
}

void Gui::flash() {
    if (!can_start())
        return;
    dump_thread->inputs.op = OP_FLASH;
    dump_thread->inputs.restore_set = BackupSet();
    if (!reach_device())
        return;
    const QString rom = ask_file_name(this, FileDialogKind::Open, tr("ROM File"),
                                      dialog_start_dir(), tr(rom_filter));
    if (rom.isEmpty())
        return;
    dump_thread->inputs.file_name = rom;
    const QString map = ask_file_name(this, FileDialogKind::Open, tr("Map File"),
                                      dialog_start_dir(), tr(map_filter));
    if (map.isEmpty())
        return;
    dump_thread->inputs.map_file_name = map;
    call();
}

void Gui::rsram() {
    ask_and_start(OP_READ_SRAM, FileDialogKind::Save, tr("Save File"), tr(save_filter),
                  dump_thread->inputs.file_name);
}

void Gui::wsram() {
    // An existing save file to load, under the same caption as Read SRAM's.
    ask_and_start(OP_WRITE_SRAM, FileDialogKind::Open,
                  tr("Save File", "an open dialog: the file of a cassette's saves"),
                  tr(save_filter), dump_thread->inputs.file_name);
}

void Gui::ask_and_start(int op, FileDialogKind kind, const QString &caption, const QString &filter,
                        QString &field) {
    if (!can_start())
        return;
    dump_thread->inputs.op = op;
    dump_thread->inputs.restore_set = BackupSet();
    // Before the file: a file chosen for a device that is not there would only be asked for
    // again.
    if (!reach_device())
        return;
    const QString path = ask_file_name(this, kind, caption, dialog_start_dir(), filter);
    if (path.isEmpty())
        return;
    field = path;
    call();
}

void Gui::call() {
    // The verdict enables the buttons a moment before the thread has ended. A start in that
    // moment would not run (start() does nothing on a running thread), yet it would disable
    // the buttons with no verdict left to enable them again.
    // A dialog left open when a stop request came: its answer starts nothing.
    if (!can_start())
        return;
    setEnabledButtons(false);
    run_status->clear();
    declined = false;
    device_watcher->set_paused(true);
    dump_thread->start(QThread::NormalPriority);
    // Every run may be stopped until it crosses its point of no return; a Cancel pressed
    // after that is refused with the reason. Not read from the worker's flag: before start()
    // that still holds the last run's "refused".
    cancel_button->setEnabled(true);
    cancel_button->setToolTip(QString());
}

void Gui::stop_requested() {
    quitting = true;
    if (!dump_thread->isRunning()) {
        QCoreApplication::quit();
        return;
    }
    // Says "Cancelled." through the run, or why it cannot stop; either way the quit follows
    // the run's end.
    dump_thread->canceled();
}

void Gui::closeEvent(QCloseEvent *event) {
    // The worker cannot be stopped half-way; quitting during a flash leaves the cassette
    // half-written, so that is the user's call, not an accident.
    if (dump_thread->isRunning() &&
        !ask_yes_no(this, tr("Vantle-client"),
                    tr("An operation is still writing or reading the cassette. Quitting during "
                       "a flash can leave the cassette half-written.\n\nQuit anyway?"))) {
        event->ignore();
        return;
    }
    event->accept();
}
