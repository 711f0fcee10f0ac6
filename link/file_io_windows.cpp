// The link's file calls on Windows: the device read with the system cache bypassed
// (FILE_FLAG_NO_BUFFERING), the request write through to the device (FILE_FLAG_WRITE_THROUGH
// and FlushFileBuffers) into the existing CMD.CMD on the scanned volume only, and the buffered
// reads and whole-or-nothing saves of the user's files.
//
// Paths arrive as UTF-8 and reach the system as UTF-16 through the W calls only: the ANSI
// calls would turn a name the code page cannot spell into '?' or, through best-fit mapping,
// into the name of another file. Paths past MAX_PATH go through as "\\?\" paths.
#include "link/file_io_windows.h"
#include "link/file_io.h"

#include "link/drive.h"

#include <windows.h>

#include <malloc.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef ERROR_NO_SUCH_DEVICE
#define ERROR_NO_SUCH_DEVICE 433L
#endif

namespace {

// The volume the scan found the device on, by its serial number.
bool have_device_volume = false;
DWORD device_volume_serial = 0;

// What we take when the volume does not say; every sector size in use divides it.
constexpr uint32_t FALLBACK_SECTOR = 4096;
// Buffers are aligned to a page: that suits every sector size up to it.
constexpr size_t BUFFER_ALIGN = 4096;
// A virus scanner or an indexer holds a file it has just seen for a moment; a request or
// reply that meets one waits this long for it before it fails.
constexpr auto SHARING_PATIENCE = std::chrono::milliseconds(2000);
constexpr auto SHARING_PAUSE = std::chrono::milliseconds(20);

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
// Every function opens its file, does its one read or write and closes it again.
using Handle = std::unique_ptr<void, HandleCloser>;

// UTF-8 to UTF-16; false for bytes that are not UTF-8, which name no file.
bool widen(const char *utf8, std::wstring *wide) {
    wide->clear();
    if (!*utf8)
        return true;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (n <= 0)
        return false;
    wide->resize(size_t(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &(*wide)[0], n);
    wide->resize(size_t(n - 1));
    return true;
}

std::string narrow(const std::wstring &wide) {
    if (wide.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &utf8[0], n, nullptr,
                            nullptr);
    return utf8;
}

bool has_long_prefix(const std::wstring &path) {
    return path.compare(0, 4, L"\\\\?\\") == 0;
}

// A path the W calls take whatever its length: past MAX_PATH (less room for a file name in
// a folder, which CreateDirectory wants) it becomes absolute, with "\\?\" before it, which
// turns off the length limit and every rewriting of the path, so it must be whole already.
std::wstring system_path(const std::wstring &path) {
    if (path.size() < MAX_PATH - 12 || has_long_prefix(path))
        return path;
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
    if (got == 0 || got >= n)
        return path;
    full.resize(got);
    if (full.compare(0, 2, L"\\\\") == 0) // \\server\share\... -> \\?\UNC\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The path of a caller, ready for the W calls; false (and ERROR_INVALID_NAME) when there is
// none or it is not UTF-8.
bool to_system_path(const char *utf8, std::wstring *path) {
    if (!utf8 || !*utf8 || !widen(utf8, path)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    *path = system_path(*path);
    return true;
}

Handle open_file(const std::wstring &path, DWORD access, DWORD share, DWORD disposition,
                 DWORD flags) {
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

bool exists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The errors that say the device's files are not there any more (unplugged, ejected, the
// letter gone, a card reader's slot emptied), as opposed to one read that went wrong.
bool means_gone(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_NO_SUCH_DEVICE:
    case ERROR_FILE_INVALID:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_MEDIA_CHANGED:
        return true;
    default:
        return false;
    }
}

// Why a device file call failed with `error`: gone when the error says so.
LinkStatus failure(DWORD error) {
    return link_failure(int(error), means_gone(error));
}

bool means_held(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Opens a device file, waiting out another program that holds it for a moment. Its failure is
// left to the caller to note (GetLastError() says why).
Handle open_device_file(const std::wstring &path, DWORD access, DWORD flags) {
    const auto give_up = std::chrono::steady_clock::now() + SHARING_PATIENCE;
    for (;;) {
        Handle file =
            open_file(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, flags);
        if (file)
            return file;
        const DWORD error = GetLastError();
        if (means_held(error) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(SHARING_PAUSE);
            continue;
        }
        SetLastError(error);
        return file;
    }
}

// The volume serial number a handle's file lives on, as the file system reports it.
bool volume_serial(HANDLE file, DWORD *serial, DWORD *attributes) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    *serial = info.dwVolumeSerialNumber;
    *attributes = info.dwFileAttributes;
    return true;
}

struct AlignedFree {
    void operator()(uint8_t *p) const { _aligned_free(p); }
};

// An aligned staging area owned by the read that needs it, null when there is no memory. Not
// kept per thread: a thread_local with a destructor made libstdc++'s per-thread clean-up hang
// the process's exit under Wine, and an allocation beside a device round trip costs nothing.
using AlignedArea = std::unique_ptr<uint8_t, AlignedFree>;

AlignedArea staging(size_t size) {
    return AlignedArea(static_cast<uint8_t *>(_aligned_malloc(size, BUFFER_ALIGN)));
}

// FILE_FLAG_NO_BUFFERING wants offsets, lengths and buffer addresses in whole sectors of the
// volume the file lives on.
uint32_t look_up_sector_size(const std::wstring &path) {
    wchar_t root[MAX_PATH + 1];
    DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) ||
        !GetDiskFreeSpaceW(root, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                           &clusters))
        return FALLBACK_SECTOR;
    const bool power_of_two = bytes_per_sector && !(bytes_per_sector & (bytes_per_sector - 1));
    if (!power_of_two || bytes_per_sector > BUFFER_ALIGN)
        return FALLBACK_SECTOR;
    return bytes_per_sector;
}

// "C:\dir\name" -> "C:\dir\"; "C:name" -> "C:"; "name" -> "".
std::wstring folder_of(const std::wstring &path) {
    const size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// The sector size of the volume this thread last read from, by its serial number: looked up
// once per drive and thread, not for each of a run's thousands of replies, and kept by no
// other thread, so that a look at the drives beside a run writes nothing the run reads.
uint32_t sector_size_of(HANDLE file, const std::wstring &path) {
    thread_local DWORD known_serial = 0;
    thread_local uint32_t known_size = 0;
    DWORD serial = 0, attributes = 0;
    const bool have_serial = volume_serial(file, &serial, &attributes);
    if (have_serial && known_size != 0 && serial == known_serial)
        return known_size;
    const uint32_t size = look_up_sector_size(path);
    if (have_serial) {
        known_serial = serial;
        known_size = size;
    }
    return size;
}

// One positioned ReadFile. The bytes it delivered, -1 when it failed; the end of the file is a
// read of 0 bytes, not a failure.
int64_t read_at(HANDLE file, uint8_t *buffer, uint32_t length, uint64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, buffer, length, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

// A name beside `target` that nothing has yet: ".NAME.XXXXXX" plus `ending`, as on Linux.
std::wstring hidden_name_beside(const std::wstring &target, const wchar_t *ending) {
    thread_local std::mt19937 random(std::random_device{}() ^ unsigned(GetCurrentProcessId()));
    const std::wstring folder = folder_of(target);
    // Long enough to tell what it belonged to, short enough to stay within a name's limit
    // (255 UTF-16 units), and never cut between the two halves of a surrogate pair.
    std::wstring base = target.substr(folder.size());
    if (base.size() > 200)
        base.resize(IS_HIGH_SURROGATE(base[199]) ? 199 : 200);
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring suffix(6, L'x');
    for (wchar_t &c : suffix)
        c = letters[random() % (sizeof letters / sizeof *letters - 1)];
    return folder + L"." + base + L"." + suffix + ending;
}

// Creates a new, empty file beside `target` with a name nobody else uses; no handle when
// that fails.
Handle create_temporary(const std::wstring &target, std::wstring *name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = hidden_name_beside(target, L"");
        Handle file = open_file(*name, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return Handle();
}

bool write_all(HANDLE file, const uint8_t *data, uint32_t length) {
    uint32_t total = 0;
    while (total < length) {
        DWORD written = 0;
        if (!WriteFile(file, data + total, length - total, &written, nullptr) || written == 0)
            return false;
        total += written;
    }
    return true;
}

// The bytes of a save, flushed to the disk in a new file beside `target` that is named in
// `temporary`; on failure no such file is left.
bool write_temporary(const std::wstring &target, const uint8_t *buffer, uint32_t length,
                     std::wstring *temporary) {
    Handle file = create_temporary(target, temporary);
    if (!file)
        return false;
    bool saved = write_all(file.get(), buffer, length) && FlushFileBuffers(file.get());
    saved = CloseHandle(file.release()) && saved;
    if (!saved) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary->c_str());
        SetLastError(error);
    }
    return saved;
}

DWORD system_replace_step(const wchar_t *replaced, const wchar_t *replacement,
                          const wchar_t *backup) {
    return ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
}

ReplaceStep replace_step = system_replace_step;

// Puts the flushed `temporary` in the place of the existing `target`. ReplaceFile keeps the
// replaced file's attributes and access rights, as a save should; the old file goes to a
// hidden name first, so that whatever step fails, both copies are known. When ReplaceFile
// fails, a plain move over the target is tried; the temporary file is deleted only while the
// target still holds its old bytes, and otherwise kept, with its name noted for the log.
bool replace_existing(const std::wstring &target, const std::wstring &temporary,
                      std::string *kept_at) {
    std::wstring old = hidden_name_beside(target, L".old");
    for (int attempt = 0; attempt < 100 && exists(old); ++attempt)
        old = hidden_name_beside(target, L".old");
    const DWORD replace_error = replace_step(target.c_str(), temporary.c_str(), old.c_str());
    if (replace_error == ERROR_SUCCESS) {
        DeleteFileW(old.c_str());
        return true;
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(old.c_str());
        return true;
    }
    const DWORD move_error = GetLastError();
    if (!exists(target)) {
        // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 (or _MOVE_REPLACEMENT): the old file went aside
        // and the new one could not follow. The old one goes back where it was, if it can.
        MoveFileExW(old.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (exists(target) && !exists(old)) {
        DeleteFileW(temporary.c_str());
    } else if (exists(temporary) && kept_at) {
        *kept_at = narrow(temporary);
    }
    SetLastError(replace_error == ERROR_UNABLE_TO_REMOVE_REPLACED ? move_error : replace_error);
    return false;
}

} // namespace

void set_replace_step(ReplaceStep step) {
    replace_step = step ? step : system_replace_step;
}

std::wstring windows_path(const char *utf8) {
    std::wstring path;
    return to_system_path(utf8, &path) ? path : std::wstring();
}

uint32_t read_unbuffered(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset,
                         LinkStatus *status) {
    give_status(status, LinkStatus());
    std::wstring name;
    if (!buffer || !to_system_path(path, &name)) {
        give_status(status, failure(buffer ? GetLastError() : DWORD(ERROR_INVALID_PARAMETER)));
        return 0;
    }
    // No buffered fallback: Windows has no way to drop a cached range, and a cached read would
    // hand back the reply to an earlier request.
    Handle file = open_device_file(name, GENERIC_READ, FILE_FLAG_NO_BUFFERING);
    if (!file) {
        give_status(status, failure(GetLastError()));
        return 0;
    }
    const uint32_t sector = sector_size_of(file.get(), name);
    const UnbufferedSpan plan = unbuffered_span(offset, length, sector);
    const uint64_t first = plan.first;
    const uint32_t start = plan.start, span = plan.span;

    if (plan.window) {
        const AlignedArea area = staging(span);
        uint8_t *window = area.get();
        const int64_t n = window ? read_at(file.get(), window, span, first) : -1;
        // A window that ends before the asked bytes holds nothing we may hand out.
        if (n < 0 || uint64_t(n) < uint64_t(start) + length) {
            give_status(status, failure(n < 0 ? GetLastError() : 0));
            return 0;
        }
        std::memcpy(buffer, window + start, length);
        return length;
    }

    // A bulk reply goes straight into a caller's buffer that the unbuffered read takes as it is.
    const bool in_place =
        start == 0 && span == length && reinterpret_cast<uintptr_t>(buffer) % BUFFER_ALIGN == 0;
    const AlignedArea own = in_place ? AlignedArea() : staging(span);
    uint8_t *area = in_place ? buffer : own.get();
    const int64_t n = area ? read_at(file.get(), area, span, first) : -1;
    if (n <= start) {
        give_status(status, failure(n < 0 ? GetLastError() : 0));
        return 0;
    }
    const uint32_t delivered = static_cast<uint32_t>(n) - start;
    const uint32_t result = delivered < length ? delivered : length;
    if (!in_place)
        std::memcpy(buffer, area + start, result);
    if (result < length)
        give_status(status, failure(0));
    return result;
}

uint32_t read_host_file(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset) {
    std::wstring name;
    if (!buffer || !to_system_path(path, &name))
        return 0;
    Handle file = open_file(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL);
    if (!file)
        return 0;
    uint32_t total = 0;
    while (total < length) {
        const int64_t n =
            read_at(file.get(), buffer + total, length - total, uint64_t(offset) + total);
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        total += static_cast<uint32_t>(n);
    }
    return total;
}

uint32_t write_host_file(const char *path, const uint8_t *buffer, uint32_t length,
                         std::string *kept_at,
                         const std::function<bool()> & /*stop: every target is replaced whole*/) {
    if (kept_at)
        kept_at->clear();
    std::wstring target;
    if (!to_system_path(path, &target) || (!buffer && length))
        return 0;
    const DWORD existing = GetFileAttributesW(target.c_str());
    const bool existed = existing != INVALID_FILE_ATTRIBUTES;
    if (existed && (existing & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // Whole or not at all: the bytes go into a new file beside the target, flushed to the
    // disk, which then takes the target's place. A failed save leaves the old file as it was.
    std::wstring temporary;
    if (!write_temporary(target, buffer, length, &temporary))
        return 0;
    if (existed)
        return replace_existing(target, temporary, kept_at) ? length : 0;
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return length;
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return 0;
}

uint32_t write_new_host_file(const NameFor &name_for, const uint8_t *buffer, uint32_t length,
                             std::string *saved_as, bool *taken) {
    if (taken)
        *taken = false;
    std::string name = name_for ? name_for(1) : std::string();
    std::wstring target;
    if (name.empty() || (!buffer && length) || !to_system_path(name.c_str(), &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Written and flushed once, whatever number of names are tried after.
    std::wstring temporary;
    if (!write_temporary(target, buffer, length, &temporary))
        return 0;
    bool name_taken = false;
    for (int n = 1; !name.empty(); name = name_for(++n)) {
        if (!to_system_path(name.c_str(), &target))
            break;
        // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is there.
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            if (saved_as)
                *saved_as = name;
            return length;
        }
        const DWORD error = GetLastError();
        name_taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if (!name_taken)
            break;
    }
    const DWORD error = name_taken ? DWORD(ERROR_FILE_EXISTS) : GetLastError();
    if (taken)
        *taken = name_taken;
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return 0;
}

uint32_t write_request_file(const char *path, const uint8_t *block, uint32_t length,
                            LinkStatus *status) {
    give_status(status, LinkStatus());
    std::wstring name;
    if (!block || length == 0 || !to_system_path(path, &name)) {
        give_status(status,
                    failure(block && length ? GetLastError() : DWORD(ERROR_INVALID_PARAMETER)));
        return 0;
    }
    // Never created: a request file that is not there means no device, and creating one would
    // put requests on whatever disk now has the letter. Never followed: a reparse point is
    // opened as itself, and refused below. Opened without truncation, so that a file on
    // another volume is left as it was. Shared for reading and writing, so that a scanner
    // that opens it too does not fail the request, mid-flash included.
    Handle file = open_device_file(name, GENERIC_WRITE,
                                   FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) {
        give_status(status, failure(GetLastError()));
        return 0;
    }
    DWORD serial = 0, attributes = 0;
    if (!have_device_volume || !volume_serial(file.get(), &serial, &attributes) ||
        serial != device_volume_serial ||
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        give_status(status, link_failure(0, true));
        return 0;
    }
    // One WriteFile: the device takes the request as it arrives, and must see all its sectors
    // in a single write, and before the reply read that follows at once.
    // An empty file is left alone: Wine, asked to set the end of an empty file at 0, "grows" it
    // by writing a byte there first, which the device would take as the start of a request.
    LARGE_INTEGER size = {};
    bool sent =
        GetFileSizeEx(file.get(), &size) && (size.QuadPart == 0 || SetEndOfFile(file.get()));
    DWORD written = 0;
    sent = sent && WriteFile(file.get(), block, length, &written, nullptr) && written == length &&
           FlushFileBuffers(file.get());
    if (!sent)
        give_status(status, failure(GetLastError()));
    sent = CloseHandle(file.release()) && sent;
    return sent ? length : 0;
}

void remember_device_volume(const std::string &root) {
    // The root folder itself, opened as a folder: its serial is the one every file on the
    // volume reports, also for a drive option that names a folder below a volume's root.
    std::wstring name;
    Handle folder;
    if (to_system_path(root.c_str(), &name))
        folder = open_file(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    DWORD attributes = 0;
    have_device_volume = folder && volume_serial(folder.get(), &device_volume_serial, &attributes);
}

void forget_device_volume() {
    have_device_volume = false;
}

// Every request checks the volume serial of the handle it writes through; there is nothing to
// hold on this side.
DeviceFolderHold::DeviceFolderHold() = default;
DeviceFolderHold::~DeviceFolderHold() = default;
