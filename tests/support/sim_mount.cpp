/*
 * Gives each SimMount its own directory under /tmp, runs the simulated device on a mount point
 * inside it through sim::Launcher, and takes both down on destruction. The constructor only
 * prepares directories and paths; start() builds the options and hands them to the launcher, whose
 * running state decides what start() and stop() do. An empty base_ marks an object whose directory
 * could not be made. Separately, fuse_available() tries a real mount once and keeps the answer in
 * static variables.
 */
#include "tests/support/sim_mount.h"

#define FUSE_USE_VERSION 31
#include <fuse_lowlevel.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

std::string SimMount::devsim_path() {
    return VANTLE_DEVSIM_PATH;
}

SimMount::SimMount(bool with_state) : with_state_(with_state) {
    char pattern[] = "/tmp/vantle-sim-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so pattern has to be a writable array.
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
    // stop() leaves a mount alone when the program is no longer running, so the unmount is asked
    // for here in any case.
    sim::Launcher::force_unmount(mountpoint_);
    // Never walk into a mount that is still there: that would reach the device's files.
    if (!is_mounted(mountpoint_)) {
        // With an error_code, a file system error here does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
}

bool SimMount::start(const std::vector<std::string> &extra_args) {
    if (started()) {
        error_ = "already started";
        return false;
    }
    // error_ still holds the constructor's message.
    if (base_.empty())
        return false;
    // Kept for restart(), which passes args_ itself back in; the options below are therefore built
    // from the same list again.
    args_ = extra_args;
    std::vector<std::string> options = {"--trace", trace_path_};
    if (with_state_) {
        options.push_back("--state");
        options.push_back(state_dir_);
    }
    options.insert(options.end(), extra_args.begin(), extra_args.end());
    const bool up = launcher_.start(devsim_path(), mountpoint_, ready_path_, log_path_, options);
    error_ = launcher_.error();
    return up;
}

bool SimMount::stop() {
    if (!started())
        return !is_mounted(mountpoint_);
    const bool clean = launcher_.stop();
    // An earlier message wins over the launcher's.
    if (!clean && error_.empty())
        error_ = launcher_.error();
    return clean;
}

bool SimMount::restart() {
    // With nothing running or mounted, stop() returns true, so this goes on to a plain start().
    if (!stop())
        return false;
    return start(args_);
}

std::vector<std::string> SimMount::trace_lines(const std::string &prefix) const {
    std::vector<std::string> lines;
    std::ifstream in(trace_path_);
    std::string line;
    while (std::getline(in, line)) {
        // A line shorter than the prefix does not match, and an empty prefix matches every line.
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

void SimMount::clear_trace() {
    ::truncate(trace_path_.c_str(), 0);
}

bool SimMount::is_mounted(const std::string &path) {
    return sim::Launcher::is_mounted(path);
}

bool SimMount::fuse_available(std::string *why) {
    static bool probed = false;
    static bool available = false;
    static std::string reason;
    if (!probed) {
        probed = true;
        // Shows what a machine without FUSE makes of the suite: its tests skip, and CI fails.
        const char *hidden = std::getenv("VANTLE_TEST_HIDE_FUSE");
        // Unset, empty and "0" leave the device visible; "1" hides it.
        const bool hide = hidden && *hidden && std::strcmp(hidden, "0") != 0;
        const int fd = hide ? -1 : ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (hide) {
            reason = "FUSE is not available here: /dev/fuse is hidden by VANTLE_TEST_HIDE_FUSE";
        } else if (fd < 0) {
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
                // No handlers are needed, because the probe mounts and unmounts without ever
                // serving a request.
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
    // The reason is empty when the probe succeeded.
    if (why)
        *why = reason;
    return available;
}
