#include "tests/support/sim_mount.h"

#define FUSE_USE_VERSION 31
#include <fuse_lowlevel.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(10);

bool file_exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program to completion; its output goes to /dev/null. Returns its exit status.
int run_quietly(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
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
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decodes the octal escapes /proc/self/mountinfo uses for blanks and the like.
std::string unescape_mount_path(const std::string &field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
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

void force_unmount(const std::string &mountpoint) {
    if (!SimMount::is_mounted(mountpoint))
        return;
    run_quietly({"fusermount3", "-u", "-z", mountpoint});
    if (SimMount::is_mounted(mountpoint))
        ::umount2(mountpoint.c_str(), MNT_DETACH);
}

// Waits for `pid` until `deadline`; true (and `status`) when it has exited.
bool wait_until(pid_t pid, Clock::time_point deadline, int *status) {
    while (true) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

} // namespace

std::string SimMount::devsim_path() {
    return VANTLE_DEVSIM_PATH;
}

SimMount::SimMount(bool with_state) : with_state_(with_state) {
    char pattern[] = "/tmp/vantle-sim-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error_ = std::string("cannot make a temporary directory: ") + std::strerror(errno);
        return;
    }
    base_ = pattern;
    mountpoint_ = base_ + "/mnt";
    state_dir_ = base_ + "/state";
    trace_path_ = base_ + "/trace.log";
    ready_path_ = base_ + "/ready";
    log_path_ = base_ + "/devsim.log";
    ::mkdir(mountpoint_.c_str(), 0755);
    ::mkdir(state_dir_.c_str(), 0755);
}

SimMount::~SimMount() {
    if (base_.empty())
        return;
    stop();
    force_unmount(mountpoint_);
    // Never walk into a mount that is still there: that would reach the device's files.
    if (!is_mounted(mountpoint_)) {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
}

bool SimMount::start(const std::vector<std::string> &extra_args) {
    if (started()) {
        error_ = "already started";
        return false;
    }
    if (base_.empty())
        return false;
    args_ = extra_args;
    ::unlink(ready_path_.c_str());

    std::vector<std::string> argv = {devsim_path(), mountpoint_,    "--trace",
                                     trace_path_,   "--ready-file", ready_path_};
    // Should this test process die, the program unmounts and exits on its own.
    argv.push_back("--exit-with-parent");
    if (with_state_) {
        argv.push_back("--state");
        argv.push_back(state_dir_);
    }
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error_ = "cannot run " + devsim_path() + ": " + std::strerror(rc);
        return false;
    }
    pid_ = pid;

    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        if (file_exists(ready_path_) && is_mounted(mountpoint_)) {
            error_.clear();
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            error_ = "vantle-devsim exited (status " + std::to_string(exit_status_) +
                     ") before mounting: " + read_text(log_path_);
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    error_ = "vantle-devsim did not mount within 10 s: " + read_text(log_path_);
    stop();
    return false;
}

bool SimMount::stop() {
    if (!started())
        return !is_mounted(mountpoint_);
    int status = 0;
    ::kill(pid_, SIGTERM);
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
    const bool was_clean = exit_status_ == 0 && !is_mounted(mountpoint_);
    force_unmount(mountpoint_);
    if (!was_clean && error_.empty())
        error_ = "vantle-devsim did not stop cleanly (status " + std::to_string(exit_status_) +
                 "): " + read_text(log_path_);
    return was_clean;
}

bool SimMount::restart() {
    if (!stop())
        return false;
    return start(args_);
}

std::vector<std::string> SimMount::trace_lines(const std::string &prefix) const {
    std::vector<std::string> lines;
    std::ifstream in(trace_path_);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

void SimMount::clear_trace() {
    ::truncate(trace_path_.c_str(), 0);
}

bool SimMount::is_mounted(const std::string &path) {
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

bool SimMount::fuse_available(std::string *why) {
    static bool probed = false;
    static bool available = false;
    static std::string reason;
    if (!probed) {
        probed = true;
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            reason = std::string("FUSE is not available here: /dev/fuse: ") + std::strerror(errno);
        } else {
            ::close(fd);
            char pattern[] = "/tmp/vantle-fuse-probe-XXXXXX";
            if (::mkdtemp(pattern) == nullptr) {
                reason = "FUSE probe: cannot make a temporary directory";
            } else {
                char arg0[] = "vantle-fuse-probe";
                char *argv[] = {arg0, nullptr};
                struct fuse_args args = FUSE_ARGS_INIT(1, argv);
                struct fuse_lowlevel_ops ops = {};
                struct fuse_session *session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
                if (session == nullptr) {
                    reason = "FUSE probe: cannot create a session";
                } else if (fuse_session_mount(session, pattern) != 0) {
                    reason = "FUSE is not usable here: mounting a probe file system failed "
                             "(no permission to mount, or fusermount3 missing)";
                    fuse_session_destroy(session);
                } else {
                    fuse_session_unmount(session);
                    fuse_session_destroy(session);
                    available = true;
                }
                // fuse_session_new may have copied the arguments.
                fuse_opt_free_args(&args);
                ::rmdir(pattern);
            }
        }
    }
    if (why)
        *why = reason;
    return available;
}
