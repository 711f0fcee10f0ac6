#include "link/device_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A look that only tests the lock takes it for a moment; a run of this same program that
// tries in that moment must not take it for another program's.
std::mutex attempts;

std::string lock_folder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return runtime;
    // Without a runtime folder: one of the user's own under /tmp, which nobody else may use.
    const std::string folder = "/tmp/vantle-client-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return std::string();
    return folder;
}

// The drive's file system as the kernel numbers it: the same for every path on it.
std::string lock_path(const std::string &root) {
    struct stat st;
    if (::stat(root.c_str(), &st) != 0)
        return std::string();
    const std::string folder = lock_folder();
    if (folder.empty())
        return std::string();
    return folder + "/vantle-device-" + std::to_string(major(st.st_dev)) + "-" +
           std::to_string(minor(st.st_dev)) + ".lock";
}

// The holder writes its id just after it took the lock: a moment's wait covers that.
long read_holder(int fd) {
    for (int tries = 0; tries < 20; ++tries) {
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (pid > 0)
            return pid;
        ::usleep(1000);
    }
    return 0;
}

// -1 and *busy false when no lock file can be made.
int take_lock(const std::string &root, bool *busy, long *holder) {
    *busy = false;
    *holder = 0;
    const std::string path = lock_path(root);
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *busy = errno == EWOULDBLOCK;
        *holder = read_holder(fd);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

DeviceLock::~DeviceLock() {
    release();
}

bool DeviceLock::take(const std::string &root) {
    release();
    const std::lock_guard<std::mutex> hold(attempts);
    bool busy = false;
    const int fd = take_lock(root, &busy, &holder_);
    unavailable_ = fd < 0 && !busy;
    if (fd < 0)
        return false;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The pid is only shown to whoever finds the device busy.
    }
    handle_ = fd;
    return true;
}

void DeviceLock::release() {
    if (handle_ == -1)
        return;
    ::close(int(handle_));
    handle_ = -1;
}

bool DeviceLock::in_use(const std::string &root, long *holder) {
    const std::lock_guard<std::mutex> hold(attempts);
    bool busy = false;
    long who = 0;
    const int fd = take_lock(root, &busy, &who);
    if (fd >= 0)
        ::close(fd);
    if (holder)
        *holder = who;
    return busy;
}
