#include "link/drive.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <thread>
#include <unistd.h>

char drive_letter = 0;
char DeviceIdentity[17] = {};

namespace {

std::string drive_root;

constexpr uint32_t WINDOW_ALIGN = 1024;
constexpr uint32_t WINDOW_SIZE = 2048;
// O_DIRECT wants the buffer, the offset and the length aligned to the logical block size.
constexpr size_t DIRECT_ALIGN = 4096;
constexpr uint32_t DIRECT_BLOCK = 512;

struct FreeDeleter {
    void operator()(uint8_t *p) const { std::free(p); }
};

// One staging area per thread, grown on demand: the worker reads thousands of replies in a
// row and should not allocate for each.
uint8_t *staging(size_t size)
{
    thread_local std::unique_ptr<uint8_t, FreeDeleter> buffer;
    thread_local size_t capacity = 0;
    if (size > capacity) {
        void *p = nullptr;
        if (posix_memalign(&p, DIRECT_ALIGN, size) != 0)
            return nullptr;
        buffer.reset(static_cast<uint8_t *>(p));
        capacity = size;
    }
    return buffer.get();
}

int open_uncached(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_DIRECT | O_CLOEXEC);
    // tmpfs and some FUSE mounts refuse O_DIRECT; they have no cache worth bypassing.
    if (fd < 0 && errno == EINVAL)
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return fd;
}

ssize_t pread_retry(int fd, uint8_t *buffer, size_t length, off_t offset)
{
    ssize_t n;
    do {
        n = ::pread(fd, buffer, length, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

bool find_device_in(const std::vector<platform::Drive> &drives)
{
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const platform::Drive *drive = nullptr;
        for (const platform::Drive &d : drives) {
            if (d.letter == letter) {
                drive = &d;
                break;
            }
        }
        if (!drive)
            continue;
        drive_letter = letter;
        drive_root = drive->root;
        if (drive->kind != platform::DriveKind::Removable)
            continue;
        const std::string path = platform::join_path(drive->root, "T-DRIVER.DMP");
        std::memset(DeviceIdentity, 0, sizeof DeviceIdentity);
        if (read_unbuffered(path.c_str(), reinterpret_cast<uint8_t *>(DeviceIdentity),
                            IDENTITY_LENGTH, IDENTITY_OFFSET) != 0)
            return true;
    }
    return false;
}

bool find_device() { return find_device_in(platform::drive_table()); }

std::string device_file(const char *file_name)
{
    // Before any scan there is no drive; "" makes every open fail instead of landing in "/".
    if (drive_root.empty())
        return std::string();
    return platform::join_path(drive_root, file_name);
}

std::string device_identity_text() { return std::string(DeviceIdentity, strnlen(DeviceIdentity, 16)); }

char device_kind() { return DeviceIdentity[0]; }

int firmware_version()
{
    // DeviceIdentity[16] is always NUL, so strtol stops inside the record.
    const long v = std::strtol(DeviceIdentity + 12, nullptr, 10);
    if (v > 99999 || v < -99999)
        return 0;
    return static_cast<int>(v);
}

uint32_t read_unbuffered(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset)
{
    if (!buffer || !path)
        return 0;
    const int fd = open_uncached(path);
    if (fd < 0)
        return 0;
    const uint32_t position = offset - offset % WINDOW_ALIGN;
    uint32_t result = 0;
    if (length < WINDOW_ALIGN) {
        uint8_t *window = staging(WINDOW_SIZE);
        const ssize_t n = window ? pread_retry(fd, window, WINDOW_SIZE, position) : -1;
        const uint32_t start = offset % WINDOW_ALIGN;
        // A window that ends before the asked bytes holds nothing we may hand out.
        if (n >= 0 && static_cast<uint32_t>(n) >= start + length) {
            std::memcpy(buffer, window + start, length);
            result = length;
        }
    } else {
        const size_t rounded = (length + DIRECT_BLOCK - 1) / DIRECT_BLOCK * DIRECT_BLOCK;
        // A bulk reply goes straight into a caller's buffer that O_DIRECT takes as it is: no
        // copy, and the kernel fills fresh pages instead of memcpy faulting them in one by one.
        const bool in_place =
            rounded == length && reinterpret_cast<uintptr_t>(buffer) % DIRECT_ALIGN == 0;
        uint8_t *area = in_place ? buffer : staging(rounded);
        const ssize_t n = area ? pread_retry(fd, area, rounded, position) : -1;
        if (n > 0) {
            result = static_cast<uint32_t>(n) < length ? static_cast<uint32_t>(n) : length;
            if (!in_place)
                std::memcpy(buffer, area, result);
        }
    }
    ::close(fd);
    return result;
}

uint32_t read_host_file(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset)
{
    if (!buffer || !path)
        return 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint32_t total = 0;
    while (total < length) {
        const ssize_t n = pread_retry(fd, buffer + total, length - total, off_t(offset) + total);
        if (n < 0) {
            total = 0;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<uint32_t>(n);
    }
    ::close(fd);
    return total;
}

uint32_t write_host_file(const char *path, const uint8_t *buffer, uint32_t length)
{
    if (!path || (!buffer && length))
        return 0;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    // A file cut short (a full disk) would pass for a whole one; a dump's name even carries
    // the CRC-32 of bytes it does not hold. It is removed, if it is a plain file: a device
    // node or a pipe the user named is never unlinked.
    struct stat st;
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto fail = [&]() -> uint32_t {
        if (plain)
            ::unlink(path);
        return 0;
    };
    uint32_t total = 0;
    while (total < length) {
        const ssize_t n = ::write(fd, buffer + total, length - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return fail();
        }
        total += static_cast<uint32_t>(n);
    }
    if (::close(fd) != 0)
        return fail();
    return total;
}

void busy_wait_ms(int ms)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(ms);
    for (auto now = clock::now(); now < end; now = clock::now())
        std::this_thread::sleep_for(end - now);
}
