/*
 * Turns the platform's drive list into one finding per drive, in letter order from D to Z.
 * scan_report picks the drives; look_at judges a removable one in stages: the driver file's
 * presence, its type, the shared lock, then the identity record. The first stage that settles the
 * finding ends the look, so the lock is asked for only when a regular file is there and an
 * identity is wanted.
 */
#include "link/scan_report.h"

#include "link/device_lock.h"
#include "link/drive.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

DriveFinding look_at(const std::string &root, bool read_identity, std::string &identity) {
    const std::string path = platform::join_path(root, "T-DRIVER.DMP");
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Tested before `ec`, because status() may set an error for a missing file too; the other
    // order would report an ordinary stick as Unreadable.
    if (status.type() == std::filesystem::file_type::not_found)
        return DriveFinding::NoDriverFile;
    // Only a plain file is opened: the device's file is one, and opening a FIFO would block.
    if (ec || status.type() != std::filesystem::file_type::regular)
        return DriveFinding::Unreadable;
    if (!read_identity)
        return DriveFinding::DriverFileSeen;
    // While a run holds the device, a read of ours would fall among its requests.
    DeviceLock look;
    if (!look.take_for_look(root))
        return look.unavailable() ? DriveFinding::Unreadable : DriveFinding::InUse;
    char record[IDENTITY_LENGTH + 1] = {};
    if (read_unbuffered(path.c_str(), reinterpret_cast<uint8_t *>(record), IDENTITY_LENGTH,
                        IDENTITY_OFFSET) == 0)
        return DriveFinding::Unreadable;
    // The text ends at the record's first zero byte, or after IDENTITY_LENGTH bytes when it has
    // none.
    identity.assign(record, strnlen(record, IDENTITY_LENGTH));
    return DriveFinding::Device;
}

} // namespace

std::vector<DriveReport> scan_report(const std::vector<platform::Drive> &drives,
                                     bool read_identity) {
    std::vector<DriveReport> reports;
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        for (const platform::Drive &drive : drives) {
            if (drive.letter != letter)
                continue;
            DriveReport report{letter, drive.root, DriveFinding::NotRemovable, std::string()};
            if (drive.kind == platform::DriveKind::Removable)
                report.finding = look_at(drive.root, read_identity, report.identity);
            reports.push_back(report);
            // The first drive with this letter is the one reported; a duplicate later in the list
            // is passed over.
            break;
        }
    }
    return reports;
}
