/*
 * Shared groundwork for the benchmark programs: it mounts a simulated file system in a folder of
 * its own, runs child programs and measures them, and turns the timings into statistics and
 * printed rows. Mount and ScratchDir own folders made by mkdtemp and clean up in their
 * destructors. The two run functions share spawn() and take CPU time and peak memory from wait4.
 * The figures then go through percentile() or median_interval() and leave through the report
 * functions, whose tab-separated FIGURE rows share one layout. CPU binding is inherited by
 * children, so it has to come before they are started.
 */
#include "bench/support/bench_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace bench {

namespace {

// The pointers lead into the strings themselves, so argv must outlive the result and stay
// unchanged while it is in use. The closing null is how posix_spawn finds the end of the list.
std::vector<char *> c_argv(std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (std::string &a : argv)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    return args;
}

// Starts argv[0] with stdout and stderr both going to `output`. argv[0] must be a path, since
// posix_spawn does not search PATH.
bool spawn(std::vector<std::string> argv, const std::string &output, pid_t *pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: stderr has to be duplicated after stdout is
    // opened on the file, or it would follow the parent's stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char *> args = c_argv(argv);
    const int rc = posix_spawn(pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

double seconds(const timeval &tv) {
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

} // namespace

Mount::~Mount() {
    stop();
}

bool Mount::start(const std::string &program, const std::vector<std::string> &options, bool trace) {
    // Ends an earlier mount first, because base_ and the paths below it are about to be replaced.
    stop();
    char pattern[] = "/tmp/vantle-bench-sim-XXXXXX";
    if (!::mkdtemp(pattern)) {
        error_ = "mkdtemp failed";
        return false;
    }
    base_ = pattern;
    mountpoint_ = base_ + "/mnt";
    trace_path_ = trace ? base_ + "/trace.log" : std::string();
    ::mkdir(mountpoint_.c_str(), 0755);

    std::vector<std::string> all = options;
    if (trace)
        all.insert(all.begin(), {"--trace", trace_path_});
    if (launcher_.start(program, mountpoint_, base_ + "/ready", base_ + "/mount.log", all))
        return true;
    // Taken before stop() acts on the launcher again.
    error_ = launcher_.error();
    stop();
    return false;
}

void Mount::stop() {
    launcher_.stop();
    // Never walk into a mount that is still there.
    if (!base_.empty() && !sim::Launcher::is_mounted(mountpoint_)) {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
        // Emptied only once the mount is gone, so that a later stop() tries again after an unmount
        // that did not succeed, and does nothing after one that did.
        base_.clear();
    }
}

// The clock starts before the spawn, so wall_s includes creating the process. If the child cannot
// be started or waited for, the run comes back as ChildRun's defaults.
ChildRun run_child(const std::vector<std::string> &argv, const std::string &output) {
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (!spawn(argv, output, &pid))
        return run;
    int status = 0;
    struct rusage usage = {};
    // wait4 reports the usage of this one child, where getrusage(RUSAGE_CHILDREN) would add up all
    // those waited for so far.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    run.wall_s = wall.count();
    // A child ended by a signal has no exit status; -1 stands for it and leaves ok false.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.ok = run.exit_status == 0;
    run.user_s = seconds(usage.ru_utime);
    run.sys_s = seconds(usage.ru_stime);
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

ChildRun run_child_watching(const std::vector<std::string> &argv, const std::string &watched,
                            double *first_write_s) {
    ChildRun run;
    *first_write_s = -1;
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0)
        return run;
    // Watching begins before the child exists, so its first write cannot slip by. `watched` must
    // already be there, or the watch fails and nothing is run.
    if (::inotify_add_watch(notify, watched.c_str(), IN_MODIFY) < 0) {
        ::close(notify);
        return run;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (!spawn(argv, "/dev/null", &pid)) {
        ::close(notify);
        return run;
    }
    // The child's exit is polled between waits; a run that never writes ends the wait too.
    int status = 0;
    struct rusage usage = {};
    bool reaped = false;
    while (*first_write_s < 0 && !reaped) {
        pollfd fd = {notify, POLLIN, 0};
        // An event ends the wait at once, so the 10 ms limits how late an exit is noticed, not how
        // finely the first write is timed. The event is not read: that it is there is enough.
        if (::poll(&fd, 1, 10) > 0) {
            const std::chrono::duration<double> seen = std::chrono::steady_clock::now() - start;
            *first_write_s = seen.count();
            break;
        }
        reaped = ::wait4(pid, &status, WNOHANG, &usage) == pid;
    }
    ::close(notify);
    // A child already reaped in the loop has its status and usage filled in; a second wait for it
    // would fail.
    if (!reaped && ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    run.wall_s = wall.count();
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.ok = run.exit_status == 0;
    run.user_s = seconds(usage.ru_utime);
    run.sys_s = seconds(usage.ru_stime);
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

ScratchDir::ScratchDir(const char *tag, bool keep) : keep_(keep) {
    struct stat st;
    // Prefers the memory-backed /dev/shm, which keeps disk speed out of the timings, and falls
    // back to /tmp. path_ stays empty if mkdtemp fails.
    const bool shm =
        ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0;
    std::string pattern =
        std::string(shm ? "/dev/shm" : "/tmp") + "/vantle-bench-" + tag + "-XXXXXX";
    if (::mkdtemp(&pattern[0]))
        path_ = pattern;
}

ScratchDir::~ScratchDir() {
    if (keep_)
        std::fprintf(stderr, "kept %s\n", path_.c_str());
    else if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

int pin_to_one_cpu() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return -1;
    // Searches from the top, so with CPUs 0 to 3 allowed it binds to 3. Returns the CPU, or -1 on
    // failure.
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return ::sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
    }
    return -1;
}

void pin_to_one_cpu_and_say() {
    const int cpu = pin_to_one_cpu();
    if (cpu < 0)
        std::fprintf(stderr, "could not bind to one CPU; running on all\n");
    else
        std::fprintf(stderr, "bound to CPU %d\n", cpu);
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

// Interpolates linearly between the two nearest sorted values, with p from 0 to 1. For {10, 20,
// 40} and p = 0.9, `at` is 1.8, giving 20 + 20 * 0.8 = 36. The vector is a copy, so the caller's
// order survives the sort.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = p * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

std::pair<double, double> median_interval(std::vector<double> values, double confidence) {
    if (values.empty())
        return {0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The median lies below values[j] when at most j values fall below it: P(B <= j) for
    // B ~ Bin(n, 1/2); the same chance on the other side. The largest j that keeps each side
    // within (1 - confidence) / 2 gives the narrowest such range.
    const double allowed = (1 - confidence) / 2;
    double term = std::pow(0.5, double(n)); // P(B = k)
    double at_most = term;                  // P(B <= k)
    // Too few values for the confidence asked: the full range is the widest answer there is. At
    // 0.95, five values give 1/32 = 0.031 against 0.025 allowed and end here; six give 1/64 and go
    // on.
    if (at_most > allowed)
        return {values.front(), values.back()};
    size_t j = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        // Steps from one binomial term to the next without factorials. For n = 10 at 0.95 the
        // terms are 1/1024, 10/1024 and 45/1024; the sum 11/1024 fits within 0.025 but 56/1024
        // does not, so j = 1 and the result is values[1] to values[8].
        term *= double(n - k + 1) / double(k);
        if (at_most + term > allowed)
            break;
        at_most += term;
        j = k;
    }
    return {values[j], values[n - 1 - j]};
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// False when the file cannot be opened; an empty file gives true and an empty vector.
bool read_file(const std::string &path, std::vector<uint8_t> *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A file that cannot be opened gives the same empty list as an empty one.
std::vector<std::string> read_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void report(const std::string &figure, const std::string &measured, const std::string &target,
            bool met) {
    std::printf("FIGURE\t%s\t%s\t%s\t%s\n", figure.c_str(), measured.c_str(), target.c_str(),
                met ? "met" : "MISSED");
    // Flushed per row, so that a reader on a pipe gets each figure as it is measured.
    std::fflush(stdout);
}

// For a figure without a verdict: the last column holds a dash.
void report_value(const std::string &figure, const std::string &measured,
                  const std::string &target) {
    std::printf("FIGURE\t%s\t%s\t%s\t-\n", figure.c_str(), measured.c_str(), target.c_str());
    std::fflush(stdout);
}

void report_invalid_floor(const std::string &figure, const std::string &measured,
                          const std::string &target) {
    std::printf("FIGURE\t%s\t%s\t%s\tinvalid floor\n", figure.c_str(), measured.c_str(),
                target.c_str());
    std::fflush(stdout);
}

// The reason goes to stderr and into the row's last column, with a dash in place of the
// measurement.
void report_failure(const std::string &figure, const std::string &target, const std::string &why) {
    std::fprintf(stderr, "%s: %s\n", figure.c_str(), why.c_str());
    std::printf("FIGURE\t%s\t-\t%s\tFAILED (%s)\n", figure.c_str(), target.c_str(), why.c_str());
    std::fflush(stdout);
}

// Text beyond 511 characters is cut off.
std::string format(const char *fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

} // namespace bench
