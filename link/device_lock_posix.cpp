#include "link/device_lock.h"

#include "platform/volumes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// The device's reply file: every client opens it to talk to the device, so a lock on it is met
// by all of them, and it goes with the device: a drive unplugged takes its file, and its lock,
// away. Only read, never followed, never waited on (a FIFO of that name would hold an open for
// ever); the lock needs no write access, so any user who may read the device may take it.
int open_lock_file(const std::string &root) {
    const std::string path = platform::join_path(root, "T-DRIVER.DMP");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Who holds an flock on the file `fd` is open on, from the kernel's list of every process's
// locks ("1: FLOCK  ADVISORY  WRITE 1234 00:1f:5678 0 EOF"); a writer (a run) before a reader
// (a look). 0 when the list does not say.
long lock_holder(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return 0;
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    long reader = 0;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        // A waiter's line has "->" before its kind; nobody waits on this lock, but skip it.
        if (!(fields >> number >> kind) || kind == "->" || kind != "FLOCK")
            continue;
        if (!(fields >> mode >> access >> pid >> where) || where != id)
            continue;
        const long holder = std::strtol(pid.c_str(), nullptr, 10);
        if (access == "WRITE")
            return holder;
        if (reader == 0)
            reader = holder;
    }
    return reader;
}

int flock_retry(int fd, int operation) {
    int r;
    do {
        r = ::flock(fd, operation);
    } while (r != 0 && errno == EINTR);
    return r;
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

bool DeviceLock::take_as(const std::string &root, bool exclusive) {
    release();
    holder_ = 0;
    error_ = 0;
    const int fd = open_lock_file(root);
    if (fd < 0) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOOK_WAIT_MS);
    for (;;) {
        if (flock_retry(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
            handle_ = fd;
            return true;
        }
        if (errno != EWOULDBLOCK)
            break;
        if (!exclusive)
            break;
        // Runs hold the lock exclusively, looks only share it: where it can be shared, only
        // looks hold it, and each ends within one read of the identity.
        if (flock_retry(fd, LOCK_SH | LOCK_NB) != 0)
            break;
        flock_retry(fd, LOCK_UN);
        if (std::chrono::steady_clock::now() >= give_up) {
            errno = EWOULDBLOCK;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (errno == EWOULDBLOCK)
        holder_ = lock_holder(fd);
    else
        error_ = errno != 0 ? errno : EIO;
    ::close(fd);
    return false;
}

void DeviceLock::release() {
    if (handle_ == -1)
        return;
    ::close(int(handle_));
    handle_ = -1;
}
