/*
 * Runs one child program at a time and follows its mount from start to end. start() spawns the
 * child and polls until it is ready, has exited or has used up its time; stop() ends it in growing
 * steps of force and clears any mount left over. Both go by pid_, which is above zero from a
 * successful spawn until the child is reaped or stop() gives up on it. The mount state is never
 * cached: each check reads the kernel's table again.
 */
#include "sim/launcher.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);

bool file_exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened gives an empty string, so error messages can quote the log without
// checking for it first.
std::string read_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers borrow the strings' own buffers, so `argv` must outlive the result and stay
// unchanged. The closing null ends the list for the spawn calls.
std::vector<char *> c_argv(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// Runs a program to completion; its output goes to /dev/null. Returns its exit status.
int run_quietly(const std::vector<std::string> &argv) {
    std::vector<char *> args = c_argv(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // A signal may interrupt the wait; without the retry the child would stay unreaped and
    // `status` would still read 0, like a success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decodes the octal escapes /proc/self/mountinfo uses for blanks and the like.
std::string unescape_mount_path(const std::string &field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // For "\040" the three digits give 32, a blank; skipping 3 here plus the loop's own step
        // passes all four characters. A backslash without three octal digits after it is copied as
        // it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string octal = field.substr(i + 1, 3);
            char *end = nullptr;
            const long v = std::strtol(octal.c_str(), &end, 8);
            if (*end == '\0') {
                out.push_back(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Waits for `pid` until `deadline`; true (and `status`) when it has exited.
bool wait_until(pid_t pid, Clock::time_point deadline, int *status) {
    while (true) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so waiting longer is pointless;
        // `status` then keeps the caller's value.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        // Tested after waitpid, so even a deadline already past gets one look at the child.
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

} // namespace

Launcher::~Launcher() {
    stop();
}

bool Launcher::start(const std::string &program, const std::string &mountpoint,
                     const std::string &ready_path, const std::string &log_path,
                     const std::vector<std::string> &options) {
    if (running()) {
        error_ = "already started";
        return false;
    }
    const size_t slash = program.rfind('/');
    name_ = slash == std::string::npos ? program : program.substr(slash + 1);
    mountpoint_ = mountpoint;
    log_path_ = log_path;
    ::unlink(ready_path.c_str());

    std::vector<std::string> argv = {program, mountpoint, "--ready-file", ready_path,
                                     "--exit-with-parent"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char *> args = c_argv(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // The actions run in order, so descriptor 1 must already be the log when it is copied to 2.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // The error comes back as the return value, hence strerror(rc) below and not errno.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error_ = "cannot run " + program + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;

    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        // Both are required: the file alone does not prove a mount, and a mount could be left from
        // an earlier run. The ready file was unlinked before the spawn, so an old one cannot
        // count.
        if (file_exists(ready_path) && is_mounted(mountpoint_)) {
            error_.clear();
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped at this point and its number may be reused, so it is forgotten
            // before a later stop() could signal it.
            pid_ = -1;
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            error_ = name_ + " exited (status " + std::to_string(exit_status_) +
                     ") before mounting: " + read_text(log_path_);
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    // Set before stop(), which fills in error_ only when it is empty; the timeout thus stays the
    // reported cause.
    error_ = name_ + " did not mount within 10 s: " + read_text(log_path_);
    stop();
    return false;
}

bool Launcher::stop() {
    // With no child left, this only reports whether the mount point is free, so a repeated call or
    // the destructor after stop() does no harm.
    if (!running())
        return mountpoint_.empty() || !is_mounted(mountpoint_);
    int status = 0;
    ::kill(pid_, SIGTERM);
    // The waits add up to about 12 s at worst: 5 after SIGTERM, 2 after the unmount and 5 after
    // SIGKILL.
    bool exited = wait_until(pid_, Clock::now() + kStopTimeout, &status);
    if (!exited) {
        // A program stuck in a file-system call comes loose once the mount is gone.
        force_unmount(mountpoint_);
        exited = wait_until(pid_, Clock::now() + std::chrono::seconds(2), &status);
    }
    if (!exited) {
        ::kill(pid_, SIGKILL);
        wait_until(pid_, Clock::now() + kStopTimeout, &status);
        exit_status_ = -1;
    } else {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_ = -1;
    // Judged before force_unmount(), which would otherwise hide that the program left its mount
    // behind.
    const bool was_clean = exit_status_ == 0 && !is_mounted(mountpoint_);
    force_unmount(mountpoint_);
    if (!was_clean && error_.empty())
        error_ = name_ + " did not stop cleanly (status " + std::to_string(exit_status_) +
                 "): " + read_text(log_path_);
    return was_clean;
}

// The comparison is exact text against the kernel's absolute paths: "/mnt/x/" does not match a
// mount at "/mnt/x".
bool Launcher::is_mounted(const std::string &path) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Field 5 is the mount point.
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point;
        if (fields >> id >> parent >> device >> root >> mount_point &&
            unescape_mount_path(mount_point) == path)
            return true;
    }
    return false;
}

void Launcher::force_unmount(const std::string &mountpoint) {
    if (!is_mounted(mountpoint))
        return;
    // The exit status is ignored, as the next look at the mount table decides whether the direct
    // call is needed, also when fusermount3 could not be run.
    run_quietly({"fusermount3", "-u", "-z", mountpoint});
    if (is_mounted(mountpoint))
        ::umount2(mountpoint.c_str(), MNT_DETACH);
}

} // namespace sim
