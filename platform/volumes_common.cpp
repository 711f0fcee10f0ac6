/*
 * Holds the directories that stand in for the system's drives behind one mutex, and letters any
 * list of directories as removable drives.
 */
#include "platform/volumes_common.h"

#include <mutex>

namespace platform {
namespace {

std::mutex override_mutex;
std::vector<std::string> override_roots;

} // namespace

std::vector<Drive> removable_drives_from_d(const std::vector<std::string> &roots) {
    std::vector<Drive> drives;
    char letter = 'D';
    for (const std::string &root : roots) {
        // D to Z gives 23 letters, so a 24th root ends the loop.
        if (letter > 'Z')
            break;
        drives.push_back({letter++, DriveKind::Removable, root});
    }
    return drives;
}

std::vector<std::string> drive_override() {
    std::lock_guard<std::mutex> lock(override_mutex);
    return override_roots;
}

void set_drive_override(const std::vector<std::string> &roots) {
    std::lock_guard<std::mutex> lock(override_mutex);
    override_roots = roots;
}

} // namespace platform
