/*
 * Turns a drive scan into text: the reasons no device was found, the window's status lines and the
 * device listing. Each function only reads the reports it is given, and the three small helpers
 * format letter, folder and identity alike for them all. The first report found to be a device is
 * the one in use, so the status line and the listing agree on it.
 */
#include "ops/device_report.h"
#include "ops/host_path.h"
#include "platform/host.h"

#include <QCoreApplication>

namespace {

// The texts' context in the translation catalogues.
struct DeviceReport {
    Q_DECLARE_TR_FUNCTIONS(DeviceReport)
};

QString letter_of(const DriveReport &r) {
    return QStringLiteral("%1:").arg(QLatin1Char(r.letter));
}
QString folder_of(const DriveReport &r) {
    return path_from_host(QByteArray::fromStdString(r.root));
}
QString identity_of(const DriveReport &r) {
    return device_text(r.identity);
}

} // namespace

QString device_text(const std::string &bytes) {
    QString text;
    for (const char c : bytes) {
        // Where char is signed, 0xE9 would be negative and pass the test for being below 0x20, so
        // a printable letter would be escaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
        // The backslash is escaped too, so a shown \x1B can only mean the byte 0x1B; a backslash
        // the device sent itself appears as \x5C.
        if (!control && byte != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") +
                    QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return text;
}

// The pointer leads into the caller's vector, so it holds only while that vector lives unchanged.
// An empty scan gives null.
const DriveReport *first_device(const std::vector<DriveReport> &reports) {
    for (const DriveReport &r : reports) {
        if (r.finding == DriveFinding::Device)
            return &r;
    }
    return nullptr;
}

// Writes one line per report in scan order, then the hint if none was removable. A fixed drive
// alone gives two lines, its own and the hint; a fixed drive and a stick without the file give two
// lines and no hint.
QStringList no_device_lines(const std::vector<DriveReport> &reports) {
    QStringList lines;
    bool removable = false;
    for (const DriveReport &r : reports) {
        const QString drive = QStringLiteral("%1 (%2)").arg(letter_of(r), folder_of(r));
        switch (r.finding) {
        case DriveFinding::NotRemovable:
            lines << DeviceReport::tr("%1: not a removable drive, passed over.").arg(drive);
            // Skips the assignment after the switch, so a fixed drive does not suppress the hint.
            continue;
        case DriveFinding::NoDriverFile:
            lines << DeviceReport::tr("%1: no T-DRIVER.DMP, passed over.").arg(drive);
            break;
        case DriveFinding::Unreadable:
            lines << DeviceReport::tr("%1: T-DRIVER.DMP cannot be read, passed over.").arg(drive);
            break;
        case DriveFinding::InUse:
            lines << DeviceReport::tr("%1: in use by another program, passed over.").arg(drive);
            break;
        case DriveFinding::DriverFileSeen:
        case DriveFinding::Device:
            // Plugged in between the scan and this look.
            lines << DeviceReport::tr("%1: the device appeared only now; try again.").arg(drive);
            break;
        }
        removable = true;
    }
    if (!removable) {
        // Has to come last: the drive letter text refers to drives "listed above".
        lines << no_removable_drive_hint(platform::drives_have_letters());
    }
    return lines;
}

QString no_removable_drive_hint(bool drive_letters) {
    if (drive_letters)
        return DeviceReport::tr(
            "No removable drive was found. Plug in the device: Windows gives it a drive letter "
            "(D: or later) under This PC. If no new letter appears, plug it into another USB "
            "port. If its letter is listed above as not removable, name it with --drive, for "
            "example --drive E:\\.");
    return DeviceReport::tr(
        "No removable drive is mounted. Plug in the device and mount its drive (a "
        "desktop usually does this by itself); for a device in an unusual place, "
        "name its folder with --drive DIR.");
}

QString device_status_line(const std::vector<DriveReport> &reports) {
    const DriveReport *device = first_device(reports);
    if (!device)
        return DeviceReport::tr("No device connected");
    // One arg() call fills all three places in a single pass, so a "%2" inside the identity stays
    // as it is; chained calls would replace it.
    return DeviceReport::tr("Device: %1 (%2, %3)")
        .arg(identity_of(*device), letter_of(*device), folder_of(*device));
}

QString device_busy_line(const DriveReport &drive) {
    return DeviceReport::tr("Device busy: in use by another program (%1, %2)")
        .arg(letter_of(drive), folder_of(drive));
}

QStringList device_listing(const std::vector<DriveReport> &reports) {
    QStringList lines;
    const DriveReport *device = first_device(reports);
    for (const DriveReport &r : reports) {
        const QString head = QStringLiteral("%1 %2  ").arg(letter_of(r), folder_of(r));
        switch (r.finding) {
        case DriveFinding::NotRemovable:
            // Left out of the listing, so the result is empty when every drive is of this kind.
            break;
        case DriveFinding::NoDriverFile:
            lines << head + DeviceReport::tr("T-DRIVER.DMP: no");
            break;
        case DriveFinding::Unreadable:
            lines << head + DeviceReport::tr("T-DRIVER.DMP: cannot be read");
            break;
        case DriveFinding::DriverFileSeen:
            lines << head + DeviceReport::tr("T-DRIVER.DMP: yes");
            break;
        case DriveFinding::InUse:
            lines << head + DeviceReport::tr("T-DRIVER.DMP: yes  in use by another program");
            break;
        case DriveFinding::Device:
            // Compares addresses, not contents, so two devices with equal identities are still
            // told apart. Here device cannot be null, since this report itself is a match for
            // first_device().
            lines << head +
                         DeviceReport::tr("T-DRIVER.DMP: yes  identity: %1").arg(identity_of(r)) +
                         (&r == device ? QString()
                                       : DeviceReport::tr("  (not used: %1 comes first)")
                                             .arg(letter_of(*device)));
            break;
        }
    }
    return lines;
}
