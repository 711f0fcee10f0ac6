// Moving the cassette's save memory between the cassette and a host file, 2048 bytes per
// request. A chunk never crosses a window edge because 8192 is a multiple of 2048.
#include "insight/hashes.h"
#include "link/cassette_layout.h"
#include "link/commands.h"
#include "link/drive.h"
#include "link/system_error.h"
#include "link/transport.h"
#include "ops/agreed_read.h"
#include "ops/backup.h"
#include "ops/buffers.h"
#include "ops/dump_thread.h"
#include "ops/hex_text.h"
#include "ops/host_path.h"

#include <QDir>

#include <algorithm>

// One request carries this much of the save memory.
constexpr uint32_t SRAM_CHUNK = 2048;

static_assert(SRAM_SIZE <= READBACK_BUFFER_SIZE, "the save memory is read back whole");
static_assert(SRAM_SIZE + 2 * SRAM_CHUNK <= READBACK_BUFFER_SIZE,
              "the backup is read whole, with room for two more reads of a chunk");

namespace {

// One chunk of the save memory into `out`, read until two reads agree; `second` and `third`
// take the other reads.
Agreement read_sram_chunk(uint32_t offset, uint8_t *out, uint8_t *second, uint8_t *third,
                          DeviceAnswers &answers) {
    return read_agreed(out, second, third, SRAM_CHUNK, [offset, &answers](uint8_t *into) {
        // A chunk that did not arrive would leave old buffer bytes in the image.
        return bus_read_long(sram_address(offset), into, SRAM_CHUNK, answers.call()) == SRAM_CHUNK;
    });
}

} // namespace

// One Write SRAM run's state, from prepare_write_sram to its verdict.
struct DumpThread::SramWrite {
    uint32_t loaded = 0;
    // What the cassette held when this run looked, for the backup set's manifest.
    CassetteContents held;
};

void DumpThread::read_sram() {
    const QString &file_name = inputs.file_name;
    const QString shown = file_name;
    emit msg(tr("Dump sram to: ") + shown);
    emit set_progress(0, 1);
    // Each chunk is read twice (a third time when the two differ): a garbled reply would
    // otherwise become a save file that looks good and is wrong.
    uint8_t *const second = readback_buffer;
    uint8_t *const third = readback_buffer + SRAM_CHUNK;
    for (uint32_t offset = 0; offset < SRAM_SIZE; offset += SRAM_CHUNK) {
        const Agreement agreement =
            read_sram_chunk(offset, transfer_buffer + offset, second, third, answers);
        if (!report_read(agreement, ReadOf::SaveMemory, QString::number(offset))) {
            verdict(0);
            return;
        }
        emit set_progress(int(offset + SRAM_CHUNK), int(SRAM_SIZE));
        // Reading changes nothing, so it may stop here; no file is written then.
        if (cancel_requested()) {
            verdict(0);
            return;
        }
    }

    const uint32_t crc = insight::crc32_of(transfer_buffer, SRAM_SIZE);
    clear_system_error();
    // Where a save that failed after the old file was gone kept the new one.
    std::string kept_at;
    if (write_host_file(host_path(file_name).constData(), transfer_buffer, SRAM_SIZE, &kept_at,
                        [this] { return cancel_asked(); }) != SRAM_SIZE) {
        const int why = last_system_error();
        fail(tr("Save file error: %1%2").arg(shown, reason(why)));
        const QString kept = kept_copy_line(kept_at);
        if (!kept.isEmpty())
            emit err(kept);
        verdict(0);
        return;
    }
    emit msg(tr("Save file success.") + shown);
    emit msg(tr("File CRC: 0x") + QString::number(crc, 16));
    report_saved(file_name, QStringLiteral("save"), transfer_buffer, SRAM_SIZE);
    verdict(1);
}

void DumpThread::write_sram() {
    SramWrite write;
    if (!prepare_write_sram(write)) {
        verdict(0);
        return;
    }
    with_cassette([&] { write_sram_prepared(write); });
}

bool DumpThread::prepare_write_sram(SramWrite &write) {
    const RunInputs &in = inputs;
    const QString &file_name = in.file_name;
    uint32_t &sram_loaded = write.loaded;
    const QString shown = file_name;
    emit msg(tr("Write sram from: ") + shown);
    // Judged by what the name is before it is opened: opening a FIFO would wait for a writer
    // that never comes, out of reach of Cancel and of a signal.
    const HostFileInfo info(file_name);
    QString why;
    if (!info.exists())
        why = tr("it does not exist");
    else if (info.isDir())
        why = tr("it is a folder");
    else if (!info.isFile())
        why = tr("it is not a regular file");
    else if (info.size() == 0)
        why = tr("it is empty");
    else if (info.size() > qint64(SRAM_SIZE))
        why = tr("it has %1 bytes; a save is %2").arg(info.size()).arg(SRAM_SIZE);
    if (why.isEmpty()) {
        clear_system_error();
        sram_loaded =
            read_host_file(host_path(file_name).constData(), transfer_buffer, SRAM_SIZE, 0);
        if (sram_loaded != uint32_t(info.size()))
            why = tr("it cannot be read") + reason(last_system_error());
    }
    if (!why.isEmpty()) {
        fail(tr("Load sram file error: the save file (%1) cannot be used: %2.").arg(shown, why));
        emit err(tr("Nothing was written; the save memory is as it was."));
        return false;
    }
    emit msg(tr("Load sram %1 bytes.").arg(sram_loaded));
    if (sram_loaded < SRAM_SIZE)
        emit msg(tr("The save file is shorter than the save memory (%1 bytes): bytes %2 to %3 "
                    "keep their old contents.")
                     .arg(SRAM_SIZE)
                     .arg(sram_loaded)
                     .arg(SRAM_SIZE - 1));
    if (!in.ask_user)
        return true;
    QString question =
        in.restore_set.id.isEmpty()
            ? QString()
            : tr("Put back the backup set %1 (%2, when the cassette held %3)?\n\n")
                  .arg(in.restore_set.id, in.restore_set.when(), in.restore_set.held.held_text());
    question += tr("Write %1 (%2 bytes) into the cassette's save memory?\n\n"
                   "The saves it holds now are overwritten.")
                    .arg(QDir::toNativeSeparators(file_name))
                    .arg(sram_loaded);
    question += in.backup_folder.isEmpty() ? tr(" No backup of them is kept.")
                                           : tr(" They are backed up first, in %1.")
                                                 .arg(QDir::toNativeSeparators(in.backup_folder));
    if (in.ask_user(question))
        return true;
    decline(tr("Not written: the answer was No. Nothing was written; the save memory is as it "
               "was."));
    return false;
}

void DumpThread::write_sram_prepared(SramWrite &write) {
    const QString &backup_folder = inputs.backup_folder;
    const uint32_t loaded = write.loaded;

    // The saves about to be overwritten may exist nowhere else: they are kept first, whole,
    // and read as Read SRAM reads them, twice: a garbled reply would otherwise become the only
    // copy of what the write destroys, and look good until the day it is needed.
    QString kept_in;
    // Which cassette the saves belong to goes into the backup set, and into its names.
    if (!backup_folder.isEmpty() && !read_held(write.held)) {
        emit err(tr("Nothing was written; the save memory is as it was."));
        verdict(0);
        return;
    }
    if (!backup_folder.isEmpty()) {
        uint8_t *const second = readback_buffer + SRAM_SIZE;
        uint8_t *const third = second + SRAM_CHUNK;
        for (uint32_t offset = 0; offset < SRAM_SIZE; offset += SRAM_CHUNK) {
            const Agreement agreement =
                read_sram_chunk(offset, readback_buffer + offset, second, third, answers);
            if (!report_read(agreement, ReadOf::SaveMemoryBackup, QString::number(offset))) {
                verdict(0);
                return;
            }
            if (cancel_requested()) {
                verdict(0);
                return;
            }
        }
        const QString stamp = backup_timestamp();
        const QByteArray saves(reinterpret_cast<const char *>(readback_buffer), int(SRAM_SIZE));
        QString why;
        const QString path =
            save_backup(backup_folder, QStringLiteral("sram_") + write.held.label(),
                        QStringLiteral(".srm"), saves, &why, stamp);
        if (path.isEmpty()) {
            fail(tr("Cannot back up the save memory: %1").arg(why));
            verdict(0);
            return;
        }
        emit msg(tr("Save memory backed up to %1").arg(path));
        BackupSet set = new_backup_set(QStringLiteral("write-sram"), stamp, write.held);
        set.files.push_back(backup_file(QStringLiteral("save"), path, saves, false));
        if (save_manifest(set, &why).isEmpty()) {
            fail(tr("Cannot describe the backup set: %1").arg(why));
            verdict(0);
            return;
        }
        emit msg(tr("Backup set %1 kept: Backups... in the window, or vantle-cli restore %1, "
                    "puts the save memory back as it was.")
                     .arg(backup_set_id(backup_folder, set.manifest)));
        kept_in = path;
        report_saved(path, QStringLiteral("save-backup"), readback_buffer, SRAM_SIZE);
    }

    if (!cross_point_of_no_return()) {
        verdict(0);
        return;
    }
    // What a stop at `offset` leaves, and how to put it back.
    const auto written_up_to = [&](uint32_t offset) {
        return kept_in.isEmpty()
                   ? tr("The save memory is written up to %1 and holds its old contents after "
                        "it; write the save file again (no backup of what it held was kept).")
                         .arg(offset)
                   : tr("The save memory is written up to %1 and holds its old contents after "
                        "it; write the backup %2 to put it back.")
                         .arg(offset)
                         .arg(kept_in);
    };
    emit set_progress(0, 1);
    for (uint32_t offset = 0; offset < loaded; offset += SRAM_CHUNK) {
        // The last chunk of a file that is not a multiple of 2048 is sent short: whatever
        // the buffer holds past the file is left over from another operation, and the save
        // memory past the file keeps its own contents.
        const uint32_t length = std::min(SRAM_CHUNK, loaded - offset);
        leave_undone(written_up_to(offset));
        if (bus_write_long(sram_address(offset), transfer_buffer + offset, length,
                           answers.call()) == 0) {
            fail(tr("Write sram failed at %1: the device did not take the request%2.")
                     .arg(offset)
                     .arg(call_reason()));
            verdict(0);
            return;
        }
        emit set_progress(int(offset + SRAM_CHUNK), int(loaded));
    }

    const QString put_back = kept_in.isEmpty()
                                 ? tr("write the save file again")
                                 : tr("write the backup %1 to put it back").arg(kept_in);
    leave_undone(
        tr("The save memory may hold the new save; it could not be read back: %1.").arg(put_back));
    // The writes have no reply: only reading the range back shows that it took.
    for (uint32_t offset = 0; offset < loaded; offset += SRAM_CHUNK) {
        const uint32_t length = std::min(SRAM_CHUNK, loaded - offset);
        if (bus_read_long(sram_address(offset), readback_buffer + offset, length, answers.call()) !=
            length) {
            fail(tr("Check sram failed at %1: the device did not answer%2.")
                     .arg(offset)
                     .arg(call_reason()));
            verdict(0);
            return;
        }
    }
    const auto differs = std::mismatch(readback_buffer, readback_buffer + loaded, transfer_buffer);
    if (differs.first != readback_buffer + loaded) {
        const auto at = differs.first - readback_buffer;
        fail(tr("Check sram error: the save memory differs from the file at offset %1: wrote %2, "
                "read %3.")
                 .arg(at)
                 .arg(hex_byte(transfer_buffer[at]), hex_byte(readback_buffer[at])));
        leave_undone(tr("The save memory does not hold the save file; %1.").arg(put_back));
        verdict(0);
        return;
    }
    leave_undone(QString());
    emit msg(tr("Write sram success."));
    verdict(1);
}
