// Writing a ROM image and a map file into the cassette, each half checked by reading it back.
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/transport.h"
#include "ops/buffers.h"
#include "ops/dump_thread.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t MAP_FILE_SIZE = 2 * MAP_AREA_SIZE;
constexpr uint16_t MAP_AREA_OFFSET = 0xFF00;
constexpr uint32_t ROM_MAX = TRANSFER_BUFFER_SIZE;
constexpr uint32_t CHIP_SIZE = 2 * 1024 * 1024;
constexpr uint32_t BLANK_BLOCK = 512 * 1024;
constexpr uint32_t PROGRAM_BLOCK = 65536; // one bank, one request
constexpr uint32_t ROM_BASE = 0xC00000;
constexpr uint8_t ERASED = 0xFF;

static_assert(PROGRAM_BLOCK <= READBACK_BUFFER_SIZE, "a verify block is read back whole");

void reset_both_chips() {
    flash_reset(CHIP0);
    flash_reset(CHIP1);
}

// memcmp's sign, reduced to -1 / 0 / 1: what the map check reports.
int compare_sign(const uint8_t *read_back, const uint8_t *expected, uint32_t length) {
    const int c = std::memcmp(read_back, expected, length);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

void DumpThread::flash_cassette() {
    emit msg(tr("Write Map file."));
    const bool map_written = write_map();
    if (map_written)
        emit ok(tr("Write Map success."));
    else
        emit err(tr("Write Map error."));

    // The ROM half runs even after a failed map: the ROM is what the user came for.
    emit msg(tr("Flash rom file."));
    const bool rom_written = flash_rom();
    if (rom_written) {
        emit ok(tr("Flash rom success."));
        if (map_written) {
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

bool DumpThread::write_map() {
    const QString shown = map_file_name.toHtmlEscaped();
    const uint32_t loaded =
        read_host_file(map_file_name.toLocal8Bit().constData(), transfer_buffer, MAP_FILE_SIZE, 0);
    if (loaded == 0) {
        emit err(tr("Load rom file error"));
        return false;
    }
    // Refused before the erase: erasing first would destroy the cassette's map for a file
    // that cannot replace it, and programming the rest would send bytes the file never held.
    if (loaded < MAP_FILE_SIZE) {
        emit err(tr("Map file (%1) has only %2 bytes; a map file has %3. The map is not written.")
                     .arg(shown, QString::number(loaded), QString::number(MAP_FILE_SIZE)));
        return false;
    }
    // One arg() call for all: a chained one would fill a "%2" in the file's name as well.
    emit ok(tr("Load map (%1) %2 bytes.").arg(shown, QString::number(loaded)));

    if (!unlock_and_check_chips())
        return false;

    emit msg(tr("Erase map,please wait..."));
    if (!flash_map_erase(CHIP0_UPPER) || !flash_map_erase(CHIP1)) {
        emit err(tr("Erase map failed."));
        return false;
    }
    emit ok(tr("Erase chip success."));

    reset_both_chips();
    emit msg(tr("Flash map,please wait..."));
    emit set_progress(0, 1);
    if (cassette_program_map(CHIP0_UPPER, CHIP0_UPPER, MAP_AREA_OFFSET, transfer_buffer,
                             MAP_AREA_SIZE) == 0) {
        emit err(tr("Flash map failed: the device did not take the request."));
        return false;
    }
    emit set_progress(1, 2);
    if (cassette_program_map(CHIP1, CHIP1, MAP_AREA_OFFSET, transfer_buffer + MAP_AREA_SIZE,
                             MAP_AREA_SIZE) == 0) {
        emit err(tr("Flash map failed: the device did not take the request."));
        return false;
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
        return false;
    }
    const int result = compare_sign(readback_buffer, transfer_buffer, MAP_FILE_SIZE);
    if (result != 0)
        emit err(tr("Check error: %1.").arg(result));
    emit set_progress(2, 2);
    if (result == 0) {
        emit ok(tr("Check map success."));
        return true;
    }
    emit msg(tr("Check finished."));
    return false;
}

bool DumpThread::flash_rom() {
    const uint32_t loaded =
        read_host_file(file_name.toLocal8Bit().constData(), transfer_buffer, ROM_MAX, 0);
    if (loaded == 0) {
        emit err(tr("Load rom file error"));
        return false;
    }
    emit ok(tr("Load rom (%1) %2 bytes.").arg(file_name.toHtmlEscaped(), QString::number(loaded)));
    report_image(file_name, transfer_buffer, loaded);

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
    if (!flash_chip_erase(CHIP0) || (erase_chip1 && !flash_chip_erase(CHIP1))) {
        emit err(tr("Erase chip failed."));
        return false;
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
