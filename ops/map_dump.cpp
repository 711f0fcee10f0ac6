// Saving the two hidden map areas into one 512-byte map file, the file Flash writes back.
#include "link/cassette_layout.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/system_error.h"
#include "ops/agreed_read.h"
#include "ops/buffers.h"
#include "ops/dump_thread.h"
#include "ops/host_path.h"

void DumpThread::dump_map() {
    // The path is the user's text: shown as typed, never read as markup.
    const QString &map_file_name = inputs.map_file_name;
    const QString shown_path = map_file_name;
    emit msg(tr("Dump map to: ") + shown_path);
    if (!unlock_and_check_chips() || cancel_requested()) {
        verdict(0);
        return;
    }

    // Read twice, a third time when the two differ: Flash writes the file back as the
    // cassette's own, so a garbled reply must not end up in it.
    // Whether the chips took the resets after the last read: a device gone then leaves them
    // in map-read mode, and the run is no success, whatever it saved.
    bool left_map_mode = true;
    QString reset_why;
    const Agreement agreement =
        read_agreed(readback_buffer, readback_buffer + MAP_FILE_SIZE,
                    readback_buffer + 2 * MAP_FILE_SIZE, MAP_FILE_SIZE, [&](uint8_t *into) {
                        const uint32_t received = read_map_area(into, answers.call());
                        // Both chips leave map-read mode whatever the read gave.
                        left_map_mode = flash_reset(CHIP0, answers.call()) != 0 &&
                                        flash_reset(CHIP1, answers.call()) != 0;
                        if (!left_map_mode)
                            reset_why = call_reason();
                        // A map file with older buffer bytes in it would be written back as
                        // if it were the cassette's own.
                        return received == MAP_FILE_SIZE;
                    });
    if (!report_read(agreement, ReadOf::MapAreas)) {
        verdict(0);
        return;
    }
    // The chips are out of map-read mode: the last point to stop without leaving a file.
    if (cancel_requested()) {
        verdict(0);
        return;
    }

    const QByteArray path = host_path(map_file_name);
    clear_system_error();
    // Where a save that failed after the old file was gone kept the new one.
    std::string kept_at;
    if (write_host_file(path.constData(), readback_buffer, MAP_FILE_SIZE, &kept_at,
                        [this] { return cancel_asked(); }) != MAP_FILE_SIZE) {
        const int why = last_system_error();
        fail(tr("Cannot write file %1%2.").arg(shown_path, reason(why)));
        const QString kept = kept_copy_line(kept_at);
        if (!kept.isEmpty())
            emit err(kept);
        verdict(0);
        return;
    }
    emit msg(tr("Save file to:") + shown_path);
    report_saved(map_file_name, QStringLiteral("map"), readback_buffer, MAP_FILE_SIZE);
    if (!left_map_mode) {
        fail(tr("The device did not answer the resets after the map areas were read%1. The map "
                "file %2 is whole: both reads agreed.")
                 .arg(reset_why, shown_path));
        verdict(0);
        return;
    }
    verdict(1);
}
