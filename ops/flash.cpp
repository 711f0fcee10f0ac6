// Writing a ROM image and a map file into the cassette, each half checked by reading it back.
// Both files are read and judged before the first erase, and what the map areas held is kept
// in a backup: a refused file never costs the cassette anything.
#include "insight/copier_header.h"
#include "insight/describe.h"
#include "insight/hashes.h"
#include "insight/sfc_header.h"
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/system_error.h"
#include "link/transport.h"
#include "ops/agreed_read.h"
#include "ops/backup.h"
#include "ops/buffers.h"
#include "ops/dump_thread.h"
#include "ops/hex_text.h"
#include "ops/host_path.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t ROM_MAX = TRANSFER_BUFFER_SIZE;
// The smallest game there is; a map file (512 bytes) or a small save file is far below it.
constexpr uint32_t ROM_MIN = 32 * 1024;
constexpr uint32_t BLANK_BLOCK = 512 * 1024;
constexpr uint32_t PROGRAM_BLOCK = 65536; // one bank, one request
constexpr uint8_t ERASED = 0xFF;
// How often a wait says it is still alive.
constexpr uint32_t BUSY_SLICE_MS = 1000;

static_assert(PROGRAM_BLOCK <= READBACK_BUFFER_SIZE, "a verify block is read back whole");
// The ROM backup is read as the dumps read: a chunk at a time, until two reads agree.
static_assert(2 * READ_CHUNK <= READBACK_BUFFER_SIZE, "two spare reads of a backup chunk");

// The map file as loaded, kept apart from transfer_buffer, which takes the ROM image.
uint8_t map_file_bytes[MAP_FILE_SIZE];

void reset_both_chips(DeviceAnswers &answers) {
    flash_reset(CHIP0, answers.call());
    flash_reset(CHIP1, answers.call());
}

// Where a read-back first differs from what was written; `length` when nowhere.
uint32_t first_difference(const uint8_t *read_back, const uint8_t *expected, uint32_t length) {
    return uint32_t(std::mismatch(read_back, read_back + length, expected).first - read_back);
}

// Judges a file the user chose by what its name is, before anything opens it (a FIFO would
// wait for a writer): an empty reason when it can be read, with its length in `size`. By the
// name the link opens, which on Linux may be in no encoding at all.
QString judge_input(const QString &name, qint64 *size) {
    const HostFileInfo info(name);
    if (!info.exists())
        return DumpThread::tr("it does not exist");
    if (info.isDir())
        return DumpThread::tr("it is a folder");
    if (!info.isFile())
        return DumpThread::tr("it is not a regular file");
    *size = info.size();
    if (*size == 0)
        return DumpThread::tr("it is empty");
    return QString();
}

// The same file under two names: the same path, or one that leads to it through links.
bool same_file(const QString &a, const QString &b) {
    const QByteArray id = HostFileInfo(a).identity();
    return !id.isEmpty() && id == HostFileInfo(b).identity();
}

bool all_erased(const uint8_t *data, uint32_t length) {
    return std::all_of(data, data + length, [](uint8_t b) { return b == ERASED; });
}

QString megabytes(uint32_t bytes) {
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

// How the map half ended: Untouched when it failed before the first erase, Unchecked when it was
// written but could not be read back.
enum class DumpThread::MapHalf { Written, Cancelled, Untouched, EraseFailed, Failed, Unchecked };
// How the ROM half ended: NotStarted when it failed before its first erase.
enum class DumpThread::RomHalf {
    Written,
    NotStarted,
    EraseFailed,
    ProgramFailed,
    CheckFailed,
    CheckCancelled
};

// One Flash run's state, from prepare_flash to its verdict.
struct DumpThread::FlashRun {
    uint32_t rom_loaded = 0;
    // Where the ROM half's erase ends: chip 0 alone, or both chips.
    uint32_t rom_erase_end = 0;
    uint32_t programmed_to = 0;
    MapHalf map_half = MapHalf::Untouched;
    // What the ROM file looks like when it is neither a game nor a cassette image, for the
    // question; empty otherwise.
    QString unrecognised_rom;
    QString map_backup_path, rom_backup_path;
    // The id of the set they make up, once its manifest is saved.
    QString backup_set_id;
    // What the cassette held when this run looked, for the backup set's manifest.
    CassetteContents held;
};

// Reads exactly `length` bytes from `offset`.
QString DumpThread::read_input(const QString &name, qint64 offset, uint8_t *buffer, qint64 length) {
    clear_system_error();
    if (read_host_file(host_path(name).constData(), buffer, uint32_t(length), uint32_t(offset)) !=
        uint32_t(length))
        return tr("it cannot be read") + reason(last_system_error());
    return QString();
}

bool DumpThread::load_map_file() {
    const QString &map_file_name = inputs.map_file_name;
    const QString shown = map_file_name;
    qint64 size = 0;
    QString why = judge_input(map_file_name, &size);
    // Only a whole map: programming fewer bytes would leave the rest erased, and more would
    // mean the file is something else.
    if (why.isEmpty() && size != MAP_FILE_SIZE)
        why = tr("it has %1 bytes; a map file has exactly %2").arg(size).arg(MAP_FILE_SIZE);
    if (why.isEmpty())
        why = read_input(map_file_name, 0, map_file_bytes, MAP_FILE_SIZE);
    if (!why.isEmpty()) {
        fail(tr("Load rom file error: the map file (%1) cannot be used: %2.").arg(shown, why));
        return false;
    }
    // One arg() call for all: a chained one would fill a "%2" in the file's name as well.
    emit ok(tr("Load map (%1) %2 bytes.").arg(shown, QString::number(MAP_FILE_SIZE)));
    return true;
}

uint32_t DumpThread::load_rom_file() {
    const QString &file_name = inputs.file_name;
    const QString shown = file_name;
    qint64 size = 0;
    QString why = judge_input(file_name, &size);
    // The same rule `info` uses, so both name the same bytes the game.
    const qint64 header = size > 0 ? insight::copier_header_size(uint64_t(size)) : 0;
    const qint64 image = size - header;
    // Cutting a larger image would flash a game without its end, and the verify would pass.
    if (why.isEmpty() && image > qint64(ROM_MAX))
        why = header ? tr("it has %1 bytes after its copier header; the cassette holds %2")
                           .arg(image)
                           .arg(ROM_MAX)
                     : tr("it has %1 bytes; the cassette holds %2").arg(image).arg(ROM_MAX);
    if (why.isEmpty())
        why = read_input(file_name, header, transfer_buffer, image);
    if (!why.isEmpty()) {
        fail(tr("Load rom file error: the ROM file (%1) cannot be used: %2.").arg(shown, why));
        return 0;
    }
    if (header)
        emit msg(
            tr("The ROM file starts with a %1-byte copier header; it is skipped.").arg(header));
    emit ok(tr("Load rom (%1) %2 bytes.").arg(shown, QString::number(image)));
    report_image(file_name, transfer_buffer, uint32_t(image));
    return uint32_t(image);
}

bool DumpThread::wait_for_erase(uint8_t chip, const QString &what) {
    emit busy(what, 0);
    const FlashWait result = flash_wait_within_erase_limit(
        chip, BUSY_SLICE_MS, [&](int seconds) { emit busy(what, seconds); }, answers.call());
    switch (result) {
    case FlashWait::Ready:
        return true;
    case FlashWait::NoAnswer:
        fail(not_answering());
        break;
    case FlashWait::PollLimit:
        fail(tr("The chip was still erasing after %1 status polls.").arg(flash_poll_limit));
        break;
    case FlashWait::TimedOut:
        fail(tr("The chip was still erasing after %1 s, longer than any such chip "
                "takes.")
                 .arg(flash_erase_time_limit_ms / 1000.0));
        break;
    }
    return false;
}

bool DumpThread::judge_rom_file(FlashRun &run, uint32_t length) {
    const QString &file_name = inputs.file_name;
    const QString shown = file_name;
    QString why;
    if (same_file(file_name, inputs.map_file_name))
        why = tr("it is the map file");
    else if (length < ROM_MIN)
        why = tr("it has %1 bytes; a ROM has at least %2 (a map file has 512)")
                  .arg(length)
                  .arg(ROM_MIN);
    if (!why.isEmpty()) {
        fail(tr("Load rom file error: the ROM file (%1) cannot be used: %2.").arg(shown, why));
        return false;
    }
    QString looks_like;
    // A backup set's chip image is what the cassette held, whatever that was.
    if (!inputs.restore_set.id.isEmpty() ||
        insight::judge_flash_image(transfer_buffer, length, &looks_like) !=
            insight::FlashImage::Unrecognised)
        return true;
    const QString what =
        tr("%1 bytes, no game header found, %2").arg(QString::number(length), looks_like);
    if (inputs.force_rom) {
        emit msg(tr("The ROM file (%1) is not a game or cassette image (%2); flashed as it is, "
                    "as asked.")
                     .arg(shown, what));
        return true;
    }
    if (inputs.ask_user) {
        run.unrecognised_rom = what;
        return true; // the question before the write says it, and the user decides there
    }
    fail(tr("Load rom file error: the ROM file (%1) is not a game or cassette image (%2); "
            "vantle-cli --force flashes it anyway.")
             .arg(shown, what));
    return false;
}

bool DumpThread::prepare_flash(FlashRun &run) {
    // Both files first, and both judged: a refusal must come before the device is touched.
    const bool map_loaded = load_map_file();
    run.rom_loaded = load_rom_file();
    const bool judged = map_loaded && run.rom_loaded != 0 && judge_rom_file(run, run.rom_loaded);
    if (!judged) {
        emit err(tr("Nothing was written; the cassette is as it was."));
        return false;
    }
    return true;
}

bool DumpThread::read_held(CassetteContents &held) {
    held = read_contents([this](uint32_t offset, uint8_t *into, uint32_t length) {
        return cassette_read(ROM_BASE + offset, into, length, answers.call()) == length;
    });
    if (held.known)
        return true;
    fail(
        tr("Cannot read what the cassette holds: the device did not answer%1.").arg(call_reason()));
    return false;
}

bool DumpThread::ask_flash(FlashRun &run) {
    const RunInputs &in = inputs;
    const uint32_t rom_loaded = run.rom_loaded;
    const CassetteContents &held = run.held;
    // What the erase takes away is said before anything is erased, whoever is asked.
    if (!read_held(run.held)) {
        emit err(tr("Nothing was written; the cassette is as it was."));
        return false;
    }
    const uint32_t erased_end = rom_loaded > CHIP_SIZE ? 2 * CHIP_SIZE : CHIP_SIZE;
    const CassetteContents image = image_contents(transfer_buffer, rom_loaded);
    const QString replaced = replacement_line(held, image, erased_end);
    emit msg(replaced);
    emit replacing(replacement_json(held, image, erased_end));
    if (!in.ask_user)
        return true;
    QString question;
    if (!in.restore_set.id.isEmpty())
        question =
            tr("Put back the backup set %1 (%2, when the cassette held %3)?\n\n")
                .arg(in.restore_set.id, in.restore_set.when(), in.restore_set.held.held_text());
    else if (!run.unrecognised_rom.isEmpty())
        question = tr("The ROM file does not look like a game or a cassette image: %1.\n\n")
                       .arg(run.unrecognised_rom);
    question += replaced + QStringLiteral("\n\n");
    question += tr("Flash %1 (%2 bytes%3) and the map file %4 into the cassette?\n\n"
                   "Its flash chips and map areas are erased first.")
                    .arg(QDir::toNativeSeparators(in.file_name), QString::number(rom_loaded),
                         image.kind == CassetteContents::Kind::Game
                             ? tr(", \"%1\"").arg(image.titles().value(0))
                             : QString(),
                         QDir::toNativeSeparators(in.map_file_name));
    question += in.backup_folder.isEmpty() ? tr(" No backup of what they hold now is kept.")
                                           : tr(" What they hold now is backed up first, in %1.")
                                                 .arg(QDir::toNativeSeparators(in.backup_folder));
    if (in.ask_user(question)) {
        if (!run.unrecognised_rom.isEmpty())
            emit msg(tr("The ROM file is not a game or cassette image (%1); flashed as it is, as "
                        "asked.")
                         .arg(run.unrecognised_rom));
        return true;
    }
    decline(tr("Not flashed: the answer was No. Nothing was written; the cassette is as it was."));
    return false;
}

QString DumpThread::flash_state_line(const FlashRun &run, MapHalf map, RomHalf rom) const {
    QString map_state;
    switch (map) {
    case MapHalf::Written:
        map_state = tr("The map areas hold the new map");
        break;
    case MapHalf::EraseFailed:
        map_state = tr("The map areas may be partly erased");
        break;
    case MapHalf::Unchecked:
        map_state = tr("The map areas may hold the new map; it could not be read back");
        break;
    default:
        map_state = tr("The map areas do not hold the new map");
        break;
    }
    QString rom_state;
    const bool both_chips = run.rom_erase_end > CHIP_SIZE;
    switch (rom) {
    case RomHalf::NotStarted:
        rom_state = tr("the ROM is as it was");
        break;
    case RomHalf::EraseFailed:
        rom_state = both_chips ? tr("chips 0 and 1 may be partly erased")
                               : tr("chip 0 may be partly erased");
        break;
    case RomHalf::ProgramFailed:
        if (run.programmed_to == 0)
            rom_state = both_chips ? tr("chips 0 and 1 are erased") : tr("chip 0 is erased");
        else
            rom_state = both_chips ? tr("chips 0 and 1 are erased and hold the new image up to %1")
                                         .arg(run.programmed_to)
                                   : tr("chip 0 is erased and holds the new image up to %1")
                                         .arg(run.programmed_to);
        break;
    case RomHalf::CheckFailed:
        rom_state = tr("the new image is written but did not check out");
        break;
    case RomHalf::CheckCancelled:
        rom_state = tr("the cassette holds the new image, not checked");
        break;
    case RomHalf::Written:
        rom_state = tr("the ROM holds the new image");
        break;
    }
    QString todo;
    if (!run.backup_set_id.isEmpty())
        todo = tr(" Run Flash again, or put back the backup set %1 (Backups... in the window, or "
                  "vantle-cli restore %1) to put back what the cassette held.")
                   .arg(run.backup_set_id);
    else
        todo = tr(" Run Flash again (no backup of what the cassette held was kept).");
    return tr("%1; %2.").arg(map_state, rom_state) + todo;
}

void DumpThread::flash_cassette() {
    FlashRun run;
    if (!prepare_flash(run)) {
        verdict(0);
        return;
    }
    with_cassette([&] { flash_prepared(run); });
}

void DumpThread::flash_prepared(FlashRun &run) {
    run.rom_erase_end = run.rom_loaded > CHIP_SIZE ? 2 * CHIP_SIZE : CHIP_SIZE;
    if (!ask_flash(run)) {
        verdict(0);
        return;
    }

    const MapHalf map = write_map(run);
    run.map_half = map;
    if (map == MapHalf::Cancelled) {
        verdict(0);
        return;
    }
    // Nothing was changed: the cause is said, and that the cassette is whole.
    if (map == MapHalf::Untouched) {
        emit err(tr("Nothing was written; the cassette is as it was."));
        verdict(0);
        return;
    }
    if (map == MapHalf::Written)
        emit ok(tr("Write Map success."));
    else
        emit err(tr("Write Map error."));
    // The ROM half runs after a map that was changed but did not check out, as it always has;
    // not on a chip that may still be erasing, nor on a device that is gone.
    if (map == MapHalf::EraseFailed || answers.gone()) {
        emit err(tr("The ROM is not written."));
        emit err(tr("There is an error in the flash process."));
        leave_undone(flash_state_line(run, map, RomHalf::NotStarted));
        verdict(0);
        return;
    }

    emit msg(tr("Flash rom file."));
    const RomHalf rom = flash_rom(run, run.rom_loaded);
    if (rom == RomHalf::Written) {
        emit ok(tr("Flash rom success."));
        if (map == MapHalf::Written) {
            emit ok(tr("Flash success."));
            verdict(1);
            return;
        }
    } else if (rom != RomHalf::CheckCancelled) {
        emit err(tr("Flash rom error."));
    }
    // The user stopped the check of a write that went through: no error in the process, and
    // its reason already says what the cassette holds.
    if (rom == RomHalf::CheckCancelled && map == MapHalf::Written) {
        leave_undone(QString());
        verdict(0);
        return;
    }
    emit err(tr("There is an error in the flash process."));
    leave_undone(flash_state_line(run, map, rom));
    verdict(0);
}

bool DumpThread::backup_before_flash(FlashRun &run) {
    const QString &backup_folder = inputs.backup_folder;
    const uint32_t rom_erase_end = run.rom_erase_end;
    // What the map areas hold now. Read twice, as Dump Map reads them: a garbled reply would
    // be kept as the only copy of what the erase destroys.
    const Agreement agreement =
        read_agreed(readback_buffer, readback_buffer + MAP_FILE_SIZE,
                    readback_buffer + 2 * MAP_FILE_SIZE, MAP_FILE_SIZE, [this](uint8_t *into) {
                        const uint32_t read = read_map_area(into, answers.call());
                        reset_both_chips(answers);
                        return read == MAP_FILE_SIZE;
                    });
    if (!report_read(agreement, ReadOf::MapAreasBackup))
        return false;
    const QByteArray map_areas(reinterpret_cast<const char *>(readback_buffer), int(MAP_FILE_SIZE));

    // Every chip the ROM half erases: the games on it may exist nowhere else.
    QByteArray rom(int(rom_erase_end), Qt::Uninitialized);
    auto *into = reinterpret_cast<uint8_t *>(rom.data());
    emit msg(tr("Back up the flash chips,please wait..."));
    emit progress_pass(tr("Backup"));
    emit set_progress(0, 1);
    for (uint32_t off = 0; off < rom_erase_end; off += READ_CHUNK) {
        const Agreement chunk = read_agreed(
            into + off, readback_buffer, readback_buffer + READ_CHUNK, READ_CHUNK,
            [this, off](uint8_t *to) {
                return cassette_read(ROM_BASE + off, to, READ_CHUNK, answers.call()) == READ_CHUNK;
            });
        if (!report_read(chunk, ReadOf::ChipsBackup, QString::number(off)))
            return false;
        emit set_progress(int(off + READ_CHUNK), int(rom_erase_end));
        if (cancel_requested())
            return false;
    }

    // One date and time for both files and their manifest: together they are what the
    // cassette held, and their names say what that was.
    const QString stamp = backup_timestamp();
    const QString label = run.held.label();
    QString why;
    run.map_backup_path = save_backup(backup_folder, QStringLiteral("map_") + label,
                                      QStringLiteral(".map"), map_areas, &why, stamp);
    if (run.map_backup_path.isEmpty()) {
        fail(tr("Cannot back up the map areas: %1").arg(why));
        return false;
    }
    emit msg(tr("Map areas backed up to %1").arg(run.map_backup_path));
    report_saved(run.map_backup_path, QStringLiteral("map-backup"),
                 reinterpret_cast<const uint8_t *>(map_areas.constData()), MAP_FILE_SIZE);

    // The same cassette flashed again and again would otherwise fill the folder with copies:
    // the set refers to the image already kept.
    run.rom_backup_path = find_backup(backup_folder, QStringLiteral(".sfc"), rom);
    const bool shared = !run.rom_backup_path.isEmpty();
    const QString chips =
        rom_erase_end > CHIP_SIZE ? tr("Flash chips 0 and 1 (%1 MB)") : tr("Flash chip 0 (%1 MB)");
    if (shared) {
        emit msg(tr("%1 already backed up in %2.")
                     .arg(chips.arg(megabytes(rom_erase_end)), run.rom_backup_path));
    } else {
        run.rom_backup_path = save_backup(backup_folder, QStringLiteral("rom_") + label,
                                          QStringLiteral(".sfc"), rom, &why, stamp);
        if (run.rom_backup_path.isEmpty()) {
            fail(tr("Cannot back up the flash chips: %1").arg(why));
            return false;
        }
        emit msg(tr("%1 backed up to %2.")
                     .arg(chips.arg(megabytes(rom_erase_end)), run.rom_backup_path));
    }
    report_saved(run.rom_backup_path, QStringLiteral("rom-backup"),
                 reinterpret_cast<const uint8_t *>(rom.constData()), rom_erase_end);

    BackupSet set = new_backup_set(QStringLiteral("flash"), stamp, run.held);
    set.files.push_back(backup_file(QStringLiteral("map"), run.map_backup_path, map_areas, false));
    set.files.push_back(backup_file(QStringLiteral("chips"), run.rom_backup_path, rom, shared));
    const QString manifest = save_manifest(set, &why);
    if (manifest.isEmpty()) {
        fail(tr("Cannot describe the backup set: %1").arg(why));
        return false;
    }
    run.backup_set_id = backup_set_id(backup_folder, set.manifest);
    emit msg(tr("Backup set %1 kept: Backups... in the window, or vantle-cli restore %1, puts "
                "the cassette back as it was.")
                 .arg(run.backup_set_id));
    return true;
}

DumpThread::MapHalf DumpThread::write_map(FlashRun &run) {
    if (!unlock_and_check_chips())
        return MapHalf::Untouched;

    // A Cancel during the backup's reads ends the run as cancelled, with nothing changed.
    if (!inputs.backup_folder.isEmpty() && !backup_before_flash(run))
        return cancel_flag.load() == CANCEL_REQUESTED ? MapHalf::Cancelled : MapHalf::Untouched;

    if (!cross_point_of_no_return())
        return MapHalf::Cancelled;
    leave_undone(flash_state_line(run, MapHalf::EraseFailed, RomHalf::NotStarted));
    // Said only now: after a refused file, a failed backup or a Cancel it would read as if
    // the map had been written.
    emit msg(tr("Write Map file."));
    emit msg(tr("Erase map,please wait..."));
    const uint8_t chips[] = {CHIP0_UPPER, CHIP1};
    for (uint8_t chip : chips) {
        if (flash_map_erase_begin(chip, answers.call()) == 0) {
            fail(tr("Erase map failed: the erase command did not reach the device%1.")
                     .arg(call_reason()));
            return MapHalf::EraseFailed;
        }
        if (!wait_for_erase(chip, tr("Erasing the map areas"))) {
            emit err(tr("Erase map failed."));
            return MapHalf::EraseFailed;
        }
    }
    emit ok(tr("Erase chip success."));

    reset_both_chips(answers);
    emit msg(tr("Flash map,please wait..."));
    emit progress_pass(tr("Map"));
    emit set_progress(0, 1);
    if (cassette_program_map(CHIP0_UPPER, CHIP0_UPPER, MAP_AREA_OFFSET, map_file_bytes,
                             MAP_AREA_SIZE, answers.call()) == 0) {
        fail(tr("Flash map failed: the device did not take the request%1.").arg(call_reason()));
        return MapHalf::Failed;
    }
    emit set_progress(1, 2);
    if (cassette_program_map(CHIP1, CHIP1, MAP_AREA_OFFSET, map_file_bytes + MAP_AREA_SIZE,
                             MAP_AREA_SIZE, answers.call()) == 0) {
        fail(tr("Flash map failed: the device did not take the request%1.").arg(call_reason()));
        return MapHalf::Failed;
    }
    emit set_progress(2, 2);

    reset_both_chips(answers);
    emit msg(tr("Flash finished."));
    emit msg(tr("Check map,please wait..."));
    emit set_progress(1, 2);
    const uint32_t read_back = read_map_area(readback_buffer, answers.call());
    reset_both_chips(answers);
    // A map that could not be read back proves nothing, whatever the buffer still holds.
    if (read_back != MAP_FILE_SIZE) {
        fail(tr("Check map failed: the device did not answer%1.").arg(call_reason()));
        return MapHalf::Unchecked;
    }
    const uint32_t differs = first_difference(readback_buffer, map_file_bytes, MAP_FILE_SIZE);
    if (differs < MAP_FILE_SIZE)
        fail(tr("Check error in the map area of chip %1 at offset %2: wrote %3, read %4.")
                 .arg(differs < MAP_AREA_SIZE ? 0 : 1)
                 .arg(differs % MAP_AREA_SIZE)
                 .arg(hex_byte(map_file_bytes[differs]), hex_byte(readback_buffer[differs])));
    emit set_progress(2, 2);
    if (differs == MAP_FILE_SIZE) {
        emit ok(tr("Check map success."));
        return MapHalf::Written;
    }
    emit msg(tr("Check finished."));
    return MapHalf::Failed;
}

DumpThread::RomHalf DumpThread::flash_rom(FlashRun &run, uint32_t loaded) {
    const MapHalf map_half = run.map_half;
    std::memset(transfer_buffer + loaded, ERASED, ROM_MAX - loaded);
    uint32_t length = ROM_MAX;
    // Trailing blank blocks need no programming: the erase leaves them as the file has them.
    // Blank means every byte 0xFF, compared byte for byte: a block of 0x00, or one whose
    // checksum merely matches, would read back unlike the file.
    for (uint32_t block = ROM_MAX / BLANK_BLOCK - 1; block >= 1; --block) {
        if (!all_erased(transfer_buffer + block * BLANK_BLOCK, BLANK_BLOCK))
            break;
        length -= BLANK_BLOCK;
    }
    // Chip 1 is left alone only when the file holds nothing for it (the length can reach past
    // it only when the file does). A file that reaches into it with blank blocks still needs it
    // erased, or it would keep the previous image there.
    const uint32_t erased_end = loaded > CHIP_SIZE ? 2 * CHIP_SIZE : CHIP_SIZE;

    if (!unlock_and_check_chips())
        return RomHalf::NotStarted;

    leave_undone(flash_state_line(run, map_half, RomHalf::EraseFailed));
    emit msg(tr("Erase chip,please wait..."));
    const uint8_t chips[] = {CHIP0, CHIP1};
    for (uint8_t chip : chips) {
        if (chip == CHIP1 && erased_end <= CHIP_SIZE)
            break;
        // A command that never arrived erased nothing: waiting on it would only end in a
        // verify that blames the chip.
        if (flash_chip_erase_begin(chip, answers.call()) == 0) {
            fail(tr("Erase chip failed: the erase command for chip %1 did not reach the "
                    "device%2.")
                     .arg(chip == CHIP0 ? 0 : 1)
                     .arg(call_reason()));
            return RomHalf::EraseFailed;
        }
        if (!wait_for_erase(chip, chip == CHIP0 ? tr("Erasing flash chip 0")
                                                : tr("Erasing flash chip 1"))) {
            emit err(tr("Erase chip failed."));
            return RomHalf::EraseFailed;
        }
    }
    emit ok(tr("Erase chip success."));
    leave_undone(flash_state_line(run, map_half, RomHalf::ProgramFailed));

    reset_both_chips(answers);
    emit msg(tr("Flash rom,please wait..."));
    emit progress_pass(tr("Write"));
    emit set_progress(0, 1);
    for (uint32_t off = 0; off < length; off += PROGRAM_BLOCK) {
        const uint32_t n = std::min(PROGRAM_BLOCK, length - off);
        const uint8_t chip = off < CHIP_SIZE ? CHIP0 : CHIP1;
        const uint8_t bank = uint8_t((ROM_BASE + off) >> 16);
        if (cassette_program(chip, bank, 0, transfer_buffer + off, n, answers.call()) == 0) {
            fail(tr("Flash rom failed at %1: the device did not take the request%2.")
                     .arg(off)
                     .arg(call_reason()));
            if (answers.gone())
                fail(not_answering());
            return RomHalf::ProgramFailed;
        }
        run.programmed_to = off + n;
        leave_undone(flash_state_line(run, map_half, RomHalf::ProgramFailed));
        emit set_progress(int(off + n), int(length));
    }

    reset_both_chips(answers);
    emit msg(tr("Flash finished."));
    emit msg(tr("Check flash,please wait..."));
    emit progress_pass(tr("Check"));
    emit set_progress(0, 1);
    // Everything is written: stopping the check now loses nothing but the check itself.
    reopen_cancel();
    leave_undone(flash_state_line(run, map_half, RomHalf::CheckCancelled));
    bool all_equal = true;
    // Every byte erased is checked: the programmed image, then the blank tail the erase alone
    // was to leave as 0xFF, where a chip that kept stale bits would otherwise pass.
    for (uint32_t off = 0; off < erased_end; off += PROGRAM_BLOCK) {
        const uint32_t n = std::min(PROGRAM_BLOCK, erased_end - off);
        // A block that did not arrive is not compared: the buffer would still hold the block
        // before it, and two blank blocks look alike. A device that stopped answering will
        // not answer for the next block either.
        if (cassette_read(ROM_BASE + off, readback_buffer, n, answers.call()) != n) {
            fail(tr("Check flash failed at %1: the device did not answer%2.")
                     .arg(off)
                     .arg(call_reason()));
            if (answers.gone())
                fail(not_answering());
            return RomHalf::CheckFailed;
        }
        // Past the programmed length the erase alone wrote: 0xFF, as the buffer holds there.
        const uint32_t differs = first_difference(readback_buffer, transfer_buffer + off, n);
        if (differs < n) {
            const uint32_t address = ROM_BASE + off + differs;
            fail(tr("Check error at %1 (chip %2): wrote %3, read %4.")
                     .arg(hex_address(address))
                     .arg(off + differs < CHIP_SIZE ? 0 : 1)
                     .arg(hex_byte(transfer_buffer[off + differs]),
                          hex_byte(readback_buffer[differs])));
            all_equal = false;
        }
        emit set_progress(int(off + n), int(erased_end));
        if (off + n < erased_end && cancel_flag.load() == CANCEL_REQUESTED) {
            fail(tr("The cassette holds the new image; the check was stopped."));
            return RomHalf::CheckCancelled;
        }
    }
    if (all_equal) {
        emit ok(tr("Check flash success."));
        return RomHalf::Written;
    }
    emit msg(tr("Check finished."));
    return RomHalf::CheckFailed;
}
