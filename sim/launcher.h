// Starting and stopping a FUSE program of this repository (vantle-devsim, or the benchmarks'
// null file system) on a mount point: the one way the tests and the benchmarks do it. The
// program runs as
//
//   PROGRAM MOUNTPOINT --ready-file READY --exit-with-parent OPTIONS...
//
// with stdin from /dev/null and its output appended to LOG, and start() returns once READY
// exists and MOUNTPOINT is mounted. --exit-with-parent: should the starting process die, the
// program unmounts and exits by itself. Start it from the thread that lives longest.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace sim {

class Launcher {
public:
    Launcher() = default;
    ~Launcher();
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    // Waits at most 10 s for the mount. False, with error() quoting LOG, when the program
    // exited first or did not mount in time (it is then stopped).
    bool start(const std::string &program, const std::string &mountpoint,
               const std::string &ready_path, const std::string &log_path,
               const std::vector<std::string> &options);
    // SIGTERM, then waits for the program to unmount and exit; falls back to a lazy unmount
    // and SIGKILL. True when it exited with status 0 and nothing stays mounted.
    bool stop();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Exit status after the last stop(), -1 if the program did not exit normally.
    int exit_status() const { return exit_status_; }
    const std::string &error() const { return error_; }

    // Whether `path` is a mount point right now.
    static bool is_mounted(const std::string &path);
    // fusermount3 -u -z, then umount2(MNT_DETACH), for a mount its program left behind.
    static void force_unmount(const std::string &mountpoint);

private:
    std::string name_, mountpoint_, log_path_;
    pid_t pid_ = -1;
    int exit_status_ = -1;
    std::string error_;
};

} // namespace sim
