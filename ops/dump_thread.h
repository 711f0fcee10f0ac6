// The worker: one run per start, one operation per run, reporting only through its signals.
// Every run ends with exactly one error(verdict) as its last signal.
#pragma once

#include "insight/dat.h"
#include "link/device_lock.h"
#include "ops/backup_set.h"
#include "ops/cassette_contents.h"
#include "ops/device_answers.h"
#include "platform/thread_end.h"

#include <QJsonObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// No operation chosen yet: a run started so ends at once with a failure.
constexpr int OP_NONE = 0;
constexpr int OP_INIT = 1;
constexpr int OP_DUMP_ALL = 2;
constexpr int OP_DUMP_4MB = 3;
constexpr int OP_DUMP_MAP = 4;
constexpr int OP_FLASH = 5;
constexpr int OP_READ_SRAM = 6;
constexpr int OP_WRITE_SRAM = 7;
constexpr int OP_UPDATE_FIRMWARE = 255;

// How a read made until two reads agree came out, and what it was reading (ops/agreed_read.h).
enum class Agreement;
enum class ReadOf;

// What a run is asked to do, written by the front end before start() and only read by the run.
struct RunInputs {
    int op = OP_NONE;
    // The file the operation reads or writes: the ROM image (Flash), the dump (Dump 4MB), the
    // first part of every dump's name (Dump All), the save file (Read SRAM, Write SRAM).
    QString file_name;
    // The map file: the one Flash writes, or the one Dump Map saves.
    QString map_file_name;
    // Where Flash and Write SRAM keep what they overwrite; empty keeps nothing. The worker's
    // constructor sets the usual folder (backup.h).
    QString backup_folder;
    // Why the usual folder is not known (no HOME), when it is not; empty otherwise. While set,
    // with no backup_folder, Flash and Write SRAM refuse before anything is changed: a front
    // end that names a folder, or chooses to keep none, clears it.
    QString no_backup_folder;
    // Dump 4MB and Dump All read every chunk twice (a third time when the two differ) and
    // keep only bytes two reads agree on: a reply carries no checksum, and one garbled reply
    // would otherwise be saved as the cassette's data. False reads each chunk once, at half
    // the requests, and the log says the dump was not verified (vantle-cli --single-read).
    bool verify_reads = true;
    // The DAT files saved and flashed images are looked up in; none given, no lookup.
    insight::DatFiles dat_files;
    // Flash a ROM file that is neither a game nor a cassette image (vantle-cli --force).
    bool force_rom = false;
    // The window's question before a write: called on the worker thread, before the device is
    // touched, with the question's text; true goes on. Unset (vantle-cli, scripts), nothing is
    // asked.
    std::function<bool(const QString &question)> ask_user;
    // The backup set this run puts back (DumpThread::restore()); an empty id for any other run.
    BackupSet restore_set;
};

class DumpThread : public QThread {
    Q_OBJECT
public:
    DumpThread();
    ~DumpThread() override;

    RunInputs inputs;
    // Makes the next run put `set` back: a Flash of its chip image and map, or a Write SRAM of
    // its save, with every check of such a run and a backup of what it overwrites in turn.
    void restore(const BackupSet &set);

    // CANCEL_NONE, then CANCEL_REQUESTED (set by canceled() from another thread) or
    // CANCEL_REFUSED (set by a write operation as it crosses its point of no return); one
    // atomic, so that a Cancel and the crossing cannot both win. Cleared by start().
    static constexpr int CANCEL_NONE = 0;
    static constexpr int CANCEL_REQUESTED = 1;
    static constexpr int CANCEL_REFUSED = 2;
    std::atomic<int> cancel_flag{CANCEL_NONE};

    // QThread::start with no Cancel pending. The flag is cleared here and not in run(): a
    // Cancel pressed just after start() may come before the run begins.
    void start(Priority priority = InheritPriority);
    // QThread::wait, then until the system has ended the run's thread too (platform/
    // thread_end.h): what a front end calls before it returns from main.
    void wait_until_gone();

    // Whether the run may still be stopped: every operation may until it first changes the
    // cassette or the device (Flash its first erase, Write SRAM its first write, Update its
    // first device-flash erase); the read-only ones always may.
    bool cancellable() const;

    // Whether the run has waited at least `ms` on a request or reply the device has not
    // answered. Read from any thread.
    static bool waiting_on_device(int64_t ms);

    // Whether the run crossed its point of no return: it changed the cassette or the device (an
    // erase, a write). Read from any thread; start() clears it.
    bool changed_the_device() const { return crossed.load(); }

    // What quitting now, without waiting for the run's end, would leave undone: the state of a
    // half-written cassette or device and what to do about it. Empty while nothing is at
    // stake. Read from any thread; a front end that quits anyway says it before its verdict.
    QString left_undone() const;

signals:
    void set_progress(int ile, int max);
    // The run crossed its point of no return (false: Cancel is refused from here) or, past a
    // write, reached a check that may be stopped again (true).
    void cancellable_changed(bool cancellable);
    // Which pass the set_progress() that follow belong to, for a run of several (Flash:
    // "Backup", "Map", "Write", "Check"; its erases are busy() waits that say so).
    void progress_pass(QString what);
    // A wait with no byte count (an erase, the restart countdown): emitted as it starts
    // (seconds 0) and about once a second while it lasts, so the front ends can show that the
    // run is alive. The next set_progress ends it.
    void busy(QString what, int seconds);
    void error(int err);
    // Just before a failure's error(0), once: why the run failed (the step that failed and
    // why, never a closing line or a refused Cancel) and, when it stopped part-way through a
    // change, what it left and how to put it back (empty when it changed nothing).
    // `declined`: the user answered No; the run did what was asked, and changed nothing.
    void failed(QString reason, QString left, bool declined);
    void msg(QString);
    void err(QString);
    void ok(QString);
    // One per image the run saved or is about to write, after its log lines: what they said,
    // as fields (ops/report.cpp), for the front ends' summaries.
    void described(QJsonObject file);
    // One per file the run saved or kept that is not an image described above: a map file,
    // a save file, a backup. Its path, kind ("map", "save", "map-backup", "save-backup"),
    // size and hashes.
    void saved_file(QJsonObject file);
    // Flash, before its question: what the cassette holds, what the image brings and what is
    // replaced (replacement_json()).
    void replacing(QJsonObject what);

public slots:
    void canceled();

protected:
    void run() override;

private:
    // Each operation's state for one run, defined with the operation and gone at the run's
    // end: Flash's (ops/flash.cpp), Write SRAM's (ops/sram.cpp), a dump's tally (ops/
    // rom_dump.cpp).
    struct FlashRun;
    struct SramWrite;
    struct DumpTally;
    // How Flash's map half and ROM half ended, how dump_rom names its file, what a restart's
    // wait found (each with its operation).
    enum class MapHalf;
    enum class RomHalf;
    enum class RomFileName;
    enum class Return;

    // The device found and locked, then `operation`; every way out ends with the verdict.
    void with_device(const std::function<void()> &operation);
    // The same, past the firmware gate and with the cassette initialised.
    void with_cassette(const std::function<void()> &operation);

    // The operations; all run on the worker thread from run().
    void dump_all();
    void dump_4mb();
    void dump_map();
    void flash_cassette();
    void read_sram();
    void write_sram();

    // Steps every cassette operation shares.
    bool init_cassette();
    bool unlock_and_check_chips();
    // What the cassette holds into `held`; false (with the reason logged) when it does not
    // answer.
    bool read_held(CassetteContents &held);
    // A new backup set of this run's `operation`, taken at `stamp` (backup_timestamp()), of
    // what the cassette `held`, with no files yet.
    BackupSet new_backup_set(const QString &operation, const QString &stamp,
                             const CassetteContents &held) const;
    // Logs what an image holds (header, checksum, hashes, DAT match) and emits described();
    // `known`: the image's hashes, when the caller has taken them already.
    void report_image(const QString &path, const uint8_t *data, uint32_t length,
                      const insight::Hashes *known = nullptr);
    // Emits saved_file() for a file of `kind` that now holds `length` bytes of `data`.
    void report_saved(const QString &path, const QString &kind, const uint8_t *data,
                      uint32_t length);
    // Logs how an agreed read of `what` at `where` (an address or offset as the lines show
    // it; empty where the read has one place) came out: a failure is the run's reason, a read
    // settled by a third is said and counted in `settled_by_third`. True when the bytes read
    // may be kept.
    bool report_read(Agreement outcome, ReadOf what, const QString &where = QString(),
                     int *settled_by_third = nullptr);

    // Dump 4MB's and Dump All's steps (ops/rom_dump.cpp).
    bool dump_rom(const char *name, unsigned first_bank, int size_kb, RomFileName naming,
                  DumpTally &tally);
    // The lines that end every dump that saved a file: whether its chunks were verified, then
    // the folder and each file with its title and size.
    void report_verification(const DumpTally &tally);
    // Its first line, for verified reads: whether two reads agreed everywhere.
    void report_agreement(const DumpTally &tally, const QString &what);

    // Flash's steps (ops/flash.cpp).
    // Before the device is touched: both files loaded and judged.
    bool prepare_flash(FlashRun &run);
    // After the cassette is initialised: what it holds read and said, and the user asked.
    bool ask_flash(FlashRun &run);
    // False, with the reason logged, for a ROM that is the map file, too small to be a game,
    // or (unless forced or asked about) neither a game nor a cassette image.
    bool judge_rom_file(FlashRun &run, uint32_t length);
    // Both load the file the user chose (the ROM into transfer_buffer) after checking that it
    // can be used whole; a refusal is logged. load_rom_file returns the image's length, 0 on
    // refusal.
    bool load_map_file();
    uint32_t load_rom_file();
    // Reads exactly `length` bytes of the file `name` from `offset`: empty, or why not.
    static QString read_input(const QString &name, qint64 offset, uint8_t *buffer, qint64 length);
    MapHalf write_map(FlashRun &run);
    // Keeps the map areas and every chip the ROM half erases, read until two reads agree.
    bool backup_before_flash(FlashRun &run);
    RomHalf flash_rom(FlashRun &run, uint32_t loaded);
    // After the cassette is initialised: the question, both halves and the verdict.
    void flash_prepared(FlashRun &run);
    // After a failure past the point of no return: what the cassette now holds and what to do.
    QString flash_state_line(const FlashRun &run, MapHalf map, RomHalf rom) const;
    // Waits for an erase begun on `chip`, emitting busy(what, seconds) as it starts and about
    // once a second; false, with the reason logged, when the chip does not get ready.
    bool wait_for_erase(uint8_t chip, const QString &what);

    // Write SRAM's (ops/sram.cpp).
    // Before the device is touched: the save file judged and loaded, and the user asked.
    bool prepare_write_sram(SramWrite &write);
    void write_sram_prepared(SramWrite &write);

    // Update's (ops/update_firmware.cpp), on the device run() found and locked.
    void update_firmware();
    // Once the update is sure to happen, before the device restarts: the user asked.
    bool prepare_update();
    // After a restart of the device: looks for it in the same place for up to 15 s, until its
    // identity names a boot loader (or, with false, anything else), and takes its lock again.
    Return wait_for_return(bool into_boot_loader);
    // A restart takes the device's drive away, and it may come back as another: the lock is
    // let go as the device leaves, and the device's lock taken again where it is found. False
    // when another program holds that, or when it could not be taken at all
    // (device_lock.unavailable()).
    void let_go_of_device() { device_lock.release(); }
    bool lock_device_again();

    // Why a file call failed, as the log lines show it after what failed ("(Permission
    // denied)", with a blank before it); empty when the system gave no reason.
    static QString reason(int system_error);
    // The line for a device that did not answer, from the latest call that failed ("The
    // device did not answer (Input/output error)."). A drive that refuses writes (mounted
    // read-only, no permission on CMD.CMD) is not a device gone: remounting helps, plugging in
    // again does not, and its line says so.
    QString not_answering();
    // The system's reason for the latest request or reply that failed, as reason() gives it;
    // empty when it failed without one.
    QString call_reason();
    // The device's identity as the log shows it.
    static QString shown_identity();
    // Before a cassette operation's first request: why the device's firmware cannot run it (not
    // a known application firmware of a supported kind, too old, or a boot loader), naming what
    // was read; empty when it can.
    static QString firmware_refusal();

    // Called between steps that may still be stopped: true when the user asked to stop,
    // after logging "Cancelled."; the operation then ends with error(0).
    bool cancel_requested();
    // Whether a Cancel came, asked without logging: for a save into a pipe whose reader has
    // stopped reading, which gives up on it (write_host_file's `stop`).
    bool cancel_asked() const { return cancel_flag.load() == CANCEL_REQUESTED; }
    // Called by a write operation right before its first change: from here on Cancel is
    // refused. False (after logging "Cancelled.") when a Cancel came first; the operation
    // then ends with error(0), having changed nothing.
    bool cross_point_of_no_return();
    // "Cancelled." and what the stop left: nothing saved, or nothing changed.
    QString cancelled_line() const;
    // Past a write, when only a check is left: Cancel works again (it stops the check).
    void reopen_cancel();
    // Sets what left_undone() says, as the run moves on; start() clears it.
    void leave_undone(const QString &line);
    // A failure's cause: logged red, and the run's reason unless an earlier failure gave one.
    // What follows from it (what was not done, a closing line) goes through err.
    void fail(const QString &why);
    // The same for a cause the log shows in white (the firmware update's own lines).
    void fail_in_white(const QString &why);
    // The user's No to the question before a change: a plain line, and the run's reason.
    void decline(const QString &line);
    // Every run's last signal. A failure first logs what the run left undone, if anything
    // (left_undone()), and emits failed() with its reason.
    void verdict(int verdict);

    ThreadEnd thread_end;
    // Held from the scan to the verdict: see with_device().
    DeviceLock device_lock;
    std::atomic<bool> crossed{false};
    mutable std::mutex undone_lock;
    QString undone;
    // What the device's answers said during the run: every device call of the run hands its
    // status here (answers.call()). Only the worker thread touches it.
    DeviceAnswers answers;
    // The first fail() of the run; only the worker thread touches it once the run has begun.
    QString run_reason;
    bool run_declined = false;
};
