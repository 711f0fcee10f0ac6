// Bringing the cassette into a known state before every cassette operation: unlocked control
// port, both flash chips back in array-read mode.
#include "firmware/firmware_data.h"
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "link/transport.h"
#include "ops/dump_thread.h"
#include "ops/host_path.h"

#include <cstring>

namespace {
constexpr int FIRST_PAUSE_MS = 100;
constexpr int RETRY_PAUSE_MS = 300;
constexpr int ATTEMPT_LIMIT = 63;
constexpr uint8_t PORT_POWER_LOCKED = 0xFF;

QString hex_id(uint16_t id) {
    return QString::number(id, 16);
}

// What the data lines read with no chip driving them, pulled low or floating high.
bool no_chip(uint16_t id) {
    return id == 0x0000 || id == 0xFFFF;
}

// A drive whose T-DRIVER.DMP never changes (a folder or a stick holding copies of the device's
// files) answers every request with the same bytes. Copied when they began with the port's '*',
// it passes the unlock; then both chips' ids are '*' twice as well: five requests to four
// places, answered with the port's own byte. The chips this client works with answer C2F3, and
// one chip of another kind still leaves the other to tell the replies apart.
bool answers_alike(uint16_t id0, uint16_t id1) {
    constexpr uint16_t ECHO = uint16_t(PORT_UNLOCKED) << 8 | PORT_UNLOCKED;
    return id0 == ECHO && id1 == ECHO;
}

// Copied at any other moment, the drive looks like a locked port, and so does a real locked
// cassette: its port answers the same byte every time. What only a copy does is answer a
// request of another kind with the same 1024-byte window; the whole window is compared, since
// byte 0 alone is the port's answer either way. The serial read is the device's own, answered
// with or without a cassette, locked or power-locked (Update sends it to the application
// firmware too). On a device its window could still equal the port's if the device had not
// taken the request yet, leaving the port's reply in place, or if its 8 bytes happened to be the
// port's byte followed by the 7 the window held after it (an unset serial of zeros beside a
// port reading 0x00, or of 0xFF beside a power-locked one). Only then does a second device read
// go out, the checksum of the boot loader's first page: a device late by one request shows the
// serial there, and a checksum equal to the serial's first two bytes as well would be a third
// coincidence. A request or reply that fails proves nothing; the unlock goes on and meets it.
bool replies_unchanged(DeviceAnswers &answers) {
    uint8_t port[SINGLE_REPLY_LENGTH], other[SINGLE_REPLY_LENGTH];
    // The port's read was the last request: its reply, read again, costs no request.
    if (read_reply(0, port, sizeof port, answers.call()) != sizeof port)
        return false;
    if (!device_read_serial(other, sizeof other, answers.call()) ||
        std::memcmp(port, other, sizeof port) != 0)
        return false;
    device_block_checksum(BOOT_LOADER_ADDRESS, answers.call());
    return answers.last().ok() &&
           read_reply(0, other, sizeof other, answers.call()) == sizeof other &&
           std::memcmp(port, other, sizeof port) == 0;
}
} // namespace

bool DumpThread::init_cassette() {
    // A device that cannot take even the opening command would otherwise only show up 19 s
    // later as a locked cassette.
    if (cassette_begin(answers.call()) == 0) {
        fail(not_answering());
        return false;
    }
    // Gone, or its drive turned read-only part-way: the port's answers mean nothing then, and no
    // amount of waiting helps. not_answering() says which of the two it was.
    const auto stopped = [this] { return answers.gone() || answers.refuses_writes(); };

    bool unlocked = port_is_unlocked(answers.call());
    // Said once per run, after the first reply: every reply read then has to drop the cached
    // copy first.
    if (answers.cached())
        emit msg(tr("The drive does not support uncached reads; each reply is read after "
                    "dropping its cached copy."));
    const auto not_the_device = [this] {
        fail(tr("%1 is not the device: its replies do not change with the requests (a copy "
                "of the device's files?).")
                 .arg(path_from_host(QByteArray(device_place().c_str()))));
        return false;
    };
    if (!unlocked && stopped()) {
        fail(not_answering());
        return false;
    }
    // Before the 19 s of tries a locked port gets, which a copy would end as a locked cassette.
    if (!unlocked && replies_unchanged(answers))
        return not_the_device();
    if (!unlocked) {
        busy_wait_ms(FIRST_PAUSE_MS);
        emit set_progress(0, 1);
        unlocked = port_command(PORT_CMD_UNLOCK, answers.call()) == PORT_UNLOCKED;
        for (int attempt = 1; !unlocked; ++attempt) {
            if (stopped()) {
                fail(not_answering());
                return false;
            }
            // Nothing is written yet: waiting for the port may be cut short.
            if (cancel_requested())
                return false;
            busy_wait_ms(RETRY_PAUSE_MS);
            emit set_progress(attempt, ATTEMPT_LIMIT);
            if (attempt == ATTEMPT_LIMIT) {
                fail(tr("Initial menu failed. please try agian."));
                return false;
            }
            if (last_port_byte == PORT_POWER_LOCKED) {
                fail(tr("Power Cassette locked,please reinsert cassette or usb cable."));
                return false;
            }
            unlocked = port_command(PORT_CMD_UNLOCK, answers.call()) == PORT_UNLOCKED;
        }
    }

    // The ids are only shown, so a device that went away part-way would leave nothing behind
    // but ids of 0 and a success verdict. The resets around them are the requests that tell.
    if (flash_reset(CHIP0, answers.call()) == 0 || flash_reset(CHIP1, answers.call()) == 0) {
        fail(not_answering());
        return false;
    }
    const uint16_t id0 = flash_read_id(CHIP0, answers.call());
    emit ok(tr("Flash0 id:") + hex_id(id0));
    const uint16_t id1 = flash_read_id(CHIP1, answers.call());
    emit ok(tr("Flash1 id:") + hex_id(id1));
    if (flash_reset(CHIP0, answers.call()) == 0 || flash_reset(CHIP1, answers.call()) == 0) {
        fail(not_answering());
        return false;
    }
    // Whatever the operation, nothing it reads or writes would be the cassette's.
    if (no_chip(id0) || no_chip(id1)) {
        const auto four = [](uint16_t id) {
            return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
        };
        fail(tr("The cassette does not answer (flash ids %1 and %2): is it inserted?")
                 .arg(four(id0), four(id1)));
        return false;
    }
    if (answers_alike(id0, id1))
        return not_the_device();
    // Both chips are back in read mode, so a Cancel pressed during the requests above can
    // stop the run here rather than pass unnoticed.
    if (cancel_requested())
        return false;
    emit ok(tr("Initial menu success."));
    return true;
}
