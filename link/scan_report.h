// What a look at the drives found on each one: the explanation after "No device.", the
// `devices` listing and the window's device line. Unlike find_device it writes no process-wide
// state, and it reads an identity record only under the device's lock, taken shared
// (link/device_lock.h), so a look on any thread, or in any program, never falls among a run's
// requests.
#pragma once

#include "platform/volumes.h"

#include <string>
#include <vector>

enum class DriveFinding {
    Device,         // its identity record could be read
    NotRemovable,   // never looked into
    NoDriverFile,   // removable, but no T-DRIVER.DMP (an ordinary USB stick)
    Unreadable,     // T-DRIVER.DMP is there but is no file, or cannot be read
    DriverFileSeen, // T-DRIVER.DMP is there; not read (scan_report with read_identity false)
    InUse           // another run holds the device's lock (link/device_lock.h): not read
};

struct DriveReport {
    char letter;
    std::string root;
    DriveFinding finding;
    std::string identity; // Device only: the identity text
};

// The drives D..Z of `drives`, in letter order, as find_device goes through them. With
// `read_identity` false nothing is read from any drive: a T-DRIVER.DMP that exists is reported
// as DriverFileSeen.
std::vector<DriveReport> scan_report(const std::vector<platform::Drive> &drives,
                                     bool read_identity = true);
