#include "link/device_lock.h"

#include <windows.h>

#include <sddl.h>

#include <cwchar>
#include <string>

namespace {

// Named after the volume's serial number, in the namespace every session shares, so that a
// program started by another user, or elevated, finds the same one.
std::wstring mutex_name(const std::string &root, DWORD *error) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, root.c_str(), -1, nullptr, 0);
    if (length <= 0) {
        *error = GetLastError();
        return std::wstring();
    }
    std::wstring wide_root(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, root.c_str(), -1, &wide_root[0], length);
    DWORD serial = 0;
    if (!GetVolumeInformationW(wide_root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr,
                               0)) {
        *error = GetLastError();
        return std::wstring();
    }
    wchar_t name[64];
    swprintf(name, 64, L"Global\\vantle-device-%08lx", static_cast<unsigned long>(serial));
    return name;
}

// Whoever makes the mutex first lets every user wait on it and release it (SYNCHRONIZE and
// MUTEX_MODIFY_STATE), and nothing more: by default only its maker could, and another user's
// program would find the device "in use" for as long as the first program lives.
HANDLE open_mutex(const std::wstring &name, DWORD *error) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;0x00100001;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)", SDDL_REVISION_1, &descriptor,
            nullptr)) {
        *error = GetLastError();
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const HANDLE mutex =
        CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (!mutex)
        *error = GetLastError();
    LocalFree(descriptor);
    return mutex;
}

} // namespace

DeviceLock::~DeviceLock() {
    release();
}

bool DeviceLock::take(const std::string &root) {
    return take_as(root, true);
}

bool DeviceLock::take_for_look(const std::string &root) {
    return take_as(root, false);
}

// A mutex cannot be shared: a look holds it for its one read, and a run waits that long.
bool DeviceLock::take_as(const std::string &root, bool exclusive) {
    release();
    holder_ = 0;
    error_ = 0;
    DWORD error = 0;
    const std::wstring name = mutex_name(root, &error);
    const HANDLE mutex = name.empty() ? nullptr : open_mutex(name, &error);
    if (!mutex) {
        error_ = error != 0 ? int(error) : int(ERROR_GEN_FAILURE);
        return false;
    }
    // A holder that ended without letting go leaves it abandoned, and so ours.
    const DWORD waited = WaitForSingleObject(mutex, exclusive ? DWORD(LOOK_WAIT_MS) : 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        handle_ = reinterpret_cast<intptr_t>(mutex);
        return true;
    }
    if (waited == WAIT_FAILED)
        error_ = int(GetLastError());
    CloseHandle(mutex);
    return false;
}

// On the thread that took it: a mutex belongs to one thread, and the worker takes and lets go
// of it on its own.
void DeviceLock::release() {
    if (handle_ == -1)
        return;
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    handle_ = -1;
}
