// Windows has the drive letters itself: every letter GetLogicalDrives reports, typed by
// GetDriveTypeW on its root. Only DRIVE_REMOVABLE counts as removable; fixed, network,
// optical, RAM disks and drives of unknown type are all "not removable" to the scan.
#include "platform/volumes.h"

#include "platform/volumes_common.h"

#include <windows.h>

namespace {

// An empty card-reader slot or a drive pulled out mid-run must fail the call that looks at
// it, not raise a "no disk" or "cannot open" box at every scan, and before the first one.
// Set as the program starts: this file is in every program that scans.
const bool quiet_errors = [] {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return true;
}();

} // namespace

namespace platform {

std::vector<Drive> drive_table() {
    const std::vector<std::string> chosen = drive_override();
    if (!chosen.empty())
        return removable_drives_from_d(chosen);
    std::vector<Drive> drives;
    const DWORD present = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(present & (DWORD(1) << i)))
            continue;
        const char letter = char('A' + i);
        // "X:" alone would name the current directory of that drive, not its root.
        const std::string root{letter, ':', '\\'};
        const wchar_t wide_root[] = {wchar_t(letter), L':', L'\\', L'\0'};
        const DriveKind kind =
            GetDriveTypeW(wide_root) == DRIVE_REMOVABLE ? DriveKind::Removable : DriveKind::Fixed;
        drives.push_back({letter, kind, root});
    }
    return drives;
}

std::string join_path(const std::string &root, const char *file_name) {
    // Windows takes either separator; a root that already ends in one ("F:\") gets no second.
    if (!root.empty() && (root.back() == '\\' || root.back() == '/'))
        return root + file_name;
    return root + "\\" + file_name;
}

} // namespace platform
