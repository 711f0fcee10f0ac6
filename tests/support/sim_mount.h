// SimMount runs vantle-devsim, the simulated device, on a fresh temporary mount point for one
// test (through sim/launcher.h) and always takes it down again, so that no stale mount outlives
// a failing test.
//
//   TEST(Link, ReplyFollowsRequest)
//   {
//       VANTLE_REQUIRE_FUSE();                 // skips, with the reason, where FUSE can't mount
//       SimMount sim;                          // temporary directories, nothing running yet
//       ASSERT_TRUE(sim.start({"--port-mode", "needs-7d"})) << sim.error();
//       const std::string cmd = sim.path("CMD.CMD");
//       ...
//       EXPECT_EQ(sim.trace_lines("cmd "), (std::vector<std::string>{"cmd 1401 cassette_begin"}));
//   }                                          // the destructor stops and unmounts
//
// Layout of the temporary directory (/tmp/vantle-sim-XXXXXX):
//   mnt/        the mount point: CMD.CMD and T-DRIVER.DMP
//   state/      passed as --state when the SimMount was made with with_state = true; it always
//               exists, so a test can put rom.bin (etc.) there before start()
//   trace.log   passed as --trace; see sim/trace.h for the line format
//   devsim.log  the program's stdout and stderr, quoted in error()
//
// The program is started with --exit-with-parent: if the test process dies, it unmounts and
// exits by itself. Start it from the thread that lives longest (the test's own thread).
//
// start() waits (at most 10 s) until the file system answers; after VANTLE_REQUIRE_FUSE()
// passed, a start() that fails is a real failure: ASSERT_TRUE(sim.start(...)) << sim.error().
#pragma once

#include "sim/launcher.h"

#include <string>
#include <sys/types.h>
#include <vector>

class SimMount {
public:
    explicit SimMount(bool with_state = false);
    ~SimMount();
    SimMount(const SimMount &) = delete;
    SimMount &operator=(const SimMount &) = delete;

    // Starts vantle-devsim with these extra options (see `vantle-devsim --help`) and waits
    // until the mount is up. False with error() set when it did not come up.
    bool start(const std::vector<std::string> &extra_args = {});
    // SIGTERM, then waits for the program to unmount and exit; falls back to fusermount3 -u
    // and SIGKILL. True when the program exited with status 0 and nothing stays mounted.
    bool stop();
    // stop() and start() again with the same options, state directory and trace file.
    bool restart();

    bool started() const { return launcher_.running(); }
    const std::string &error() const { return error_; }
    pid_t pid() const { return launcher_.pid(); }
    // Exit status of the program after the last stop(), -1 if it did not exit normally.
    int exit_status() const { return launcher_.exit_status(); }

    const std::string &mountpoint() const { return mountpoint_; }
    // A file in the mount's root, e.g. path("T-DRIVER.DMP").
    std::string path(const char *name) const { return mountpoint_ + "/" + name; }
    const std::string &state_dir() const { return state_dir_; }
    const std::string &trace_path() const { return trace_path_; }

    // All trace lines, or those that start with `prefix` ("cmd ", "cmd 0F03", "read ", ...).
    std::vector<std::string> trace_lines(const std::string &prefix = "") const;
    // Empties the trace file; the program keeps appending to it.
    void clear_trace();

    // Whether a FUSE file system can be mounted here at all (/dev/fuse usable and a probe
    // mount succeeds). The answer is computed once per process. `why` gets the reason.
    static bool fuse_available(std::string *why);
    // Whether `path` is a mount point right now.
    static bool is_mounted(const std::string &path);
    static std::string devsim_path();

private:
    std::string base_;
    std::string mountpoint_;
    std::string state_dir_;
    std::string trace_path_;
    std::string ready_path_;
    std::string log_path_;
    bool with_state_;
    std::vector<std::string> args_;
    sim::Launcher launcher_;
    std::string error_;
};

// Skips the current test, with the reason, where no FUSE file system can be mounted.
#define VANTLE_REQUIRE_FUSE()                                                                      \
    do {                                                                                           \
        std::string vantle_fuse_why_;                                                              \
        if (!SimMount::fuse_available(&vantle_fuse_why_))                                          \
            GTEST_SKIP() << vantle_fuse_why_;                                                      \
    } while (0)
