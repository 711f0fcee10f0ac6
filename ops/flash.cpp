// Writing a ROM image and a map file into the cassette, each half checked by reading it back.
// Both files are read and judged before the first erase, and what the map areas held is kept
// in a backup: a refused file never costs the cassette anything.
#include "insight/copier_header.h"
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/transport.h"
#include "ops/agreed_read.h"
#include "ops/backup.h"
#include "ops/buffers.h"
#include "ops/dump_thread.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t ROM_MAX = TRANSFER_BUFFER_SIZE;
constexpr uint32_t BLANK_BLOCK = 512 * 1024;
constexpr uint32_t PROGRAM_BLOCK = 65536; // one bank, one request
constexpr uint8_t ERASED = 0xFF;
// How often a wait says it is still alive.
constexpr uint32_t BUSY_SLICE_MS = 1000;

static_assert(PROGRAM_BLOCK <= READBACK_BUFFER_SIZE, "a verify block is read back whole");

// The map file as loaded, kept apart from transfer_buffer, which takes the ROM image.
uint8_t map_file_bytes[MAP_FILE_SIZE];

void reset_both_chips() {
    flash_reset(CHIP0);
    flash_reset(CHIP1);
}

// memcmp's sign, reduced to -1 / 0 / 1: what the map check reports.
int compare_sign(const uint8_t *read_back, const uint8_t *expected, uint32_t length) {
    const int c = std::memcmp(read_back, expected, length);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Opens a file the user chose for reading: an empty reason when it can be read, with its
// length in `size`.
QString open_input(QFile &file, qint64 *size) {
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return DumpThread::tr("it does not exist");
    if (info.isDir())
        return DumpThread::tr("it is a folder");
    if (!info.isFile())
        return DumpThread::tr("it is not a regular file");
    if (!file.open(QIODevice::ReadOnly))
        return DumpThread::tr("it cannot be read (%1)").arg(file.errorString());
    *size = file.size();
    if (*size == 0)
        return DumpThread::tr("it is empty");
    return QString();
}

// Reads exactly `length` bytes from `offset`.
QString read_input(QFile &file, qint64 offset, uint8_t *buffer, qint64 length) {
    if (!file.seek(offset) || file.read(reinterpret_cast<char *>(buffer), length) != length)
        return DumpThread::tr("it cannot be read (%1)").arg(file.errorString());
    return QString();
}

} // namespace

bool DumpThread::load_map_file() {
    const QString shown = map_file_name.toHtmlEscaped();
    QFile file(map_file_name);
    qint64 size = 0;
    QString why = open_input(file, &size);
    // Only a whole map: programming fewer bytes would leave the rest erased, and more would
    // mean the file is something else.
    if (why.isEmpty() && size != MAP_FILE_SIZE)
        why = tr("it has %1 bytes; a map file has exactly %2").arg(size).arg(MAP_FILE_SIZE);
    if (why.isEmpty())
        why = read_input(file, 0, map_file_bytes, MAP_FILE_SIZE);
    if (!why.isEmpty()) {
        emit err(tr("Load rom file error: the map file (%1) cannot be used: %2.").arg(shown, why));
        return false;
    }
    // One arg() call for all: a chained one would fill a "%2" in the file's name as well.
    emit ok(tr("Load map (%1) %2 bytes.").arg(shown, QString::number(MAP_FILE_SIZE)));
    return true;
}

uint32_t DumpThread::load_rom_file() {
    const QString shown = file_name.toHtmlEscaped();
    QFile file(file_name);
    qint64 size = 0;
    QString why = open_input(file, &size);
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
        why = read_input(file, header, transfer_buffer, image);
    if (!why.isEmpty()) {
        emit err(tr("Load rom file error: the ROM file (%1) cannot be used: %2.").arg(shown, why));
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
    FlashPoll poll = flash_poll_begin(chip);
    emit busy(what, 0);
    FlashWait result;
    while ((result = flash_poll(poll, BUSY_SLICE_MS)) == FlashWait::Busy) {
        const auto elapsed = std::chrono::steady_clock::now() - poll.started;
        emit busy(what, int(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
    }
    switch (result) {
    case FlashWait::Ready:
    case FlashWait::Busy:
        return true;
    case FlashWait::NoAnswer:
        emit err(tr("The device does not take commands (is it still connected?)."));
        break;
    case FlashWait::PollLimit:
        emit err(tr("The chip was still erasing after %1 status polls.").arg(flash_poll_limit));
        break;
    case FlashWait::TimedOut:
        emit err(tr("The chip was still erasing after %1 s, longer than any such chip "
                    "takes.")
                     .arg(flash_erase_time_limit_ms / 1000.0));
        break;
    }
    return false;
}

void DumpThread::flash_cassette() {
    // Both files first: a refusal must come before anything on the cassette has changed.
    const bool map_loaded = load_map_file();
    const uint32_t rom_loaded = load_rom_file();
    if (!map_loaded || rom_loaded == 0) {
        emit err(tr("Nothing was written; the cassette is as it was."));
        emit error(0);
        return;
    }

    emit msg(tr("Write Map file."));
    const MapHalf map = write_map();
    if (map == MapHalf::Cancelled) {
        emit error(0);
        return;
    }
    if (map == MapHalf::Written)
        emit ok(tr("Write Map success."));
    else
        emit err(tr("Write Map error."));
    // The ROM half runs after a map that was changed but did not check out, as it always has;
    // not after one that was never touched (the cassette is still whole, and stays so), nor
    // on a chip that may still be erasing.
    if (map == MapHalf::Untouched || map == MapHalf::EraseFailed) {
        emit err(map == MapHalf::Untouched
                     ? tr("The ROM is not written either; the cassette is as it was.")
                     : tr("The ROM is not written."));
        emit err(tr("There is an error in the flash process."));
        emit error(0);
        return;
    }

    emit msg(tr("Flash rom file."));
    const bool rom_written = flash_rom(rom_loaded);
    if (rom_written) {
        emit ok(tr("Flash rom success."));
        if (map == MapHalf::Written) {
            emit ok(tr("Flash success."));
            emit error(1);
            return;
        }
    } else {
        emit err(tr("Flash rom error."));
    }
    emit err(tr("There is an error in the flash process."));
    emit error(0);
}

DumpThread::MapHalf DumpThread::write_map() {
    if (!unlock_and_check_chips())
        return MapHalf::Untouched;

    // What the map areas hold now, kept before they are erased. Read twice, as Dump Map reads
    // them: a garbled reply would be kept as the only copy of what the erase destroys.
    if (!backup_folder.isEmpty()) {
        const Agreement agreement =
            read_agreed(readback_buffer, readback_buffer + MAP_FILE_SIZE,
                        readback_buffer + 2 * MAP_FILE_SIZE, MAP_FILE_SIZE, [](uint8_t *into) {
                            const uint32_t read = read_map_area(into);
                            reset_both_chips();
                            return read == MAP_FILE_SIZE;
                        });
        if (agreement == Agreement::ReadFailed) {
            emit err(tr("Cannot back up the map areas: the device did not answer."));
            return MapHalf::Untouched;
        }
        if (agreement == Agreement::NoneAgree) {
            emit err(tr("Cannot back up the map areas: three reads gave three different "
                        "answers."));
            return MapHalf::Untouched;
        }
        if (agreement == Agreement::ByThird)
            emit msg(tr("Two reads of the map areas differed; a third read settled it."));
        QString why;
        const QString path = save_backup(
            backup_folder, QStringLiteral("map"), QStringLiteral(".map"),
            QByteArray(reinterpret_cast<const char *>(readback_buffer), int(MAP_FILE_SIZE)), &why);
        if (path.isEmpty()) {
            emit err(tr("Cannot back up the map areas: %1").arg(why.toHtmlEscaped()));
            return MapHalf::Untouched;
        }
        emit msg(tr("Map areas backed up to %1").arg(path.toHtmlEscaped()));
        report_saved(path, QStringLiteral("map-backup"), readback_buffer, MAP_FILE_SIZE);
    }

    if (!cross_point_of_no_return())
        return MapHalf::Cancelled;
    emit msg(tr("Erase map,please wait..."));
    const uint8_t chips[] = {CHIP0_UPPER, CHIP1};
    for (uint8_t chip : chips) {
        flash_map_erase_begin(chip);
        if (!wait_for_erase(chip, tr("Erasing the map areas"))) {
            emit err(tr("Erase map failed."));
            return MapHalf::EraseFailed;
        }
    }
    emit ok(tr("Erase chip success."));

    reset_both_chips();
    emit msg(tr("Flash map,please wait..."));
    emit set_progress(0, 1);
    if (cassette_program_map(CHIP0_UPPER, CHIP0_UPPER, MAP_AREA_OFFSET, map_file_bytes,
                             MAP_AREA_SIZE) == 0) {
        emit err(tr("Flash map failed: the device did not take the request."));
        return MapHalf::Failed;
    }
    emit set_progress(1, 2);
    if (cassette_program_map(CHIP1, CHIP1, MAP_AREA_OFFSET, map_file_bytes + MAP_AREA_SIZE,
                             MAP_AREA_SIZE) == 0) {
        emit err(tr("Flash map failed: the device did not take the request."));
        return MapHalf::Failed;
    }
    emit set_progress(2, 2);

    reset_both_chips();
    emit msg(tr("Flash finished."));
    emit msg(tr("Check map,please wait..."));
    emit set_progress(1, 2);
    const uint32_t read_back = read_map_area(readback_buffer);
    reset_both_chips();
    // A map that could not be read back proves nothing, whatever the buffer still holds.
    if (read_back != MAP_FILE_SIZE) {
        emit err(tr("Check map failed: the device did not answer."));
        return MapHalf::Failed;
    }
    const int result = compare_sign(readback_buffer, map_file_bytes, MAP_FILE_SIZE);
    if (result != 0)
        emit err(tr("Check error: %1.").arg(result));
    emit set_progress(2, 2);
    if (result == 0) {
        emit ok(tr("Check map success."));
        return MapHalf::Written;
    }
    emit msg(tr("Check finished."));
    return MapHalf::Failed;
}

bool DumpThread::flash_rom(uint32_t loaded) {
    std::memset(transfer_buffer + loaded, ERASED, ROM_MAX - loaded);
    uint32_t length = ROM_MAX;
    // Trailing blank blocks need neither programming nor verifying: the erase leaves them as
    // the file has them. Blank means every byte 0xFF, compared byte for byte: a block of 0x00,
    // or one whose checksum merely matches, would read back unlike the file, and the verify
    // would never look at it.
    for (uint32_t block = ROM_MAX / BLANK_BLOCK - 1; block >= 1; --block) {
        const uint8_t *first = transfer_buffer + block * BLANK_BLOCK;
        if (!std::all_of(first, first + BLANK_BLOCK, [](uint8_t b) { return b == ERASED; }))
            break;
        length -= BLANK_BLOCK;
    }
    // Chip 1 is left alone only when the file holds nothing for it (the length can reach past
    // it only when the file does). A file that reaches into it with blank blocks still needs it
    // erased, or it would keep the previous image there.
    const bool erase_chip1 = loaded > CHIP_SIZE;

    if (!unlock_and_check_chips())
        return false;

    emit msg(tr("Erase chip,please wait..."));
    const uint8_t chips[] = {CHIP0, CHIP1};
    for (uint8_t chip : chips) {
        if (chip == CHIP1 && !erase_chip1)
            break;
        flash_chip_erase_begin(chip);
        if (!wait_for_erase(chip, chip == CHIP0 ? tr("Erasing flash chip 0")
                                                : tr("Erasing flash chip 1"))) {
            emit err(tr("Erase chip failed."));
            return false;
        }
    }
    emit ok(tr("Erase chip success."));

    reset_both_chips();
    emit msg(tr("Flash rom,please wait..."));
    emit set_progress(0, 1);
    for (uint32_t off = 0; off < length; off += PROGRAM_BLOCK) {
        const uint32_t n = std::min(PROGRAM_BLOCK, length - off);
        const uint8_t chip = off < CHIP_SIZE ? CHIP0 : CHIP1;
        const uint8_t bank = uint8_t((ROM_BASE + off) >> 16);
        if (cassette_program(chip, bank, 0, transfer_buffer + off, n) == 0) {
            emit err(tr("Flash rom failed at %1: the device did not take the request.").arg(off));
            return false;
        }
        emit set_progress(int(off + n), int(length));
    }

    reset_both_chips();
    emit msg(tr("Flash finished."));
    emit msg(tr("Check flash,please wait..."));
    emit set_progress(0, 1);
    bool all_equal = true;
    for (uint32_t off = 0; off < length; off += PROGRAM_BLOCK) {
        const uint32_t n = std::min(PROGRAM_BLOCK, length - off);
        // A block that did not arrive is not compared: the buffer would still hold the block
        // before it, and two blank blocks look alike. A device that stopped answering will
        // not answer for the next block either.
        if (cassette_read(ROM_BASE + off, readback_buffer, n) != n) {
            emit err(tr("Check flash failed at %1: the device did not answer.").arg(off));
            all_equal = false;
            break;
        }
        if (std::memcmp(readback_buffer, transfer_buffer + off, n) != 0) {
            emit err(tr("Check error: %1.").arg(off));
            all_equal = false;
        }
        emit set_progress(int(off + n), int(length));
    }
    if (all_equal) {
        emit ok(tr("Check flash success."));
        return true;
    }
    emit msg(tr("Check finished."));
    return false;
}
