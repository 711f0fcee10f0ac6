// What a look at the drives found, in words: the same in the window and on the command line.
// Every text is plain (not markup).
#pragma once

#include "link/scan_report.h"

#include <QString>
#include <QStringList>

#include <vector>

// Text the device gave (its identity), as everything shows it (the log, the window, --log,
// JSON): each byte as its Latin-1 character, but a control character (C0, DEL, C1) and the
// backslash as \xNN, so that none of the device's bytes reaches a terminal or a log as a
// control code.
QString device_text(const std::string &bytes);

// The lines that follow "No device.": why each drive was passed over, and, when no removable
// drive is there at all, where the device's drive should be.
QStringList no_device_lines(const std::vector<DriveReport> &reports);

// The last of those lines, for the system the program runs on: where a device's drive shows up
// (a drive letter on Windows, a mounted folder elsewhere) and how to name one by hand.
QString no_removable_drive_hint(bool drive_letters);

// The window's line between runs: "Device: IDENTITY (D:, FOLDER)" or "No device connected".
QString device_status_line(const std::vector<DriveReport> &reports);

// The window's line while another program holds the lock of that drive (link/device_lock.h):
// "Device busy: in use by another program (D:, FOLDER)".
QString device_busy_line(const DriveReport &drive);

// `devices`: one line per removable drive, with its folder, whether T-DRIVER.DMP is there and
// the identity. None when there is no removable drive.
QStringList device_listing(const std::vector<DriveReport> &reports);

// The drive the operations would use (the first device), or null.
const DriveReport *first_device(const std::vector<DriveReport> &reports);
