// The link's file calls on Windows: the device read with the system cache bypassed
// (FILE_FLAG_NO_BUFFERING), the request write through to the device (FILE_FLAG_WRITE_THROUGH
// and FlushFileBuffers) into the existing CMD.CMD on the scanned volume only, and the buffered
// reads and whole-or-nothing saves of the user's files.
#include "link/file_io.h"

#include "link/drive.h"

#include <windows.h>

#include <malloc.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

// The volume the scan found the device on, by its serial number.
bool have_device_volume = false;
DWORD device_volume_serial = 0;

constexpr uint32_t WINDOW_ALIGN = 1024;
constexpr uint32_t WINDOW_SIZE = 2048;
// What we take when the volume does not say; every sector size in use divides it.
constexpr uint32_t FALLBACK_SECTOR = 4096;
// Buffers are aligned to a page: that suits every sector size up to it.
constexpr size_t BUFFER_ALIGN = 4096;

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
// Every function opens its file, does its one read or write and closes it again.
using Handle = std::unique_ptr<void, HandleCloser>;

Handle open_file(const char *path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    HANDLE h = CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// The errors that say the device's files are not there any more (unplugged, ejected, the
// letter gone), as opposed to one read that went wrong.
bool means_gone(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_MEDIA_CHANGED:
        return true;
    default:
        return false;
    }
}

// Opens a device file; a failure that means the device is gone is noted for the operations.
Handle open_device_file(const char *path, DWORD access, DWORD share, DWORD disposition,
                        DWORD flags) {
    Handle file = open_file(path, access, share, disposition, flags);
    if (!file && means_gone(GetLastError()))
        note_device_gone();
    return file;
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

// One staging area per thread, grown on demand: the worker reads thousands of replies in a
// row and should not allocate for each.
uint8_t *staging(size_t size) {
    thread_local std::unique_ptr<uint8_t, AlignedFree> buffer;
    thread_local size_t capacity = 0;
    if (size > capacity) {
        buffer.reset(static_cast<uint8_t *>(_aligned_malloc(size, BUFFER_ALIGN)));
        capacity = buffer ? size : 0;
    }
    return buffer.get();
}

// FILE_FLAG_NO_BUFFERING wants offsets, lengths and buffer addresses in whole sectors of the
// volume the file lives on.
uint32_t sector_size_of(const char *path) {
    char root[MAX_PATH];
    DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
    if (!GetVolumePathNameA(path, root, sizeof root) ||
        !GetDiskFreeSpaceA(root, &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                           &clusters))
        return FALLBACK_SECTOR;
    const bool power_of_two = bytes_per_sector && !(bytes_per_sector & (bytes_per_sector - 1));
    if (!power_of_two || bytes_per_sector > BUFFER_ALIGN)
        return FALLBACK_SECTOR;
    return bytes_per_sector;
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

// "C:\dir\name" -> "C:\dir\"; "C:name" -> "C:"; "name" -> "".
std::string folder_of(const std::string &path) {
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Creates a new, empty file beside `target` with a name nobody else uses (".NAME.XXXXXX", as
// on Linux); no handle when that fails.
Handle create_temporary(const std::string &target, std::string *name) {
    thread_local std::mt19937 random(std::random_device{}() ^ unsigned(GetCurrentProcessId()));
    const std::string folder = folder_of(target);
    // Long enough to tell what it belonged to, short enough to stay within a name's limit.
    const std::string base = target.substr(folder.size()).substr(0, 200);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'x');
        for (char &c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        *name = folder + "." + base + "." + suffix;
        Handle file = open_file(name->c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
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
bool write_temporary(const std::string &target, const uint8_t *buffer, uint32_t length,
                     std::string *temporary) {
    Handle file = create_temporary(target, temporary);
    if (!file)
        return false;
    bool saved = write_all(file.get(), buffer, length) && FlushFileBuffers(file.get());
    saved = CloseHandle(file.release()) && saved;
    if (!saved) {
        const DWORD error = GetLastError();
        DeleteFileA(temporary->c_str());
        SetLastError(error);
    }
    return saved;
}

} // namespace

uint32_t read_unbuffered(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset) {
    if (!buffer || !path)
        return 0;
    // No buffered fallback: Windows has no way to drop a cached range, and a cached read would
    // hand back the reply to an earlier request.
    Handle file = open_device_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   OPEN_EXISTING, FILE_FLAG_NO_BUFFERING);
    if (!file)
        return 0;
    const uint32_t sector = sector_size_of(path);
    const uint32_t position = offset - offset % WINDOW_ALIGN;
    const uint32_t wanted = length < WINDOW_ALIGN ? WINDOW_SIZE : length;
    // On volumes of 512- and 1024-byte sectors this is exactly the window (or the caller's
    // length) at the 1024-byte boundary; larger sectors widen it to whole sectors around it.
    const uint64_t first = position / sector * sector;
    const uint64_t end = (uint64_t(position) + wanted + sector - 1) / sector * sector;
    const uint32_t skip = static_cast<uint32_t>(position - first);
    const uint32_t span = static_cast<uint32_t>(end - first);

    if (length < WINDOW_ALIGN) {
        uint8_t *window = staging(span);
        const int64_t n = window ? read_at(file.get(), window, span, first) : -1;
        if (n < 0 && means_gone(GetLastError()))
            note_device_gone();
        const uint32_t start = skip + offset % WINDOW_ALIGN;
        // A window that ends before the asked bytes holds nothing we may hand out.
        if (n < 0 || uint64_t(n) < uint64_t(start) + length)
            return 0;
        std::memcpy(buffer, window + start, length);
        return length;
    }

    // A bulk reply goes straight into a caller's buffer that the unbuffered read takes as it is.
    const bool in_place =
        skip == 0 && span == length && reinterpret_cast<uintptr_t>(buffer) % BUFFER_ALIGN == 0;
    uint8_t *area = in_place ? buffer : staging(span);
    const int64_t n = area ? read_at(file.get(), area, span, first) : -1;
    if (n < 0 && means_gone(GetLastError()))
        note_device_gone();
    if (n <= skip)
        return 0;
    const uint32_t delivered = static_cast<uint32_t>(n) - skip;
    const uint32_t result = delivered < length ? delivered : length;
    if (!in_place)
        std::memcpy(buffer, area + skip, result);
    return result;
}

uint32_t read_host_file(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset) {
    if (!buffer || !path)
        return 0;
    Handle file = open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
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

uint32_t write_host_file(const char *path, const uint8_t *buffer, uint32_t length) {
    if (!path || !*path || (!buffer && length))
        return 0;
    const std::string target = path;
    const DWORD existing = GetFileAttributesA(path);
    const bool existed = existing != INVALID_FILE_ATTRIBUTES;
    if (existed && (existing & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    // Whole or not at all: the bytes go into a new file beside the target, flushed to the
    // disk, which then takes the target's place. A failed save leaves the old file as it was.
    std::string temporary;
    if (!write_temporary(target, buffer, length, &temporary))
        return 0;
    // ReplaceFile keeps the replaced file's attributes and access rights, as a save should.
    const bool saved = existed ? ReplaceFileA(path, temporary.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                               : MoveFileExA(temporary.c_str(), path, MOVEFILE_WRITE_THROUGH);
    if (!saved) {
        DeleteFileA(temporary.c_str());
        return 0;
    }
    return length;
}

uint32_t write_new_host_file(const NameFor &name_for, const uint8_t *buffer, uint32_t length,
                             std::string *saved_as, bool *taken) {
    if (taken)
        *taken = false;
    std::string name = name_for ? name_for(1) : std::string();
    if (name.empty() || (!buffer && length)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Written and flushed once, whatever number of names are tried after.
    std::string temporary;
    if (!write_temporary(name, buffer, length, &temporary))
        return 0;
    bool name_taken = false;
    for (int n = 1; !name.empty(); name = name_for(++n)) {
        // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is there.
        if (MoveFileExA(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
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
    DeleteFileA(temporary.c_str());
    SetLastError(error);
    return 0;
}

uint32_t write_request_file(const char *path, const uint8_t *block, uint32_t length) {
    if (!path || !block || length == 0)
        return 0;
    // Never created: a request file that is not there means no device, and creating one would
    // put requests on whatever disk now has the letter. Never followed: a reparse point is
    // opened as itself, and refused below. Opened without truncation, so that a file on
    // another volume is left as it was.
    Handle file = open_device_file(path, GENERIC_WRITE, 0, OPEN_EXISTING,
                                   FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file)
        return 0;
    DWORD serial = 0, attributes = 0;
    if (!have_device_volume || !volume_serial(file.get(), &serial, &attributes) ||
        serial != device_volume_serial ||
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        note_device_gone();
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
    if (!sent && means_gone(GetLastError()))
        note_device_gone();
    sent = CloseHandle(file.release()) && sent;
    return sent ? length : 0;
}

void remember_device_volume(const std::string &root) {
    // The root folder itself, opened as a folder: its serial is the one every file on the
    // volume reports, also for a drive option that names a folder below a volume's root.
    Handle folder =
        open_file(root.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
