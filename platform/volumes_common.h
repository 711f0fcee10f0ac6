// What every platform's volume services share: the drive option (`--drive DIR`) and the
// letters it hands out. Used by the volumes_*.cpp files only.
#pragma once

#include "platform/volumes.h"

#include <string>
#include <vector>

namespace platform {

// Removable drives D, E, ... for `roots` in the order given; roots past Z get no letter.
std::vector<Drive> removable_drives_from_d(const std::vector<std::string> &roots);

// The directories set_drive_override gave, empty while the system's table applies.
std::vector<std::string> drive_override();

} // namespace platform
