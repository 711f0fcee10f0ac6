// The link's file calls on Linux and other POSIX systems: the device read past the page cache
// (O_DIRECT, or a dropped cached range where the drive refuses it), the request write into the
// existing CMD.CMD on the scanned file system only, and the buffered reads and whole-or-nothing
// saves of the user's files.
#include "link/file_io.h"

#include "link/drive.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The file system the scan found the device on; requests go nowhere else.
bool have_scanned_device = false;
dev_t scanned_device = 0;

// O_DIRECT wants the buffer, the offset and the length aligned to the drive's logical block
// size (logical_block()); a page-aligned buffer suits every drive.
constexpr size_t DIRECT_ALIGN = 4096;
// A USB drive's usual logical block: taken when the drive does not say.
constexpr uint32_t USUAL_BLOCK = 512;

struct FreeDeleter {
    void operator()(uint8_t *p) const { std::free(p); }
};

// One staging area per thread, grown on demand: the worker reads thousands of replies in a
// row and should not allocate for each.
uint8_t *staging(size_t size) {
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

// The errors that say the device's files are not there any more (unplugged, unmounted, the
// FUSE daemon gone), as opposed to one read that went wrong.
bool means_gone(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTCONN:
    case ESTALE:
    case ENOMEDIUM:
        return true;
    default:
        return false;
    }
}

// The device's folder as DeviceFolderHold opened it, on the thread that holds it: the folder
// of every request and reply path of that thread's operation.
struct HeldFolder {
    int fd = -1;
    std::string path;   // as the device's file paths spell it, up to and with the last '/'
    uint32_t block = 0; // logical_block() of its replies, once the first one has been read
};
thread_local HeldFolder held_folder;

// The folder part of `path` (with its '/'), or "." when it has none; `name` gets the rest.
std::string folder_of_path(const char *path, const char **name) {
    const char *slash = std::strrchr(path, '/');
    *name = slash ? slash + 1 : path;
    return slash ? std::string(path, size_t(slash - path) + 1) : std::string(".");
}

// The held folder when `path` names a file in it, -1 otherwise; `name` gets the file's name.
int held_folder_of(const char *path, const char **name) {
    if (held_folder.fd < 0)
        return -1;
    const char *slash = std::strrchr(path, '/');
    if (!slash ||
        held_folder.path.compare(0, std::string::npos, path, size_t(slash - path) + 1) != 0)
        return -1;
    *name = slash + 1;
    return held_folder.fd;
}

uint32_t block_size_from(const std::string &sysfs_file) {
    std::ifstream in(sysfs_file);
    unsigned long size = 0;
    if (!(in >> size))
        return 0;
    return size;
}

// The logical block size of the drive `fd` lives on, which O_DIRECT reads must start and end
// on: as the file system reports it for direct reads (statx, Linux 6.1 on), else as the block
// layer reports it for the disk (sysfs, the unprivileged form of BLKSSZGET, which needs the
// disk opened), else the usual 512. Looked up once per drive and thread.
uint32_t logical_block(int fd) {
    struct statx stx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &stx) != 0)
        return USUAL_BLOCK;
    const dev_t device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    thread_local dev_t known_device = 0;
    thread_local uint32_t known_block = 0;
    if (known_block != 0 && known_device == device)
        return known_block;
    uint32_t block = 0;
#ifdef STATX_DIOALIGN
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_DIOALIGN, &stx) == 0 &&
        (stx.stx_mask & STATX_DIOALIGN) != 0)
        block = stx.stx_dio_offset_align;
#endif
    if (block == 0) {
        // A partition has no queue of its own: its disk, one folder up, has.
        const std::string node = "/sys/dev/block/" + std::to_string(stx.stx_dev_major) + ":" +
                                 std::to_string(stx.stx_dev_minor);
        block = block_size_from(node + "/queue/logical_block_size");
        if (block == 0)
            block = block_size_from(node + "/../queue/logical_block_size");
    }
    // Only a power of two from 512 to 64 KB is believed.
    if (block < USUAL_BLOCK || block > 65536 || (block & (block - 1)) != 0)
        block = USUAL_BLOCK;
    known_device = device;
    known_block = block;
    return block;
}

// `cached` tells the caller the drive refused O_DIRECT and the read goes through the page
// cache (tmpfs, some FUSE mounts). A reply file in the folder held for the operation is opened
// inside that folder (`in_held` says so).
int open_uncached(const char *path, bool *cached, bool direct = true, bool *in_held = nullptr) {
    *cached = false;
    const char *name = nullptr;
    const int held = held_folder_of(path, &name);
    if (in_held)
        *in_held = held >= 0;
    const auto open_reply = [&](int flags) {
        return held >= 0 ? ::openat(held, name, flags) : ::open(path, flags);
    };
    int fd = direct ? open_reply(O_RDONLY | O_DIRECT | O_CLOEXEC) : -1;
    if (!direct || (fd < 0 && errno == EINVAL)) {
        fd = open_reply(O_RDONLY | O_CLOEXEC);
        *cached = fd >= 0;
    }
    return fd;
}

// The reply of an earlier request may sit in the page cache for this range; it must not be
// read back as the answer to the new one.
void drop_cached_range(int fd, off_t offset, size_t length) {
    ::posix_fadvise(fd, offset, off_t(length), POSIX_FADV_DONTNEED);
}

ssize_t pread_retry(int fd, uint8_t *buffer, size_t length, off_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, length, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t write_retry(int fd, const uint8_t *buffer, size_t length) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Whether an open file or folder lives on the file system of the scan. The device id comes
// from the inode the kernel already holds, so a FUSE drive is not asked again for every
// request.
bool on_scanned_device(int fd, bool folder) {
    if (!have_scanned_device)
        return false;
    mode_t mode = 0;
    dev_t device = 0;
#ifdef STATX_TYPE
    struct statx stx;
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &stx) != 0)
        return false;
    mode = stx.stx_mode;
    device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
#else
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    mode = st.st_mode;
    device = st.st_dev;
#endif
    return (folder ? S_ISDIR(mode) : S_ISREG(mode)) && device == scanned_device;
}

// Why a request or reply failed with `error`: the device is gone when the error says so, or
// when the folder held for the operation is no longer where the scan found it. A drive pulled
// out is unmounted under our held folder, which keeps its file system alive: its files then
// answer EIO where an open by path would have said ENOENT.
LinkStatus failure(int error) {
    bool gone = means_gone(error);
    if (!gone && held_folder.fd >= 0) {
        struct stat st;
        gone = ::stat(held_folder.path.c_str(), &st) != 0 || st.st_dev != scanned_device;
    }
    return link_failure(error, gone);
}

// Opens the request file for writing, emptied, but only in a folder on the scanned file
// system. The folder is opened first (O_PATH: no request reaches the drive) and checked, and
// the file is then opened inside that very folder, so a mount point that now shows another
// disk cannot redirect the open. Emptying the file in the open itself saves the drive a
// round trip per request; a separate truncate would have to wait for the check. A folder held
// for the operation was checked when it was opened, and stays that folder whatever is mounted
// over its path later.
int open_request_file(const char *path) {
    // Never created: a request file that is not there means no device. Never followed: the
    // device's drive holds no links, and one would have us overwrite the file it names.
    constexpr int flags = O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    const char *name = nullptr;
    const int held = held_folder_of(path, &name);
    if (held >= 0)
        return ::openat(held, name, flags);
    const std::string folder = folder_of_path(path, &name);
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    int fd = -1;
    if (on_scanned_device(dir, true))
        fd = ::openat(dir, name, flags);
    else
        errno = ENODEV;
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return fd;
}

// A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action kills the process; the save
// is to fail (EFBIG) and be reported instead. Held for the calling thread only, and a signal
// raised meanwhile is taken off before the old mask comes back.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&xfsz_);
        sigaddset(&xfsz_, SIGXFSZ);
        held_ = ::pthread_sigmask(SIG_BLOCK, &xfsz_, &old_) == 0;
    }
    ~FileSizeSignalHeld() {
        if (!held_)
            return;
        sigset_t pending;
        if (!sigismember(&old_, SIGXFSZ) && ::sigpending(&pending) == 0 &&
            sigismember(&pending, SIGXFSZ)) {
            const timespec now = {0, 0};
            ::sigtimedwait(&xfsz_, nullptr, &now);
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld &) = delete;
    FileSizeSignalHeld &operator=(const FileSizeSignalHeld &) = delete;

private:
    sigset_t xfsz_;
    sigset_t old_;
    bool held_ = false;
};

// "dir/name" -> "dir/"; "name" -> "./".
std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Follows symbolic links to the file they name, which need not exist yet. Empty when the
// links go round in a loop.
std::string resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return std::string();
        target[n] = '\0';
        path = target[0] == '/' ? std::string(target) : folder_of(path) + target;
    }
    return std::string();
}

bool write_all(int fd, const uint8_t *buffer, uint32_t length) {
    uint32_t total = 0;
    while (total < length) {
        const ssize_t n = write_retry(fd, buffer + total, length - total);
        if (n <= 0)
            return false;
        total += static_cast<uint32_t>(n);
    }
    return true;
}

// How often a write to a pipe or device that takes no bytes asks whether to stop.
constexpr int STOP_POLL_MS = 100;

// Writes to a non-blocking `fd`, waiting in poll() while it takes nothing, and asking `stop`
// meanwhile: a blocking write() to a FIFO whose reader stopped reading returns only when the
// reader reads, and no stop request on another thread reaches it (the signal goes to the main
// thread, and an interrupted write of part of the bytes is restarted for the rest).
bool write_all_unless_stopped(int fd, const uint8_t *buffer, uint32_t length,
                              const std::function<bool()> &stop) {
    uint32_t total = 0;
    while (total < length) {
        const ssize_t n = ::write(fd, buffer + total, length - total);
        if (n > 0) {
            total += static_cast<uint32_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        if (stop && stop()) {
            errno = ECANCELED;
            return false;
        }
        pollfd ready = {fd, POLLOUT, 0};
        if (::poll(&ready, 1, stop ? STOP_POLL_MS : -1) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// A device node or a pipe the user named: it cannot be replaced, only written to.
uint32_t write_in_place(const std::string &path, const uint8_t *buffer, uint32_t length,
                        const std::function<bool()> &stop) {
    // Opened without waiting: a FIFO nobody reads fails at once (ENXIO) instead of holding the
    // run, and its lock on the device, for ever. It stays non-blocking, so that a reader who
    // opened it and stopped reading holds the write only until a stop is asked.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return 0;
    const bool whole = write_all_unless_stopped(fd, buffer, length, stop);
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!whole)
        errno = error;
    return whole && closed ? length : 0;
}

// Creates a new, empty file beside `target` with a name nobody else uses; -1 on failure.
int create_temporary(const std::string &target, mode_t mode, std::string *name) {
    thread_local std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    const std::string folder = folder_of(target);
    // Long enough to tell what it belonged to, short enough to stay within NAME_MAX.
    const size_t slash = target.rfind('/');
    const std::string base =
        target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'x');
        for (char &c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        *name = folder + "." + base + "." + suffix;
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The rename itself is only durable once the folder is on the disk too.
void sync_folder(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the flushed temporary file the name `target` only if nothing has that name, in one
// step: two programs saving under one name at once each keep their own file. `taken` says the
// name was there.
bool rename_if_new(const std::string &temporary, const std::string &target, bool *taken) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    // File systems without RENAME_NOREPLACE (some network and FUSE ones, older exFAT): a hard
    // link is just as atomic, and refused when the name is there.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    if (errno != EPERM && errno != ENOTSUP)
        return false;
    // Neither (no hard links either): the name is checked, then taken, with a moment between.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) {
        *taken = true;
        return false;
    }
    return ::rename(temporary.c_str(), target.c_str()) == 0;
}

// Writes the bytes to a new temporary file beside `target`, flushed to the disk. `old` is the
// file it will replace, whose rights (and, where allowed, owner) it takes; null for a new
// file, which gets the usual rights through the umask. False with errno and nothing left
// behind on failure.
bool write_temporary(const std::string &target, const uint8_t *buffer, uint32_t length,
                     const struct stat *old, std::string *temporary) {
    const int fd = create_temporary(target, old ? 0600 : 0666, temporary);
    if (fd < 0)
        return false;
    bool ok = true;
    if (old) {
        ok = ::fchmod(fd, old->st_mode & 07777) == 0;
        if (ok && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Only root may give a file away; the contents matter more than the owner.
        }
    }
    ok = ok && write_all(fd, buffer, length) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        const int error = errno;
        ::unlink(temporary->c_str());
        errno = error;
    }
    return ok;
}

} // namespace

uint32_t write_new_host_file(const NameFor &name_for, const uint8_t *buffer, uint32_t length,
                             std::string *saved_as, bool *taken) {
    if (taken)
        *taken = false;
    std::string name = name_for ? name_for(1) : std::string();
    if (name.empty() || (!buffer && length)) {
        errno = EINVAL;
        return 0;
    }
    const FileSizeSignalHeld no_kill;
    // Written and flushed once, whatever number of names are tried after.
    std::string temporary;
    if (!write_temporary(name, buffer, length, nullptr, &temporary))
        return 0;
    bool name_taken = false;
    for (int n = 1; !name.empty(); name = name_for(++n)) {
        name_taken = false;
        if (rename_if_new(temporary, name, &name_taken)) {
            sync_folder(folder_of(name));
            if (saved_as)
                *saved_as = name;
            return length;
        }
        if (!name_taken)
            break;
    }
    const int error = name_taken ? EEXIST : errno;
    if (taken)
        *taken = name_taken;
    ::unlink(temporary.c_str());
    errno = error;
    return 0;
}

void remember_device_volume(const std::string &root) {
    struct stat st;
    have_scanned_device = ::stat(root.c_str(), &st) == 0;
    scanned_device = have_scanned_device ? st.st_dev : 0;
}

void forget_device_volume() {
    have_scanned_device = false;
}

uint32_t read_unbuffered(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset,
                         LinkStatus *status) {
    give_status(status, LinkStatus());
    if (!buffer || !path) {
        give_status(status, link_failure(EINVAL));
        return 0;
    }
    bool cached = false, in_held = false;
    int fd = open_uncached(path, &cached, true, &in_held);
    if (fd < 0) {
        give_status(status, failure(errno));
        return 0;
    }
    // Every reply of an operation comes from the one drive its folder is on: asked once, not
    // at each of its thousands of reads.
    uint32_t block = in_held ? held_folder.block : 0;
    if (block == 0)
        block = logical_block(fd);
    if (in_held)
        held_folder.block = block;
    const UnbufferedSpan plan = unbuffered_span(offset, length, block);
    const uint64_t first = plan.first;
    const uint32_t start = plan.start, span = plan.span;
    // A bulk reply goes straight into a caller's buffer that O_DIRECT takes as it is: no copy,
    // and the kernel fills fresh pages instead of memcpy faulting them in one by one.
    const bool in_place = !plan.window && start == 0 && span == length &&
                          reinterpret_cast<uintptr_t>(buffer) % DIRECT_ALIGN == 0;
    uint8_t *area = in_place ? buffer : staging(span);
    if (!area) {
        ::close(fd);
        give_status(status, link_failure(ENOMEM));
        return 0;
    }
    if (cached)
        drop_cached_range(fd, off_t(first), span);
    ssize_t n = pread_retry(fd, area, span, off_t(first));
    if (n < 0 && errno == EINVAL && !cached) {
        // The drive wants other alignments than it said: read past a dropped cached range.
        ::close(fd);
        fd = open_uncached(path, &cached, false);
        if (fd < 0) {
            give_status(status, failure(errno));
            return 0;
        }
        cached = true;
        drop_cached_range(fd, off_t(first), span);
        n = pread_retry(fd, area, span, off_t(first));
    }
    LinkStatus outcome = n < 0 ? failure(errno) : LinkStatus();
    outcome.cached = cached;
    ::close(fd);
    uint32_t result = 0;
    if (plan.window) {
        // A window that ends before the asked bytes holds nothing we may hand out.
        if (n >= 0 && uint64_t(n) >= uint64_t(start) + length) {
            std::memcpy(buffer, area + start, length);
            result = length;
        }
    } else if (n > 0 && uint64_t(n) > start) {
        const uint32_t delivered = static_cast<uint32_t>(n) - start;
        result = delivered < length ? delivered : length;
        if (!in_place)
            std::memcpy(buffer, area + start, result);
    }
    if (result < length && outcome.ok())
        outcome.fault = LinkFault::NoReply;
    give_status(status, outcome);
    return result;
}

uint32_t read_host_file(const char *path, uint8_t *buffer, uint32_t length, uint32_t offset) {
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

uint32_t write_host_file(const char *path, const uint8_t *buffer, uint32_t length,
                         std::string *kept_at, const std::function<bool()> &stop) {
    // A rename either happens or leaves both files as they were: nothing is ever kept aside.
    if (kept_at)
        kept_at->clear();
    if (!path || !*path || (!buffer && length))
        return 0;
    const std::string target = resolve_links(path);
    if (target.empty() || target.back() == '/') {
        errno = target.empty() ? ELOOP : EISDIR;
        return 0;
    }
    const FileSizeSignalHeld no_kill;
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode))
            return write_in_place(target, buffer, length, stop);
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return 0;
        }
        // A file its owner made read-only is kept, as Windows keeps one: the rename below
        // would replace it whatever its mode says, and root may write anything.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            errno = EACCES;
            return 0;
        }
    }
    std::string temporary;
    if (!write_temporary(target, buffer, length, exists ? &st : nullptr, &temporary))
        return 0;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return 0;
    }
    sync_folder(folder_of(target));
    return length;
}

uint32_t write_request_file(const char *path, const uint8_t *block, uint32_t length,
                            LinkStatus *status) {
    give_status(status, LinkStatus());
    if (!path || !block || length == 0) {
        give_status(status, link_failure(EINVAL));
        return 0;
    }
    const int fd = open_request_file(path);
    if (fd < 0) {
        give_status(status, failure(errno));
        return 0;
    }
    // A regular file of that drive, not a device node or a folder mounted over the name.
    if (!on_scanned_device(fd, false)) {
        give_status(status, link_failure(ENODEV, true));
        ::close(fd);
        return 0;
    }
    // The device must see the whole request in one piece, and before we read its reply: the
    // reply read follows at once, and a write that only reached the page cache is not a
    // request yet.
    errno = 0;
    bool sent =
        write_retry(fd, block, length) == static_cast<ssize_t>(length) && ::fdatasync(fd) == 0;
    if (!sent)
        give_status(status, failure(errno));
    if (::close(fd) != 0 && sent) {
        give_status(status, failure(errno));
        sent = false;
    }
    return sent ? length : 0;
}

DeviceFolderHold::DeviceFolderHold() {
    if (held_folder.fd >= 0)
        return; // an outer hold of this thread already has it
    const std::string &request = device_request_file();
    if (request.empty())
        return;
    const char *name = nullptr;
    const std::string folder = folder_of_path(request.c_str(), &name);
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // Not the scanned file system: nothing is held, and each request makes its own check
    // (and fails it) as it would without a hold.
    if (!on_scanned_device(dir, true)) {
        ::close(dir);
        return;
    }
    held_folder.fd = dir;
    held_folder.path = folder;
    owner_ = true;
}

DeviceFolderHold::~DeviceFolderHold() {
    if (!owner_)
        return;
    ::close(held_folder.fd);
    held_folder = HeldFolder();
}
