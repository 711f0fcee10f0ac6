// What the benchmark programs share: a mount of their own (vantle-devsim or the null file
// system, started through sim/launcher.h as the tests start theirs), child processes timed from
// spawn to exit, and the statistics every figure is reported with.
//
// Every program prints its figures as lines that bench/run gathers into one table:
//   FIGURE<TAB>name<TAB>measured<TAB>target<TAB>verdict
#pragma once

// Filler for ROM images, map and save files: the tests' pattern_bytes().
#include "sim/launcher.h"
#include "tests/support/pattern.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace bench {

// A FUSE program of this repository on a fresh temporary mount point, taken down by the
// destructor.
class Mount {
public:
    Mount() = default;
    ~Mount();
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    // `trace` adds --trace to a file in the temporary directory. False (with error()) when the
    // mount did not come up within 10 s.
    bool start(const std::string &program, const std::vector<std::string> &options, bool trace);
    void stop();

    const std::string &mountpoint() const { return mountpoint_; }
    std::string path(const char *name) const { return mountpoint_ + "/" + name; }
    const std::string &trace_path() const { return trace_path_; }
    const std::string &error() const { return error_; }

private:
    std::string base_, mountpoint_, trace_path_;
    sim::Launcher launcher_;
    std::string error_;
};

struct ChildRun {
    bool ok = false; // exited with status 0
    int exit_status = -1;
    double wall_s = 0;
    double user_s = 0;
    double sys_s = 0;
    long max_rss_kb = 0;
};

// Runs `argv` with stdout and stderr sent to `output` ("/dev/null" unless a file is given) and
// waits for it; the wall time runs from just before the spawn to the reaped exit.
ChildRun run_child(const std::vector<std::string> &argv, const std::string &output = "/dev/null");

// As run_child (output discarded), and `first_write_s` is the time from the spawn to the first
// write to `watched` (a simulator's trace: the child's first request to the device), or
// negative when nothing was written before the child ended.
ChildRun run_child_watching(const std::vector<std::string> &argv, const std::string &watched,
                            double *first_write_s);

// A fresh directory, removed with everything in it by the destructor unless `keep` (then its
// path goes to stderr). It lies in /dev/shm where there is one: files written there cost memory
// copies only, so the disk's writeback of one run's files does not land on a later run's time.
class ScratchDir {
public:
    explicit ScratchDir(const char *tag, bool keep = false);
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool keep_;
};

// Binds this process, and so every process it starts, to the last CPU it may run on; that CPU,
// or -1 when binding failed.
int pin_to_one_cpu();
// The same, saying on stderr which CPU it bound to, or that it could not.
void pin_to_one_cpu_and_say();

double median(std::vector<double> values);
double percentile(std::vector<double> values, double p);
// The range of order statistics that holds the true median with at least `confidence`, from
// how many values fall below it (binomial, p = 1/2), whatever their distribution. With too few
// values for that confidence, the whole range.
std::pair<double, double> median_interval(std::vector<double> values, double confidence);

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes);
bool read_file(const std::string &path, std::vector<uint8_t> *bytes);
std::vector<std::string> read_lines(const std::string &path);

// One row of the table; `met` decides the verdict column.
void report(const std::string &figure, const std::string &measured, const std::string &target,
            bool met);
// A row that has no verdict, only a value to show; `target` may say why it is not judged.
void report_value(const std::string &figure, const std::string &measured,
                  const std::string &target = "-");
// A row measured against a floor the client came out faster than (a ratio below 0.98): the
// floor does less than the client, so the row says nothing, and the run fails.
void report_invalid_floor(const std::string &figure, const std::string &measured,
                          const std::string &target);
// A figure that could not be measured: it shows in the table as FAILED, never as a number.
void report_failure(const std::string &figure, const std::string &target, const std::string &why);

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace bench
