// The operations through vantle-cli against vantle-devsim, each against vantle-replay making
// the same system calls with nothing around them (the floor), first with the simulator
// answering 1 ms a request as a real drive does, then at its own speed; what a run spends
// before its first request beyond `vantle-cli --version`; vantle-cli's start-up against a
// program that only links Qt Core; the requests each operation makes; how Dump All grows with
// the size of what it reads; the client's CPU and memory.
//
// The rows at 1 ms a request carry the targets: that is the speed a user waits for. The rows
// at the simulator's own speed (about 0.1 ms a request) are shown without a target: there a
// few hundred microseconds of anything weigh more than any drive lets them.
//
//   vantle-bench-ops [--rounds N] [--only FIGURE [--latency-ms N]] [--keep] [--all-cpus]
//                    [--cli PATH]
//
// --rounds: timing rounds per figure (default 11; three times as many at a drive's latency).
// --only: just the operation figure named (e.g. "Dump 4MB"), or "start-up", or "fixed cost",
// for profiling. --keep: leave the work directories (plan, traces, files) behind and name them,
// so that a profiler can be pointed at the same runs. --cli: measure another build of
// vantle-cli (an older commit, say) against the same replay.
//
// How a figure is taken:
//  1. vantle-cli runs once against a traced simulator; its trace is the request sequence.
//  2. bench/ops/plan.cpp rebuilds every request from the trace into a plan for vantle-replay.
//  3. vantle-replay runs the plan once against a fresh traced simulator; its trace must equal
//     the client's line for line, or the figure fails.
//  4. Timing, against one untraced simulator: a round runs vantle-cli and vantle-replay in
//     turn, k times each (which goes first alternates), wall time from spawn to exit; k is 3,
//     or more for short operations, so that a round lasts about 0.3 s a side. The machine is
//     shared with builds and tests, which slow whole stretches of runs by several times their
//     length; each side's fastest run of the round stands for the round. The ratio is taken per
//     round, then the median over the rounds.
//  5. Each side's start-up (vantle-cli --version, the replay of an empty plan) is timed in the
//     same rounds and taken off its side: that ratio is the one shown and judged. What the
//     client spends between its start-up and its first request is in it, and judged on its own
//     as well (fixed_cost()).
//  6. A ratio below 0.98 says the floor does less than the client somewhere: the row shows
//     "invalid floor" and the run fails. A target inside the ratio's 90% interval counts as
//     met: closer than that, this machine's noise decides.
//
// Everything runs on one CPU (--all-cpus lifts that): the simulator and the program it serves
// then hand each request over on one core. Across the two virtual CPUs of the machine this was
// measured on, each hand-over was a cross-CPU wake-up whose latency, under other sessions'
// builds, went from microseconds to milliseconds for whole stretches of runs, and hit the
// bare replay's tight request loop many times harder than the client's. On one core the
// client's second thread also competes with the simulator, so its cost shows in full.
//
// The simulator runs with its default options: the port is unlocked, writing is enabled by the
// first port command and an erase is ready at the first status poll, so no operation makes any
// of its fixed pauses (busy_wait_ms) and neither side sleeps.
#include "bench/ops/plan.h"
#include "bench/support/bench_support.h"
#include "link/cassette_layout.h"
#include "link/transport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using bench::format;

const std::string devsim_path = VANTLE_DEVSIM_PATH;
std::string cli_path = VANTLE_CLI_PATH;
const std::string replay_path = VANTLE_REPLAY_PATH;
const std::string qt_minimal_path = VANTLE_QT_MINIMAL_PATH;
bool keep_work = false;
constexpr int RUNS_PER_ROUND = 3;
constexpr double ROUND_SECONDS_A_SIDE = 0.3;
// At a drive's latency every run sleeps through its requests' delays, whose wake-ups scatter
// each run by a few percent; more runs bring each side's fastest closer to its floor.
constexpr double LATENCY_ROUND_SECONDS_A_SIDE = 1.5;
constexpr int MOST_RUNS_PER_ROUND = 15;
// The rows at a drive's latency are judged at 2%, about what their rounds' ratios spread over
// on either side; three times the rounds narrow the median's interval to a few tenths of a
// percent.
constexpr int LATENCY_ROUNDS_FACTOR = 3;

constexpr uint32_t MAP_SIZE = MAP_FILE_SIZE;

struct Operation {
    std::string figure;
    std::vector<std::string> devsim_options;
    // vantle-cli's command and files, given the directory its files live in.
    std::function<std::vector<std::string>(const std::string &dir)> command;
    bool save_bulk_runs = false;
    bool loads_rom_and_map = false;
    // Flash keeps the map areas before it erases them (and the chips, which the replay only
    // reads: see operations()); false with --no-backup.
    bool backs_up = true;
    bool loads_sram = false;
};

struct Measured {
    bool ok = false;
    std::string error;
    plan::Counts counts;
    std::vector<double> cli_s, replay_s, ratio; // per round
    // Per round: each program's start-up alone, and the ratio with it taken off both sides.
    std::vector<double> cli_start_s, replay_start_s, ratio_after_start;
    std::vector<double> cpu_s, cpu_share; // per vantle-cli run
    std::vector<long> rss_kb;
};

std::vector<uint8_t> rom_image() {
    return pattern_bytes(ROM_SIZE, 0x5EED);
}

// Files the operations read, the same in every run.
bool write_inputs(const std::string &dir) {
    return bench::write_file(dir + "/rom.bin", rom_image()) &&
           bench::write_file(dir + "/map.bin", pattern_bytes(MAP_SIZE, 77)) &&
           bench::write_file(dir + "/save.bin", pattern_bytes(SRAM_SIZE, 99));
}

std::vector<std::string> cli_argv(const std::string &mount, const std::vector<std::string> &cmd) {
    std::vector<std::string> argv = {cli_path, "--drive", mount};
    argv.insert(argv.end(), cmd.begin(), cmd.end());
    return argv;
}

// Steps 1 to 3: the client's trace, the plan, and the replay's trace checked against it.
bool record(const Operation &op, const std::string &work, std::string *plan_path,
            plan::Counts *counts, std::string *error) {
    const std::string cli_dir = work + "/cli", replay_dir = work + "/replay";
    ::mkdir(cli_dir.c_str(), 0755);
    ::mkdir(replay_dir.c_str(), 0755);
    if (!write_inputs(cli_dir) || !write_inputs(replay_dir)) {
        *error = "cannot write the input files";
        return false;
    }

    std::vector<std::string> client_trace;
    {
        bench::Mount sim;
        if (!sim.start(devsim_path, op.devsim_options, true)) {
            *error = sim.error();
            return false;
        }
        const bench::ChildRun run =
            bench::run_child(cli_argv(sim.mountpoint(), op.command(cli_dir)), work + "/cli.log");
        if (!run.ok) {
            *error = "vantle-cli failed (see its log: exit status " +
                     std::to_string(run.exit_status) + ")";
            return false;
        }
        client_trace = bench::read_lines(sim.trace_path());
    }

    plan::Inputs inputs;
    inputs.save_bulk_runs = op.save_bulk_runs;
    if (op.loads_rom_and_map) {
        inputs.rom = rom_image();
        inputs.map = pattern_bytes(MAP_SIZE, 77);
        inputs.loads = {{"map.bin", MAP_SIZE}, {"rom.bin", ROM_SIZE}};
        // Flash's backup of the map areas, read 256 bytes at a time, kept before they are
        // programmed.
        if (op.backs_up) {
            inputs.backup_bytes = MAP_SIZE;
            inputs.backup_read = 0x0F02;
            inputs.backup_read_len = 256;
        }
        inputs.first_write = 0x1406;
    }
    if (op.loads_sram) {
        inputs.sram = pattern_bytes(SRAM_SIZE, 99);
        inputs.loads = {{"save.bin", SRAM_SIZE}};
        // Write SRAM's backup of the save memory, kept before its first write.
        inputs.backup_bytes = SRAM_SIZE;
        inputs.backup_read = 0x0F09;
        inputs.backup_read_len = 2048;
        inputs.first_write = 0x0F0A;
    }
    std::vector<uint8_t> bytes;
    if (!plan::build(client_trace, inputs, &bytes, counts, error))
        return false;
    *plan_path = work + "/plan.bin";
    if (!bench::write_file(*plan_path, bytes)) {
        *error = "cannot write the plan";
        return false;
    }

    bench::Mount sim;
    if (!sim.start(devsim_path, op.devsim_options, true)) {
        *error = sim.error();
        return false;
    }
    const bench::ChildRun run = bench::run_child(
        {replay_path, *plan_path, sim.mountpoint(), replay_dir}, work + "/replay.log");
    if (!run.ok) {
        *error = "vantle-replay failed";
        return false;
    }
    const std::vector<std::string> replay_trace = bench::read_lines(sim.trace_path());
    if (replay_trace != client_trace) {
        size_t i = 0;
        while (i < replay_trace.size() && i < client_trace.size() &&
               replay_trace[i] == client_trace[i])
            ++i;
        *error = format("the replay's trace differs from the client's at line %zu of %zu", i + 1,
                        client_trace.size());
        return false;
    }
    return true;
}

// `delay_ms` > 0 has the timing simulator answer each request that much later (--delay-ms),
// as a real drive does; the recording runs without it, which does not change the requests.
Measured measure(const Operation &op, int rounds, int delay_ms = 0) {
    Measured m;
    bench::ScratchDir work("ops", keep_work);
    std::string plan_path;
    if (!record(op, work.path(), &plan_path, &m.counts, &m.error))
        return m;

    std::vector<std::string> timing_options = op.devsim_options;
    if (delay_ms > 0)
        timing_options.insert(timing_options.end(), {"--delay-ms", std::to_string(delay_ms)});
    bench::Mount sim;
    if (!sim.start(devsim_path, timing_options, false)) {
        m.error = sim.error();
        return m;
    }
    const std::vector<std::string> cli = cli_argv(sim.mountpoint(), op.command(work.file("cli")));
    const std::vector<std::string> replay = {replay_path, plan_path, sim.mountpoint(),
                                             work.file("replay")};
    // What starting each program costs by itself: vantle-cli loading Qt and parsing its
    // options (--version), vantle-replay with nothing to replay.
    const std::string empty_plan = work.file("empty.plan");
    bench::write_file(empty_plan, {});
    const std::vector<std::string> cli_start = {cli_path, "--version"};
    const std::vector<std::string> replay_start = {replay_path, empty_plan, sim.mountpoint(),
                                                   work.file("replay")};
    bench::run_child(cli); // warm-up: page cache, the simulator's first touches
    const double replay_s = bench::run_child(replay).wall_s;
    const double budget_s = delay_ms > 0 ? LATENCY_ROUND_SECONDS_A_SIDE : ROUND_SECONDS_A_SIDE;
    const int runs =
        std::max(RUNS_PER_ROUND, std::min(MOST_RUNS_PER_ROUND, int(budget_s / replay_s)));
    for (int round = 0; round < rounds; ++round) {
        double best_cli = 1e9, best_replay = 1e9;
        for (int run = 0; run < runs; ++run) {
            bench::ChildRun c, r;
            if ((round * runs + run) % 2 == 0) {
                c = bench::run_child(cli);
                r = bench::run_child(replay);
            } else {
                r = bench::run_child(replay);
                c = bench::run_child(cli);
            }
            if (!c.ok || !r.ok) {
                m.error = c.ok ? "vantle-replay failed" : "vantle-cli failed";
                return m;
            }
            best_cli = std::min(best_cli, c.wall_s);
            best_replay = std::min(best_replay, r.wall_s);
            m.cpu_share.push_back((c.user_s + c.sys_s) / c.wall_s);
            m.cpu_s.push_back(c.user_s + c.sys_s);
            m.rss_kb.push_back(c.max_rss_kb);
        }
        double cli_start_s = 1e9, replay_start_s = 1e9;
        for (int run = 0; run < runs; ++run) {
            cli_start_s = std::min(cli_start_s, bench::run_child(cli_start).wall_s);
            replay_start_s = std::min(replay_start_s, bench::run_child(replay_start).wall_s);
        }
        m.cli_s.push_back(best_cli);
        m.replay_s.push_back(best_replay);
        m.ratio.push_back(best_cli / best_replay);
        m.cli_start_s.push_back(cli_start_s);
        m.replay_start_s.push_back(replay_start_s);
        m.ratio_after_start.push_back((best_cli - cli_start_s) / (best_replay - replay_start_s));
    }
    m.ok = true;
    return m;
}

// How far the median of the rounds can be trusted: a verdict whose interval straddles the
// target says as much about this machine's noise as about the client.
std::string interval_text(const std::vector<double> &ratios) {
    const auto [low, high] = bench::median_interval(ratios, 0.9);
    return format("90%% interval %.3f-%.3f over %zu rounds", low, high, ratios.size());
}

// A client faster than its floor means the floor leaves out something the client does.
constexpr double FLOOR_LIMIT = 0.98;
constexpr double TARGET_AT_LATENCY = 1.02;

// One operation against its floor. `judged`: the target applies (the rows at a drive's
// latency); otherwise the row is shown for information.
void report_against_floor(const std::string &figure, const Measured &m, bool judged,
                          const std::string &measured_extra) {
    const std::string target = judged ? format("<= %.2f", TARGET_AT_LATENCY) : "-";
    if (!m.ok) {
        bench::report_failure(figure, target, m.error);
        return;
    }
    const double ratio = bench::median(m.ratio_after_start);
    const auto interval = bench::median_interval(m.ratio_after_start, 0.9);
    std::fprintf(stderr, "%s: ratio without start-up p10 %.3f, p90 %.3f over %zu rounds\n",
                 figure.c_str(), bench::percentile(m.ratio_after_start, 0.1),
                 bench::percentile(m.ratio_after_start, 0.9), m.ratio.size());
    const std::string measured = format(
        "%.3f (%s; %.1f ms / %.1f ms; %s)", ratio, interval_text(m.ratio_after_start).c_str(),
        bench::median(m.cli_s) * 1e3, bench::median(m.replay_s) * 1e3, measured_extra.c_str());
    if (ratio < FLOOR_LIMIT)
        bench::report_invalid_floor(figure, measured, target);
    else if (!judged)
        bench::report_value(figure, measured, target);
    else
        bench::report(figure, measured, target, interval.first <= TARGET_AT_LATENCY);
}

// At the simulator's own speed: information only.
void report_ratio(const Operation &op, const Measured &m) {
    report_against_floor(
        op.figure + ": vantle-cli / replay, without start-up", m, false,
        m.ok ? format("start-up %.1f / %.1f ms; with it %.3f", bench::median(m.cli_start_s) * 1e3,
                      bench::median(m.replay_start_s) * 1e3, bench::median(m.ratio))
             : std::string());
}

// At a real drive's latency every operation, short ones included, is judged: the client may add
// at most 2% to the replay's time once each side's start-up is taken off.
void report_at_latency(const Operation &op, const Measured &m, int delay_ms) {
    report_against_floor(
        op.figure + format(" at %d ms a request: vantle-cli / replay, without start-up", delay_ms),
        m, true, m.ok ? format("with start-up %.3f", bench::median(m.ratio)) : std::string());
}

// Start-up on its own: vantle-cli --version against a program that only links Qt Core and
// exits, in alternating runs, the fastest of each side standing for the round; the ratio per
// round, then the median. Information: what a user waits for is judged by fixed_cost().
void startup(int rounds) {
    const std::string figure = "start-up: vantle-cli --version / minimal Qt Core program";
    const std::string target = "-";
    const std::vector<std::string> cli = {cli_path, "--version"};
    const std::vector<std::string> minimal = {qt_minimal_path};
    bench::run_child(cli); // warm-up: page cache
    std::vector<double> cli_s, minimal_s, ratio;
    for (int round = 0; round < rounds; ++round) {
        double best_cli = 1e9, best_minimal = 1e9;
        for (int run = 0; run < MOST_RUNS_PER_ROUND; ++run) {
            const bool cli_first = (round * MOST_RUNS_PER_ROUND + run) % 2 == 0;
            const bench::ChildRun a = bench::run_child(cli_first ? cli : minimal);
            const bench::ChildRun b = bench::run_child(cli_first ? minimal : cli);
            const bench::ChildRun &c = cli_first ? a : b;
            const bench::ChildRun &q = cli_first ? b : a;
            if (!c.ok || !q.ok) {
                bench::report_failure(figure, target,
                                      c.ok ? "the minimal Qt program failed" : "vantle-cli failed");
                return;
            }
            best_cli = std::min(best_cli, c.wall_s);
            best_minimal = std::min(best_minimal, q.wall_s);
        }
        cli_s.push_back(best_cli);
        minimal_s.push_back(best_minimal);
        ratio.push_back(best_cli / best_minimal);
    }
    const double r = bench::median(ratio);
    bench::report_value(figure, format("%.3f (%.2f ms / %.2f ms)", r, bench::median(cli_s) * 1e3,
                                       bench::median(minimal_s) * 1e3));
}

// What a run spends before its first request that `vantle-cli --version` does not: options,
// the worker thread, the scan, the device lock. Read SRAM against a traced simulator, the time
// from the spawn to the trace's first line, against --version's whole run, alternating; each
// side's fastest of the round stands for it, the difference per round, then the median.
void fixed_cost(int rounds) {
    const std::string figure = "fixed cost: vantle-cli's first request / vantle-cli --version";
    constexpr double TARGET_MS = 5;
    const std::string target = format("<= %.0f ms more", TARGET_MS);
    bench::Mount sim;
    if (!sim.start(devsim_path, {}, true)) {
        bench::report_failure(figure, target, sim.error());
        return;
    }
    bench::ScratchDir work("fixed");
    const std::vector<std::string> run =
        cli_argv(sim.mountpoint(), {"read-sram", work.file("saved.srm")});
    const std::vector<std::string> version = {cli_path, "--version"};
    bench::run_child(run); // warm-up: page cache, the simulator's first touches
    std::vector<double> first_s, version_s, extra_s;
    for (int round = 0; round < rounds; ++round) {
        double best_first = 1e9, best_version = 1e9;
        for (int k = 0; k < MOST_RUNS_PER_ROUND; ++k) {
            double first = -1;
            bench::ChildRun c, v;
            if ((round * MOST_RUNS_PER_ROUND + k) % 2 == 0) {
                c = bench::run_child_watching(run, sim.trace_path(), &first);
                v = bench::run_child(version);
            } else {
                v = bench::run_child(version);
                c = bench::run_child_watching(run, sim.trace_path(), &first);
            }
            if (!c.ok || !v.ok || first < 0) {
                bench::report_failure(figure, target,
                                      !v.ok   ? "vantle-cli --version failed"
                                      : !c.ok ? "vantle-cli read-sram failed"
                                              : "no request seen in the trace");
                return;
            }
            best_first = std::min(best_first, first);
            best_version = std::min(best_version, v.wall_s);
        }
        first_s.push_back(best_first);
        version_s.push_back(best_version);
        extra_s.push_back((best_first - best_version) * 1e3);
    }
    const double extra = bench::median(extra_s);
    const auto [low, high] = bench::median_interval(extra_s, 0.9);
    bench::report(figure,
                  format("+%.2f ms (90%% interval %.2f-%.2f over %d rounds; %.2f ms / %.2f ms)",
                         extra, low, high, rounds, bench::median(first_s) * 1e3,
                         bench::median(version_s) * 1e3),
                  target, low <= TARGET_MS);
}

std::vector<Operation> operations() {
    std::vector<Operation> ops;
    Operation dump4;
    dump4.figure = "Dump 4MB";
    dump4.command = [](const std::string &d) {
        return std::vector<std::string>{"dump-4mb", d + "/dump4mb.bin"};
    };
    dump4.save_bulk_runs = true;
    ops.push_back(dump4);

    Operation dump_all;
    dump_all.figure = "Dump All (3 games)";
    dump_all.devsim_options = {"--games", "3"};
    dump_all.command = [](const std::string &d) {
        return std::vector<std::string>{"dump-all", d + "/all.sfc"};
    };
    dump_all.save_bulk_runs = true;
    ops.push_back(dump_all);

    // The backups Flash and Write SRAM keep go beside the other host files, on tmpfs: still
    // the client's work, but no disk flush lands in the timing, and no run leaves a file in
    // the user's data folder. The replay saves one of the same size at the same point, the
    // way the client does (a flushed temporary file given a new name in one step).
    Operation flash;
    flash.figure = "Flash 4MB";
    flash.command = [](const std::string &d) {
        // The bench's image is a pattern with no game header: flashed only when forced.
        return std::vector<std::string>{"--backup-dir", d + "/backups", "--force",
                                        "flash",        d + "/rom.bin", d + "/map.bin"};
    };
    flash.loads_rom_and_map = true;
    // Its backup of the chips is read as a verified dump is (both sides make those requests),
    // and stored once: from the second run on, the client finds the same chips in the folder,
    // reading the backup there and comparing it byte for byte, which the replay does not.
    ops.push_back(flash);

    Operation read_sram;
    read_sram.figure = "Read SRAM";
    read_sram.command = [](const std::string &d) {
        return std::vector<std::string>{"read-sram", d + "/saved.srm"};
    };
    read_sram.save_bulk_runs = true;
    ops.push_back(read_sram);

    Operation write_sram;
    write_sram.figure = "Write SRAM";
    write_sram.command = [](const std::string &d) {
        return std::vector<std::string>{"--backup-dir", d + "/backups", "write-sram",
                                        d + "/save.bin"};
    };
    write_sram.loads_sram = true;
    ops.push_back(write_sram);

    // The dumps above read every chunk twice (the default); these read each once.
    Operation dump4_once = dump4;
    dump4_once.figure = "Dump 4MB --single-read";
    dump4_once.command = [](const std::string &d) {
        return std::vector<std::string>{"--single-read", "dump-4mb", d + "/dump4mb.bin"};
    };
    ops.push_back(dump4_once);

    Operation dump_all_once = dump_all;
    dump_all_once.figure = "Dump All (3 games) --single-read";
    dump_all_once.command = [](const std::string &d) {
        return std::vector<std::string>{"--single-read", "dump-all", d + "/all.sfc"};
    };
    ops.push_back(dump_all_once);

    // What the backups cost a user is told by this one beside Flash 4MB at a drive's latency.
    Operation flash_bare = flash;
    flash_bare.figure = "Flash 4MB --no-backup";
    flash_bare.command = [](const std::string &d) {
        return std::vector<std::string>{"--no-backup", "--force", "flash", d + "/rom.bin",
                                        d + "/map.bin"};
    };
    flash_bare.backs_up = false;
    ops.push_back(flash_bare);
    return ops;
}

uint64_t bytes_in_directory(const std::string &dir, const char *suffix) {
    uint64_t total = 0;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return 0;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        struct stat st;
        if (name.size() > std::strlen(suffix) &&
            name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0 &&
            ::stat((dir + "/" + name).c_str(), &st) == 0)
            total += uint64_t(st.st_size);
    }
    ::closedir(d);
    return total;
}

// Dump All of a cassette holding the menu (always 512 KB) and one game of 0.5, 1.5 or 3.5 MB:
// 1, 2 and 4 MB read in all. The three simulators are up at once and the sizes are timed in
// turn, rotating which goes first, three times each per round; the fastest run of each size
// stands for the round, and the ratio 4 MB / 1 MB is taken per round.
void growth(int rounds) {
    const std::string figure = "growth: Dump All of 4 MB / of 1 MB";
    const std::string target = "<= 4.4x";
    const char *size_units[] = {"04", "0C", "1C"}; // 128 KB units: 0.5, 1.5, 3.5 MB
    const uint64_t expected[] = {1u << 20, 2u << 20, 4u << 20};
    bench::Mount sims[3];
    bench::ScratchDir work("growth");
    std::vector<std::string> argv[3];
    for (int s = 0; s < 3; ++s) {
        if (!sims[s].start(devsim_path,
                           {"--games", "1", "--rom-poke", "C62001=01", "--rom-poke",
                            std::string("C62003=") + size_units[s]},
                           false)) {
            bench::report_failure(figure, target, sims[s].error());
            return;
        }
        const std::string dir = work.file(std::to_string(s));
        ::mkdir(dir.c_str(), 0755);
        argv[s] = cli_argv(sims[s].mountpoint(), {"dump-all", dir + "/one.sfc"});
        const bench::ChildRun first = bench::run_child(argv[s]);
        const uint64_t dumped = bytes_in_directory(dir, ".sfc");
        if (!first.ok || dumped != expected[s]) {
            bench::report_failure(figure, target,
                                  format("cassette %d dumped %llu bytes, not %llu", s,
                                         (unsigned long long)dumped,
                                         (unsigned long long)expected[s]));
            return;
        }
    }
    std::vector<double> times[3], ratio;
    for (int round = 0; round < rounds; ++round) {
        double t[3] = {1e9, 1e9, 1e9};
        for (int k = 0; k < 3 * RUNS_PER_ROUND; ++k) {
            const int s = (round + k) % 3;
            const bench::ChildRun run = bench::run_child(argv[s]);
            if (!run.ok) {
                bench::report_failure(figure, target, "vantle-cli failed");
                return;
            }
            t[s] = std::min(t[s], run.wall_s);
        }
        for (int s = 0; s < 3; ++s)
            times[s].push_back(t[s]);
        ratio.push_back(t[2] / t[0]);
    }
    const double r = bench::median(ratio);
    bench::report(figure,
                  format("%.2fx (1 MB %.1f ms, 2 MB %.1f ms, 4 MB %.1f ms)", r,
                         bench::median(times[0]) * 1e3, bench::median(times[1]) * 1e3,
                         bench::median(times[2]) * 1e3),
                  target, r <= 4.4);
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 11;
    std::string only;
    int only_latency_ms = 0;
    bool all_cpus = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--latency-ms") == 0 && i + 1 < argc) {
            only_latency_ms = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep_work = true;
        } else if (std::strcmp(argv[i], "--all-cpus") == 0) {
            all_cpus = true;
        } else if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc) {
            cli_path = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: vantle-bench-ops [--rounds N] [--only FIGURE [--latency-ms N]] [--keep] "
                "[--all-cpus] [--cli PATH]\n");
            return 2;
        }
    }

    if (!all_cpus)
        bench::pin_to_one_cpu_and_say();

    if (only == "start-up") {
        startup(rounds);
        return 0;
    }
    if (only == "fixed cost") {
        fixed_cost(rounds);
        return 0;
    }
    if (!only.empty()) {
        for (const Operation &op : operations()) {
            if (op.figure == only) {
                if (only_latency_ms > 0)
                    report_at_latency(op,
                                      measure(op, rounds * LATENCY_ROUNDS_FACTOR, only_latency_ms),
                                      only_latency_ms);
                else
                    report_ratio(op, measure(op, rounds));
                return 0;
            }
        }
        std::fprintf(stderr, "no operation figure named '%s'\n", only.c_str());
        return 2;
    }

    const std::vector<Operation> ops = operations();
    // First the rows that carry the targets: the operations as a user waits for them.
    constexpr int DRIVE_LATENCY_MS = 1;
    std::vector<Measured> at_latency;
    for (const Operation &op : ops) {
        std::fprintf(stderr, "measuring %s at %d ms a request ...\n", op.figure.c_str(),
                     DRIVE_LATENCY_MS);
        at_latency.push_back(measure(op, rounds * LATENCY_ROUNDS_FACTOR, DRIVE_LATENCY_MS));
        report_at_latency(op, at_latency.back(), DRIVE_LATENCY_MS);
    }
    fixed_cost(rounds);
    {
        // No target: the price of keeping what Flash erases, as the user waits for it.
        const Measured &with = at_latency[2], &without = at_latency[7];
        const std::string figure = "Flash 4MB at 1 ms a request: with the backups / without";
        if (with.ok && without.ok) {
            const double a = bench::median(with.cli_s), b = bench::median(without.cli_s);
            bench::report_value(figure, format("%.2f (%.0f ms / %.0f ms, +%.0f ms)", a / b, a * 1e3,
                                               b * 1e3, (a - b) * 1e3));
        } else {
            bench::report_failure(figure, "-", with.ok ? without.error : with.error);
        }
    }
    const Measured &dump4_at_latency = at_latency[0];
    if (dump4_at_latency.ok) {
        std::vector<double> rss;
        for (long kb : dump4_at_latency.rss_kb)
            rss.push_back(double(kb));
        const double mb = bench::median(rss) / 1024;
        bench::report("memory: vantle-cli peak RSS in Dump 4MB", format("%.1f MB", mb), "<= 40 MB",
                      mb <= 40);
    } else {
        bench::report_failure("memory: vantle-cli peak RSS in Dump 4MB", "<= 40 MB",
                              dump4_at_latency.error);
    }

    // Then, for information, the same at the simulator's own speed.
    startup(rounds);
    std::vector<Measured> results;
    for (const Operation &op : ops) {
        std::fprintf(stderr, "measuring %s ...\n", op.figure.c_str());
        results.push_back(measure(op, rounds));
        report_ratio(op, results.back());
    }

    const Measured &dump4 = results[0];
    const Measured &flash = results[2];
    const Measured &rsram = results[3];
    const Measured &dump4_once = results[5];
    const Measured &flash_bare = results[7];
    const struct {
        const char *figure;
        const Measured &m;
        int reads;
        const char *target;
    } dump_requests[] = {
        {"requests: Dump 4MB", dump4, 1024, "1024 reads (each chunk twice)"},
        {"requests: Dump 4MB --single-read", dump4_once, 512, "512 reads"},
    };
    for (const auto &d : dump_requests) {
        if (d.m.ok)
            bench::report(d.figure,
                          format("%d reads of 8192 bytes (%d requests in all)",
                                 d.m.counts.rom_reads, d.m.counts.requests),
                          d.target, d.m.counts.rom_reads == d.reads);
        else
            bench::report_failure(d.figure, d.target, d.m.error);
    }
    // The backup reads every chunk of both chips twice; the check reads the 4 MB once.
    const struct {
        const char *figure;
        const Measured &m;
        int reads;
        const char *target;
    } flash_requests[] = {
        {"requests: Flash 4MB", flash, 1536, "64 program + 1024 backup + 512 check reads"},
        {"requests: Flash 4MB --no-backup", flash_bare, 512, "64 program + 512 check reads"},
    };
    for (const auto &f : flash_requests) {
        if (f.m.ok)
            bench::report(
                f.figure,
                format("%d program + %d reads of 8192 bytes (%d requests in all)",
                       f.m.counts.program_writes, f.m.counts.rom_reads, f.m.counts.requests),
                f.target, f.m.counts.program_writes == 64 && f.m.counts.rom_reads == f.reads);
        else
            bench::report_failure(f.figure, f.target, f.m.error);
    }
    if (rsram.ok)
        bench::report("requests: Read SRAM",
                      format("%d reads of 2048 bytes (%d requests in all)", rsram.counts.sram_reads,
                             rsram.counts.requests),
                      "32 reads (each chunk twice)", rsram.counts.sram_reads == 32);
    else
        bench::report_failure("requests: Read SRAM", "32 reads (each chunk twice)", rsram.error);

    growth(rounds);

    if (dump4.ok)
        bench::report_value("client CPU (user+sys of vantle-cli) in Dump 4MB",
                            format("%.1f ms, %.0f%% of its wall time",
                                   bench::median(dump4.cpu_s) * 1e3,
                                   bench::median(dump4.cpu_share) * 100));
    else
        bench::report_failure("client CPU in Dump 4MB", "-", dump4.error);
    return 0;
}
