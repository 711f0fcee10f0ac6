// Bringing the cassette into a known state before every cassette operation: unlocked control
// port, both flash chips back in array-read mode.
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "ops/dump_thread.h"

namespace {
constexpr int FIRST_PAUSE_MS = 100;
constexpr int RETRY_PAUSE_MS = 300;
constexpr int ATTEMPT_LIMIT = 63;
constexpr uint8_t PORT_POWER_LOCKED = 0xFF;

QString hex_id(uint16_t id) {
    return QString::number(id, 16);
}
} // namespace

bool DumpThread::init_cassette() {
    // A device that cannot take even the opening command would otherwise only show up 19 s
    // later as a locked cassette.
    if (cassette_begin() == 0) {
        emit err(not_taking_commands());
        return false;
    }
    // Gone, or its drive turned read-only part-way: the port's answers mean nothing then, and no
    // amount of waiting helps. not_taking_commands() says which of the two it was.
    const auto stopped = [] { return device_vanished() || device_refuses_writes(); };
    // Said once per run: every reply read then has to drop the cached copy first.
    if (uncached_reads_refused())
        emit msg(tr("The drive does not support uncached reads; each reply is read after "
                    "dropping its cached copy."));

    bool unlocked = port_is_unlocked();
    if (!unlocked && stopped()) {
        emit err(not_taking_commands());
        return false;
    }
    if (!unlocked) {
        busy_wait_ms(FIRST_PAUSE_MS);
        emit set_progress(0, 1);
        unlocked = port_command(PORT_CMD_UNLOCK) == PORT_UNLOCKED;
        for (int attempt = 1; !unlocked; ++attempt) {
            if (stopped()) {
                emit err(not_taking_commands());
                return false;
            }
            // Nothing is written yet: waiting for the port may be cut short.
            if (cancel_requested())
                return false;
            busy_wait_ms(RETRY_PAUSE_MS);
            emit set_progress(attempt, ATTEMPT_LIMIT);
            if (attempt == ATTEMPT_LIMIT) {
                emit err(tr("Initial menu failed. please try agian."));
                return false;
            }
            if (last_port_byte == PORT_POWER_LOCKED) {
                emit err(tr("Power Cassette locked,please reinsert cassette or usb cable."));
                return false;
            }
            unlocked = port_command(PORT_CMD_UNLOCK) == PORT_UNLOCKED;
        }
    }

    // The ids are only shown, so a device that went away part-way would leave nothing behind
    // but ids of 0 and a success verdict. The resets around them are the requests that tell.
    if (flash_reset(CHIP0) == 0 || flash_reset(CHIP1) == 0) {
        emit err(not_taking_commands());
        return false;
    }
    flash_read_id(CHIP0);
    emit ok(tr("Flash0 id:") + hex_id(last_flash_id));
    flash_read_id(CHIP1);
    emit ok(tr("Flash1 id:") + hex_id(last_flash_id));
    if (flash_reset(CHIP0) == 0 || flash_reset(CHIP1) == 0) {
        emit err(not_taking_commands());
        return false;
    }
    // Both chips are back in read mode, so a Cancel pressed during the requests above can
    // stop the run here rather than pass unnoticed.
    if (cancel_requested())
        return false;
    emit ok(QStringLiteral("Initial menu success."));
    return true;
}
