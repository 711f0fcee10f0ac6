// The preparation every map or flash write needs: writing enabled on the control port and
// both chips of the one kind we know how to program.
#include "link/drive.h"
#include "link/sequences.h"
#include "ops/dump_thread.h"

namespace {
constexpr int WRITE_ENABLE_TRIES = 3;
constexpr int WRITE_ENABLE_PAUSE_MS = 100;
} // namespace

bool DumpThread::unlock_and_check_chips() {
    emit msg(tr("Unlock write..."));
    bool enabled = false;
    for (int attempt = 0; attempt < WRITE_ENABLE_TRIES && !enabled; ++attempt) {
        if (attempt > 0)
            busy_wait_ms(WRITE_ENABLE_PAUSE_MS);
        enabled = port_write_enabled(answers.call());
    }
    // Requests that failed are no refusal to unlock, whatever the drive failed them with.
    if (!enabled && !answers.last().ok()) {
        fail(not_answering());
        return false;
    }
    if (!enabled) {
        fail(tr("Unlock write error"));
        return false;
    }
    emit ok(tr("Unlock write success"));

    emit msg(tr("Check flash id..."));
    flash_reset(CHIP0, answers.call());
    flash_reset(CHIP1, answers.call());
    // Chip 1 is not asked once chip 0 is wrong: the message names the first bad id.
    if (flash_read_id(CHIP0, answers.call()) != SUPPORTED_FLASH_ID ||
        flash_read_id(CHIP1, answers.call()) != SUPPORTED_FLASH_ID) {
        // An id of a device that stopped answering is no id: it is not an unsupported chip.
        if (!answers.last().ok()) {
            fail(not_answering());
            return false;
        }
        fail(tr("Flash id not support:") + QString::number(last_flash_id, 16));
        return false;
    }
    emit ok(tr("Flash id supported."));
    flash_reset(CHIP0, answers.call());
    flash_reset(CHIP1, answers.call());
    return true;
}
