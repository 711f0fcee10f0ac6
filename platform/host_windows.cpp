#include "platform/host.h"

namespace platform {

bool local_time(std::time_t now, std::tm *out) {
    return localtime_s(out, &now) == 0;
}

bool drives_have_letters() {
    return true;
}

bool dialogs_start_in_known_folders() {
    return true;
}

bool display_missing() {
    return false;
}

const char *usual_backup_folder_text() {
    return "%LOCALAPPDATA%\\vantle-client\\backups";
}

} // namespace platform
