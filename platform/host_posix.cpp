#include "platform/host.h"

#include <cstdlib>

namespace platform {

namespace {

bool unset(const char *name) {
    const char *value = std::getenv(name);
    return !value || !*value;
}

} // namespace

bool local_time(std::time_t now, std::tm *out) {
    return localtime_r(&now, out) != nullptr;
}

bool drives_have_letters() {
    return false;
}

bool dialogs_start_in_known_folders() {
    return false;
}

bool display_missing() {
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
}

const char *usual_backup_folder_text() {
    return "$XDG_DATA_HOME/vantle-client/backups, ~/.local/share/vantle-client/backups unless "
           "XDG_DATA_HOME is an absolute path; with neither, flash and write-sram need "
           "--backup-dir or --no-backup";
}

} // namespace platform
