/*
 * Walks a drive table until an identity record can be read, and keeps the drive's letter, root and
 * file paths in shared globals that the accessors and the identity parsers then read. A scan has
 * to come first: until one has set the root, the paths are empty. The globals have no lock. Also
 * here are the sorting of errors into link faults and a timed wait.
 */
#include "link/drive.h"

#include "link/file_io.h"
#include "link/system_error.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

char drive_letter = 0;
char DeviceIdentity[17] = {};

namespace {

std::string drive_root;
// The device's two files in that root, formed once per scan rather than for every request.
std::string request_path, reply_path;

} // namespace

bool find_device_in(const std::vector<platform::Drive> &drives) {
    // Dropped first, so a scan that finds nothing leaves no volume remembered from an earlier one.
    forget_device_volume();
    // Looping over letters makes the order independent of the table's: with F listed before E, E
    // is still tried first.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const platform::Drive *drive = nullptr;
        for (const platform::Drive &d : drives) {
            if (d.letter == letter) {
                drive = &d;
                break;
            }
        }
        if (!drive)
            continue;
        drive_letter = letter;
        // Must precede the two device_file() calls, which build on it. These values change for
        // each listed drive, even one that is not removable, so after a failed scan they name the
        // last one visited.
        drive_root = drive->root;
        request_path = device_file("CMD.CMD");
        reply_path = device_file("T-DRIVER.DMP");
        if (drive->kind != platform::DriveKind::Removable)
            continue;
        const std::string path = platform::join_path(drive->root, "T-DRIVER.DMP");
        std::memset(DeviceIdentity, 0, sizeof DeviceIdentity);
        if (read_unbuffered(path.c_str(), reinterpret_cast<uint8_t *>(DeviceIdentity),
                            IDENTITY_LENGTH, IDENTITY_OFFSET) != 0) {
            remember_device_volume(drive->root);
            return true;
        }
    }
    return false;
}

bool find_device_again() {
    if (drive_root.empty())
        return false;
    forget_device_volume();
    // A failed read then leaves a blank identity, not the one from before the restart; the root
    // and paths stay, so the call can be repeated.
    std::memset(DeviceIdentity, 0, sizeof DeviceIdentity);
    if (read_unbuffered(reply_path.c_str(), reinterpret_cast<uint8_t *>(DeviceIdentity),
                        IDENTITY_LENGTH, IDENTITY_OFFSET) == 0)
        return false;
    // Looks the volume up afresh, since a reattached drive may have another device number.
    remember_device_volume(drive_root);
    return true;
}

bool find_device() {
    return find_device_in(platform::drive_table());
}

std::string device_place() {
    if (drive_root.empty())
        return std::string();
    return std::string(1, drive_letter) + ": (" + drive_root + ")";
}

std::string device_file(const char *file_name) {
    // Before any scan there is no drive; "" makes every open fail instead of landing in "/".
    if (drive_root.empty())
        return std::string();
    return platform::join_path(drive_root, file_name);
}

const std::string &device_drive_root() {
    return drive_root;
}

const std::string &device_request_file() {
    return request_path;
}

const std::string &device_reply_file() {
    return reply_path;
}

std::string device_identity_text() {
    return std::string(DeviceIdentity, strnlen(DeviceIdentity, 16));
}

char device_kind() {
    return DeviceIdentity[0];
}

int firmware_version() {
    // DeviceIdentity[16] is always NUL, so strtol stops inside the record.
    const long v = std::strtol(DeviceIdentity + 12, nullptr, 10);
    if (v > 99999 || v < -99999)
        return 0;
    return static_cast<int>(v);
}

// The order matters: `gone` outranks any error code, and error 0 counts as no reply only when the
// device is still there.
LinkStatus link_failure(int error, bool gone) {
    LinkStatus status;
    status.error = error;
    if (gone)
        status.fault = LinkFault::Gone;
    else if (error == 0)
        status.fault = LinkFault::NoReply;
    else if (error_refuses_writes(error))
        status.fault = LinkFault::WritesRefused;
    else if (error_is_io(error))
        status.fault = LinkFault::IoError;
    else
        status.fault = LinkFault::Failed;
    return status;
}

void busy_wait_ms(int ms) {
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    // Sleeps for the remainder until the steady clock reaches `end`; zero or negative `ms` returns
    // at once.
    for (auto now = clock::now(); now < end; now = clock::now())
        std::this_thread::sleep_for(end - now);
}
