// The operating system's view of drives, as the device scan needs it: which drive letters
// exist, whether each is removable, and the directory its files live in. One .cpp per
// platform fills it; the build picks the one for the target.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Fixed stands for every drive that is not removable: fixed, network, optical, RAM disk, unknown.
enum class DriveKind { Removable, Fixed };

struct Drive {
    char letter; // 'A'..'Z'
    DriveKind kind;
    // Directory holding the drive's files: a mount point on Linux, "X:\" on Windows.
    std::string root;
};

// The drives that exist now, in letter order.
std::vector<Drive> drive_table();

// Replaces the system's table: the given directories become removable drives D, E, ...
// in the order given (at most 23). An empty list gives the system's table back.
void set_drive_override(const std::vector<std::string> &roots);

// Joins a drive root and a file name the way the platform spells paths.
std::string join_path(const std::string &root, const char *file_name);

} // namespace platform
