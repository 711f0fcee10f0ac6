// The device's own firmware update: recognise the device and its boot loader, restart it into
// the boot loader where needed, rewrite every bank whose checksum is wrong, and restart it
// into the new application. Only checksums decide. The procedure's long-standing lines are all
// msg, failures included; the newer ones that end a run which changed nothing are red.
#include "firmware/firmware_data.h"
#include "link/commands.h"
#include "link/drive.h"
#include "ops/agreed_read.h"
#include "ops/dump_thread.h"
#include "ops/host_path.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {

enum class UpdateKind { Application, BootLoader1, BootLoader2, Unknown };

constexpr int NEWEST_VERSION_NEEDING_UPDATE = 315;
constexpr int RESTART_SECONDS = 5;
constexpr int ERASE_WAIT_MS = 100;
// A restarted device comes back as a newly attached drive: how long it is looked for, and how
// often.
constexpr int COME_BACK_MS = 15000;
constexpr int LOOK_AGAIN_MS = 250;

// Identities are compared over a fixed length; what follows is not looked at.
bool identity_begins(const char *text, size_t length) {
    return std::memcmp(DeviceIdentity, text, length) == 0;
}

UpdateKind update_kind() {
    if (identity_begins("GEN_KVB05_FW3", 13))
        return UpdateKind::Application;
    if (identity_begins("BOOT_GEN301", 11))
        return UpdateKind::BootLoader1;
    if (identity_begins("BOOT_GEN_V2_400", 15))
        return UpdateKind::BootLoader2;
    return UpdateKind::Unknown;
}

enum class Check { Passed, Failed, NoAnswer };

// The first page decides which build's set applies; a boot loader is one build or the other,
// never pages of both. A checksum that could not be read is no checksum at all, and the
// device that did not answer it will not answer the next one either.
Check boot_loader_check(DeviceAnswers &answers) {
    uint16_t checksums[BOOT_LOADER_PAGES];
    for (uint32_t k = 0; k < BOOT_LOADER_PAGES; ++k) {
        LinkStatus *why = answers.call();
        checksums[k] = device_block_checksum(BOOT_LOADER_ADDRESS + k * FIRMWARE_BANK_SIZE, why);
        if (!why->ok())
            return Check::NoAnswer;
    }
    const uint16_t *expected =
        checksums[0] == boot_checksums_b[0] ? boot_checksums_b : boot_checksums_a;
    for (uint32_t k = 0; k < BOOT_LOADER_PAGES; ++k) {
        if (checksums[k] != expected[k])
            return Check::Failed;
    }
    return Check::Passed;
}

QString shown_place() {
    return path_from_host(QByteArray(device_place().c_str()));
}

uint32_t bank_address(uint32_t bank) {
    return FIRMWARE_ADDRESS + bank * FIRMWARE_BANK_SIZE;
}

// Whether the device reports bank `bank`'s expected checksum.
Check bank_check(uint32_t bank, DeviceAnswers &answers) {
    LinkStatus *why = answers.call();
    const uint16_t checksum = device_block_checksum(bank_address(bank), why);
    if (!why->ok())
        return Check::NoAnswer;
    return checksum == bank_checksums[bank] ? Check::Passed : Check::Failed;
}

// Erases and writes one bank of the (unscrambled) image, then checks it.
Check rewrite_bank(uint32_t bank, const uint8_t *image, DeviceAnswers &answers) {
    const uint32_t address = bank_address(bank);
    device_erase_block(address, answers.call());
    busy_wait_ms(ERASE_WAIT_MS);
    device_write_data(address, image + bank * FIRMWARE_BANK_SIZE, FIRMWARE_BANK_SIZE,
                      answers.call());
    return bank_check(bank, answers);
}

} // namespace

// What a wait for a restarted device found. Other: it answered, but never as wanted. InUse: it
// came back, but another program holds it; nothing was read from it.
enum class DumpThread::Return { AsWanted, Other, Nothing, InUse };

void DumpThread::update_firmware() {
    // A failure's line is its reason unless a line before it gave the cause.
    const auto stop = [this](const QString &line, int done, int total, int outcome) {
        if (outcome == 1)
            emit msg(line);
        else
            fail_in_white(line);
        emit set_progress(done, total);
        verdict(outcome);
    };
    // The lines of this procedure's own are red: they end runs that changed nothing, or
    // whose cause the older lines would hide.
    const auto stop_red = [this](const QString &line) {
        fail(line);
        emit set_progress(1, 1);
        verdict(0);
    };

    // The one gate, on the identity the scan read as it took the device's lock: scanning again
    // here could find another drive than the one locked. A newer application needs nothing, and
    // a device that is neither a known application nor one of its boot loaders is not told to
    // write a firmware it may not run.
    if (identity_begins("GEN_KVB05_FW", 12) && firmware_version() > NEWEST_VERSION_NEEDING_UPDATE) {
        emit ok(tr("Do not need update firmware"));
        emit set_progress(1, 1);
        verdict(1);
        return;
    }
    const UpdateKind kind = update_kind();
    if (kind == UpdateKind::Unknown) {
        // Nothing was updated: a script must not read this as done.
        stop_red(tr("Not support update firmware for this device"));
        return;
    }
    emit msg(tr("Start Update firmware."));

    // The serial is the key the whole image is unscrambled with: one garbled reply would
    // write a firmware this device cannot run.
    uint8_t serial[DEVICE_SERIAL_SIZE], second[DEVICE_SERIAL_SIZE], third[DEVICE_SERIAL_SIZE];
    const Agreement serial_read =
        read_agreed(serial, second, third, DEVICE_SERIAL_SIZE, [this](uint8_t *into) {
            return device_read_serial(into, DEVICE_SERIAL_SIZE, answers.call());
        });
    if (!report_read(serial_read, ReadOf::Serial)) {
        emit set_progress(1, 1);
        verdict(0);
        return;
    }
    // The V2 boot loader is taken as it is, whatever its pages hold.
    const Check boot_loader = boot_loader_check(answers);
    if (boot_loader == Check::NoAnswer) {
        stop_red(not_answering());
        return;
    }
    if (boot_loader == Check::Failed && kind != UpdateKind::BootLoader2) {
        stop(tr("Bootloader not support"), 1, 1, 0);
        return;
    }
    if (cancel_requested()) {
        verdict(0);
        return;
    }
    // Asked once the update is sure to happen, before the device is restarted.
    if (!prepare_update()) {
        emit set_progress(1, 1);
        verdict(0);
        return;
    }

    // Into the boot loader. The drive comes back under the same letter; it is not looked for
    // again.
    if (kind == UpdateKind::Application) {
        emit msg(tr("Try reboot to bootloader please wait...."));
        device_set_boot_mode(1, answers.call());
        device_reboot(answers.call());
        let_go_of_device();
        // Given its moment, a cancelled run sends the device back to its application.
        leave_undone(tr("The device may still be in its boot loader: unplug it and plug it in "
                        "again."));
        emit msg(tr("System reboot, please wait 5 s...."));
        const QString waiting = tr("Waiting for the device to restart");
        emit busy(waiting, 0);
        for (int left = RESTART_SECONDS - 1; left >= 0; --left) {
            busy_wait_ms(1000);
            emit msg(tr("System reboot....") + QString::number(left) + QStringLiteral("s"));
            if (left > 0)
                emit busy(waiting, RESTART_SECONDS - left);
            // Nothing is written yet: the device goes back to its application as it was.
            if (cancel_requested()) {
                // Sent back, it is as it was; otherwise the line set above says what is left.
                if (lock_device_again() && device_set_boot_mode(0, answers.call()) != 0 &&
                    device_reboot(answers.call()) != 0)
                    leave_undone(QString());
                verdict(0);
                return;
            }
        }
        // An application that ignored the restart would take the erase and write commands
        // meant for the boot loader, and the first bank would fail with no word of why.
        const Return back = wait_for_return(true);
        if (back != Return::AsWanted) {
            const QString place = shown_place();
            if (back == Return::InUse) {
                fail(tr("The device came back at %1, but another program is using it; "
                        "nothing was sent to it.")
                         .arg(place));
                if (device_lock.holder() > 0)
                    emit msg(tr("Process %1 holds it.").arg(device_lock.holder()));
                leave_undone(QString());
                stop_red(tr("Nothing was changed, but the device may still be in its boot "
                            "loader: unplug it and plug it in again."));
                return;
            }
            leave_undone(QString());
            if (back == Return::Other) {
                device_set_boot_mode(0, answers.call());
                stop_red(tr("The device did not restart into its boot loader; nothing was "
                            "changed."));
                return;
            }
            fail(tr("The device did not come back at %1 within %2 s of its restart.")
                     .arg(place)
                     .arg(COME_BACK_MS / 1000));
            // Wherever it came back, it must not stay in its boot loader.
            if (find_device() && lock_device_again() && identity_begins("BOOT", 4) &&
                device_set_boot_mode(0, answers.call()) != 0 && device_reboot(answers.call()) != 0)
                emit err(tr("It showed up at %1 instead, and was sent back to its application. "
                            "Nothing was changed.")
                             .arg(shown_place()));
            else
                emit err(tr("Nothing was changed, but the device may still be in its boot "
                            "loader: unplug it and plug it in again."));
            emit set_progress(1, 1);
            verdict(0);
            return;
        }
    }

    if (!cross_point_of_no_return()) {
        if (kind != UpdateKind::Application ||
            (device_set_boot_mode(0, answers.call()) != 0 && device_reboot(answers.call()) != 0))
            leave_undone(QString());
        verdict(0);
        return;
    }

    // Writing the banks. Until the first erase the device holds its old firmware still.
    leave_undone(tr("The device is in its boot loader; its firmware is as it was: run Update "
                    "again."));
    emit msg(tr("Start update firmware."));
    if (device_begin_update(answers.call()) == 0) {
        stop(tr("Update init error."), 100, 100, 0);
        return;
    }
    std::vector<uint8_t> image(FIRMWARE_IMAGE_SIZE);
    unscramble_image(serial, image.data());
    emit msg(tr("Updating..."));
    device_erase_block(FIRMWARE_ADDRESS, answers.call());
    busy_wait_ms(ERASE_WAIT_MS);
    int done = 0;
    for (int bank = int(FIRMWARE_BANKS) - 1; bank >= 0; --bank) {
        ++done;
        // The banks above this one passed their checks; bank 0 was erased before the first.
        const int last = int(FIRMWARE_BANKS) - 1;
        leave_undone(bank == last
                         ? tr("The device is in its boot loader; bank 0 is erased and no bank "
                              "holds the new firmware yet: run Update again.")
                     : bank == 0 ? tr("The device is in its boot loader; banks 1-%1 hold the new "
                                      "firmware, bank 0 is erased: run Update again.")
                                       .arg(last)
                                 : tr("The device is in its boot loader; banks %1-%2 hold the new "
                                      "firmware, bank 0 is erased: run Update again.")
                                       .arg(bank + 1)
                                       .arg(last));
        const uint32_t b = static_cast<uint32_t>(bank);
        Check check = bank_check(b, answers);
        const bool rewritten = check == Check::Failed;
        if (rewritten)
            check = rewrite_bank(b, image.data(), answers);
        if (check != Check::Passed) {
            if (check == Check::NoAnswer)
                fail(tr("Cannot read the checksum of bank %1: %2").arg(bank).arg(not_answering()));
            else
                fail_in_white(tr("Error Write Firmware: ") + QString::number(bank));
            stop(tr("Upgrade firmware failed!"), 1, 1, 0);
            return;
        }
        if (rewritten)
            emit msg(tr("Update success for bank: ") + QString::number(bank));
        emit set_progress(done, int(FIRMWARE_BANKS));
    }

    // Back into the application. A device that did not take both requests still runs its
    // boot loader, and may start it again at the next power-up: the run is not done.
    const bool mode_sent = device_set_boot_mode(0, answers.call()) != 0;
    const bool restart_sent = device_reboot(answers.call()) != 0;
    let_go_of_device();
    // A failure to restart says itself what is left.
    leave_undone(QString());
    if (!mode_sent || !restart_sent) {
        stop(tr("The firmware is written, but the device did not take the command to restart "
                "into it. Unplug the device and plug it in again."),
             1, 1, 0);
        return;
    }
    // What comes back is only reported: the firmware is written and checked either way.
    const Return back = wait_for_return(false);
    if (back == Return::AsWanted)
        emit ok(tr("The device is back: %1").arg(shown_identity()));
    else if (back == Return::InUse)
        emit msg(
            tr("The device came back at %1, but another program is using it.").arg(shown_place()));
    else
        emit msg(tr("The device did not come back at %1 within %2 s; if it does not show up, "
                    "unplug it and plug it in again.")
                     .arg(shown_place())
                     .arg(COME_BACK_MS / 1000));
    stop(tr("Update firmware successful."), 100, 100, 1);
}

DumpThread::Return DumpThread::wait_for_return(bool into_boot_loader) {
    const QString waiting = tr("Waiting for the device to come back");
    emit busy(waiting, 0);
    const auto started = std::chrono::steady_clock::now();
    bool answered = false;
    bool in_use = false;
    int shown_seconds = 0;
    for (;;) {
        // What it answers counts only under its lock: until then the device is not back.
        if (find_device_again()) {
            // The I/O errors of its restart are over: they must not count towards a drive
            // that only answers them from now on.
            answers.forget();
            const bool locked = lock_device_again();
            // A lock that cannot be taken yet is a device not quite back.
            in_use = !locked && !device_lock.unavailable();
            if (locked) {
                answered = true;
                if (identity_begins("BOOT", 4) == into_boot_loader)
                    return Return::AsWanted;
            }
        }
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
        if (spent >= COME_BACK_MS)
            return answered ? Return::Other : in_use ? Return::InUse : Return::Nothing;
        busy_wait_ms(LOOK_AGAIN_MS);
        if (int(spent / 1000) != shown_seconds) {
            shown_seconds = int(spent / 1000);
            emit busy(waiting, shown_seconds);
        }
    }
}

bool DumpThread::prepare_update() {
    if (!inputs.ask_user)
        return true;
    if (inputs.ask_user(
            tr("Update the firmware of the device?\n\nThe device restarts into its boot "
               "loader, its firmware is rewritten, and it restarts again. Do not unplug it "
               "until the run has ended.")))
        return true;
    decline(tr("Not updated: the answer was No. Nothing was changed."));
    return false;
}
