/*
 * The lock is an open file handle: the file sits in the temporary folder, is named after the
 * drive's volume serial, and is opened so that a second writer is refused while the handle lives.
 * take() and in_use() both go through take_lock(); the first stores the handle until release(),
 * the second closes it at once. A sharing violation means another holder, and any other failure
 * means that no lock file could be made.
 */
#include "link/device_lock.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include <mutex>
#include <string>

namespace {

std::mutex attempts;

// Named after the volume's serial number, in the user's temporary folder.
std::wstring lock_path(const std::string &root) {
    // With -1 as the source length the count includes the terminating NUL, so an empty root gives
    // 1 and 0 is left for a failed conversion.
    const int length = MultiByteToWideChar(CP_UTF8, 0, root.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide_root(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, root.c_str(), -1, &wide_root[0], length);
    DWORD serial = 0;
    if (!GetVolumeInformationW(wide_root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr,
                               0))
        return std::wstring();
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    // A result above MAX_PATH is the size that would have been needed, and the folder was not
    // filled in.
    if (n == 0 || n > MAX_PATH)
        return std::wstring();
    wchar_t name[40];
    swprintf(name, 40, L"vantle-device-%08lx.lock", static_cast<unsigned long>(serial));
    return std::wstring(folder) + name;
}

// The holder writes its id just after it took the lock: a moment's wait covers that.
long read_holder(const std::wstring &path) {
    for (int tries = 0; tries < 20; ++tries) {
        // Sharing for writing is required here: the holder's handle has write access, and without
        // it this open would fail.
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 0;
        char text[32] = {};
        DWORD got = 0;
        ReadFile(file, text, sizeof text - 1, &got, nullptr);
        CloseHandle(file);
        const long pid = std::strtol(text, nullptr, 10);
        if (pid > 0)
            return pid;
        Sleep(1);
    }
    return 0;
}

// Others may read the holder's process id, never open it for writing: that open is the lock.
HANDLE take_lock(const std::string &root, bool *busy, long *holder) {
    *busy = false;
    *holder = 0;
    const std::wstring path = lock_path(root);
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *busy = GetLastError() == ERROR_SHARING_VIOLATION;
        // The error code is read before this, since read_holder() makes system calls that can
        // overwrite it.
        if (*busy)
            *holder = read_holder(path);
    }
    return file;
}

} // namespace

DeviceLock::~DeviceLock() {
    release();
}

bool DeviceLock::take(const std::string &root) {
    // An earlier handle on the same drive would make the open below fail against this very object.
    release();
    const std::lock_guard<std::mutex> hold(attempts);
    bool busy = false;
    const HANDLE file = take_lock(root, &busy, &holder_);
    unavailable_ = file == INVALID_HANDLE_VALUE && !busy;
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    // Emptying the file drops an earlier holder's id; a reader that comes before the new one is
    // written gets 0 and tries again.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    WriteFile(file, pid.data(), DWORD(pid.size()), &written, nullptr);
    FlushFileBuffers(file);
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

void DeviceLock::release() {
    if (handle_ == -1)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool DeviceLock::in_use(const std::string &root, long *holder) {
    const std::lock_guard<std::mutex> hold(attempts);
    bool busy = false;
    long who = 0;
    const HANDLE file = take_lock(root, &busy, &who);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (holder)
        *holder = who;
    return busy;
}
