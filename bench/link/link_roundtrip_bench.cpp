// One send_command + read_reply pair (a status poll: 512 bytes to CMD.CMD, 1024 bytes back
// from T-DRIVER.DMP) through vantle-devsim, against a bare loop making the same system calls
// on the same mount: open O_TRUNC, write, fdatasync, close; open O_DIRECT, pread, close.
//
//   vantle-bench-link [ROUNDS [PAIRS_PER_BATCH]]     (default 30 rounds of 2000 pairs)
//
// The machine is shared, so the two loops run in alternating batches and the ratio is taken
// per round (same moment, same load) before the median is taken. Everything runs on one CPU,
// as in the other request benchmarks: cross-CPU wake-ups stall at random on a virtual machine.
// The drive's folder is held, as the worker holds it for every cassette operation.
#include "bench/support/bench_support.h"
#include "link/commands.h"
#include "link/drive.h"
#include "link/transport.h"
#include "platform/volumes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The status poll of chip C0, unstamped: send_command stamps it every time.
void status_sector(uint8_t *s) {
    std::memset(s, 0, SECTOR_SIZE);
    s[1] = GROUP_CASSETTE;
    s[2] = CASSETTE_STATUS;
    s[3] = 0xC0;
}

using Clock = std::chrono::steady_clock;

double per_pair_ns(Clock::time_point start, int pairs) {
    const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
    return spent.count() / pairs;
}

// Negative when a pair failed.
double link_batch(int pairs, uint8_t *reply) {
    uint8_t sector[SECTOR_SIZE];
    const auto start = Clock::now();
    for (int i = 0; i < pairs; ++i) {
        status_sector(sector);
        if (send_command(sector, SECTOR_SIZE) != SECTOR_SIZE ||
            read_reply(0, reply, SINGLE_REPLY_LENGTH) != SINGLE_REPLY_LENGTH)
            return -1;
    }
    return per_pair_ns(start, pairs);
}

double bare_batch(const bench::Mount &sim, int pairs, const uint8_t *request, uint8_t *reply) {
    const std::string cmd = sim.mountpoint() + "/CMD.CMD";
    const std::string dump = sim.mountpoint() + "/T-DRIVER.DMP";
    const auto start = Clock::now();
    for (int i = 0; i < pairs; ++i) {
        const int w = ::open(cmd.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (w < 0)
            return -1;
        const bool sent = ::write(w, request, SECTOR_SIZE) == SECTOR_SIZE && ::fdatasync(w) == 0;
        if (::close(w) != 0 || !sent)
            return -1;
        const int r = ::open(dump.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        if (r < 0)
            return -1;
        const bool got = ::pread(r, reply, SINGLE_REPLY_LENGTH, 0) == SINGLE_REPLY_LENGTH;
        ::close(r);
        if (!got)
            return -1;
    }
    return per_pair_ns(start, pairs);
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    bench::pin_to_one_cpu_and_say();

    bench::Mount sim;
    if (!sim.start(VANTLE_DEVSIM_PATH, {}, false)) {
        std::fprintf(stderr, "vantle-devsim did not mount: %s\n", sim.error().c_str());
        return 1;
    }
    platform::set_drive_override({sim.mountpoint()});
    if (!find_device()) {
        std::fprintf(stderr, "no device on %s\n", sim.mountpoint().c_str());
        return 1;
    }

    const DeviceFolderHold device_folder;
    uint8_t request[SECTOR_SIZE];
    status_sector(request);
    send_command(request, SECTOR_SIZE); // stamped once; the bare loop sends it as it is
    uint8_t *reply = static_cast<uint8_t *>(std::aligned_alloc(4096, 4096));

    link_batch(pairs / 10 + 1, reply); // warm-up
    bare_batch(sim, pairs / 10 + 1, request, reply);
    std::vector<double> link_ns, bare_ns, ratio;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which loop goes first, so neither always runs after the other.
        double l, b;
        if (round % 2 == 0) {
            l = link_batch(pairs, reply);
            b = bare_batch(sim, pairs, request, reply);
        } else {
            b = bare_batch(sim, pairs, request, reply);
            l = link_batch(pairs, reply);
        }
        if (l < 0 || b < 0) {
            std::fprintf(stderr, "a %s pair failed\n", l < 0 ? "link" : "bare");
            return 1;
        }
        link_ns.push_back(l);
        bare_ns.push_back(b);
        ratio.push_back(l / b);
    }
    std::free(reply);
    const double median_ratio = bench::percentile(ratio, 0.5);

    std::printf("%d rounds of %d pairs each, %u cores\n", rounds, pairs,
                std::thread::hardware_concurrency());
    std::printf("%-34s %10s %10s %10s\n", "loop", "p10 us", "median us", "p90 us");
    std::printf("%-34s %10.1f %10.1f %10.1f\n", "bare system calls",
                bench::percentile(bare_ns, 0.1) / 1000, bench::percentile(bare_ns, 0.5) / 1000,
                bench::percentile(bare_ns, 0.9) / 1000);
    std::printf("%-34s %10.1f %10.1f %10.1f\n", "send_command + read_reply",
                bench::percentile(link_ns, 0.1) / 1000, bench::percentile(link_ns, 0.5) / 1000,
                bench::percentile(link_ns, 0.9) / 1000);
    std::printf("ratio link / bare, median of rounds: %.3f (p10 %.3f, p90 %.3f; target <= 1.10)\n",
                bench::percentile(ratio, 0.5), bench::percentile(ratio, 0.1),
                bench::percentile(ratio, 0.9));
    // The row bench/run puts in its table.
    std::printf("FIGURE\tone request: send_command + read_reply / bare calls\t%.3f (%.1f us / "
                "%.1f us)\t<= 1.10\t%s\n",
                median_ratio, bench::percentile(link_ns, 0.5) / 1000,
                bench::percentile(bare_ns, 0.5) / 1000, median_ratio <= 1.10 ? "met" : "MISSED");
    platform::set_drive_override({});
    return 0;
}
