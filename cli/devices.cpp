/*
 * Scans the drives once and reports the result twice, as JSON objects and as console lines.
 * first_device() picks one report and drive_object() recognises it by its address, so the reports
 * must be neither copied nor moved while device is in use. The objects are filled before the exit
 * status is decided, so a caller gets them on failure too.
 */
#include "cli/devices.h"

#include "cli/console_printer.h"
#include "link/scan_report.h"
#include "ops/device_report.h"
#include "ops/host_path.h"

#include <QJsonObject>

namespace {

// device may be null unless r.finding is Device, where its letter may be read.
QJsonObject drive_object(const DriveReport &r, const DriveReport *device) {
    QJsonObject d;
    d.insert(QStringLiteral("letter"), QString(QLatin1Char(r.letter)));
    d.insert(QStringLiteral("folder"), path_from_host(QByteArray::fromStdString(r.root)));
    d.insert(QStringLiteral("removable"), r.finding != DriveFinding::NotRemovable);
    // True for the findings in which the file was seen, even if it was unreadable or held by
    // another program; such a drive has true here and a null identity.
    d.insert(QStringLiteral("t_driver_dmp"),
             r.finding == DriveFinding::Device || r.finding == DriveFinding::Unreadable ||
                 r.finding == DriveFinding::DriverFileSeen || r.finding == DriveFinding::InUse);
    d.insert(QStringLiteral("identity"), r.finding == DriveFinding::Device
                                             ? QJsonValue(device_text(r.identity))
                                             : QJsonValue());
    QJsonValue passed_over;
    switch (r.finding) {
    case DriveFinding::NotRemovable:
        passed_over = QStringLiteral("not a removable drive");
        break;
    case DriveFinding::NoDriverFile:
        passed_over = QStringLiteral("no T-DRIVER.DMP");
        break;
    case DriveFinding::Unreadable:
        passed_over = QStringLiteral("T-DRIVER.DMP cannot be read");
        break;
    case DriveFinding::DriverFileSeen:
        passed_over = QStringLiteral("the device appeared only now");
        break;
    case DriveFinding::InUse:
        passed_over = QStringLiteral("in use by another program");
        break;
    case DriveFinding::Device:
        // With devices on E and F and E chosen, F says "E: comes first"; the chosen drive keeps a
        // null passed_over.
        if (&r != device)
            passed_over = QStringLiteral("%1: comes first").arg(QLatin1Char(device->letter));
        break;
    }
    d.insert(QStringLiteral("passed_over"), passed_over);
    d.insert(QStringLiteral("used"), &r == device);
    return d;
}

} // namespace

int list_devices(ConsolePrinter &printer, QJsonArray *drives) {
    const std::vector<DriveReport> reports = scan_report(platform::drive_table());
    const DriveReport *device = first_device(reports);
    if (drives) {
        for (const DriveReport &r : reports)
            drives->append(drive_object(r, device));
    }
    const QStringList listing = device_listing(reports);
    for (const QString &line : listing)
        printer.print_msg(line);
    if (device)
        return 0;
    for (const DriveReport &r : reports) {
        // Looked for only when no drive is the device, so a second one in use does not fail a run
        // that found a free one.
        if (r.finding == DriveFinding::InUse) {
            printer.print_err(QStringLiteral("The device is in use by another program."));
            return 1;
        }
    }
    printer.print_err(QStringLiteral("No device."));
    // The listing already says why each removable drive is not the device.
    if (listing.isEmpty()) {
        for (const QString &line : no_device_lines(reports))
            printer.print_msg(line);
    }
    return 1;
}
