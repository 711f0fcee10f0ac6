// What differs between the systems the client runs on, below everyone who asks: the local
// clock, how drives are named, where dialogs start, whether a window can be shown.
#pragma once

#include <ctime>

namespace platform {

// `now` as local time; false when the system cannot convert it.
bool local_time(std::time_t now, std::tm *out);

// Whether the system names drives by letter (C:, E:) rather than by mount point.
bool drives_have_letters();

// Whether a file dialog starts in the user's usual folders (working, program, documents)
// rather than in the working directory as given.
bool dialogs_start_in_known_folders();

// Whether a window cannot be shown because no display is named (no DISPLAY, WAYLAND_DISPLAY
// or QT_QPA_PLATFORM); never on a system that always has its desktop.
bool display_missing();

// The usual backup folder as a user would type it on this system, for --help.
const char *usual_backup_folder_text();

} // namespace platform
