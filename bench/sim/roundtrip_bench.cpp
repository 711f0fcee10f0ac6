// One request's round trip through vantle-devsim against the same through a FUSE file system
// that does no work: create+write 512 bytes of CMD.CMD, then open T-DRIVER.DMP with O_DIRECT
// and read 1024 bytes.
//
//   vantle-bench-sim [ROUNDS [TRIPS_PER_BATCH]]     (default 30 rounds of 2000 trips)
//
// The machine is shared, so the three file systems are measured in alternating batches and
// the ratio is taken per round (same moment, same load) before the median is taken. This
// program and the file systems it starts run on one CPU: across CPUs each request is a cross-CPU
// wake-up, and on a virtual machine those stall for whole stretches at random.
#include "bench/support/bench_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

uint16_t crc16_xmodem(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A status poll of chip C0: a real request with a single-value reply.
std::vector<uint8_t> status_sector() {
    std::vector<uint8_t> s(512, 0);
    s[0] = 0x5A;
    s[1] = 0x14;
    s[2] = 0x07;
    s[3] = 0xC0;
    const uint16_t crc = crc16_xmodem(s.data(), 510);
    s[510] = static_cast<uint8_t>(crc >> 8);
    s[511] = static_cast<uint8_t>(crc);
    return s;
}

bool round_trip(const std::string &cmd, const std::string &dump,
                const std::vector<uint8_t> &request, void *buffer) {
    const int w = ::open(cmd.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (w < 0)
        return false;
    const bool wrote = ::write(w, request.data(), request.size()) == 512;
    ::close(w);
    const int r = ::open(dump.c_str(), O_RDONLY | O_DIRECT);
    if (r < 0)
        return false;
    const bool read = ::pread(r, buffer, 1024, 0) == 1024;
    ::close(r);
    return wrote && read;
}

// Nanoseconds per round trip over one batch; negative when a trip failed.
double batch(const bench::Mount &mount, int trips, const std::vector<uint8_t> &request,
             void *buffer) {
    const std::string cmd = mount.path("CMD.CMD");
    const std::string dump = mount.path("T-DRIVER.DMP");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < trips; ++i) {
        if (!round_trip(cmd, dump, request, buffer))
            return -1;
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / trips;
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int trips = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    bench::pin_to_one_cpu_and_say();

    bench::Mount null_fs, devsim, traced;
    const std::vector<std::pair<const char *, const bench::Mount *>> systems = {
        {"null fs", &null_fs}, {"vantle-devsim", &devsim}, {"vantle-devsim --trace", &traced}};
    if (!null_fs.start(VANTLE_NULLFS_PATH, {}, false) ||
        !devsim.start(VANTLE_DEVSIM_PATH, {}, false) ||
        !traced.start(VANTLE_DEVSIM_PATH, {}, true)) {
        std::fprintf(stderr, "%s%s%s\n", null_fs.error().c_str(), devsim.error().c_str(),
                     traced.error().c_str());
        return 1;
    }

    const std::vector<uint8_t> request = status_sector();
    void *buffer = std::aligned_alloc(4096, 4096);
    std::vector<std::vector<double>> times(systems.size());
    std::vector<double> ratio, ratio_traced;
    for (size_t s = 0; s < systems.size(); ++s)
        batch(*systems[s].second, trips, request, buffer); // warm-up
    std::vector<size_t> order = {0, 1, 2};
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> t(systems.size());
        for (size_t s : order) {
            t[s] = batch(*systems[s].second, trips, request, buffer);
            if (t[s] < 0) {
                std::fprintf(stderr, "%s: a round trip failed\n", systems[s].first);
                return 1;
            }
            times[s].push_back(t[s]);
        }
        ratio.push_back(t[1] / t[0]);
        ratio_traced.push_back(t[2] / t[0]);
        std::next_permutation(order.begin(), order.end());
    }
    std::free(buffer);

    std::printf("%d rounds of %d round trips each\n", rounds, trips);
    std::printf("%-24s %10s %10s %10s\n", "file system", "p10 us", "median us", "p90 us");
    for (size_t s = 0; s < systems.size(); ++s)
        std::printf("%-24s %10.1f %10.1f %10.1f\n", systems[s].first,
                    bench::percentile(times[s], 0.1) / 1000,
                    bench::percentile(times[s], 0.5) / 1000,
                    bench::percentile(times[s], 0.9) / 1000);
    std::printf("ratio vantle-devsim / null fs, median of rounds: %.3f (p10 %.3f, p90 %.3f; target "
                "<= 1.2)\n",
                bench::percentile(ratio, 0.5), bench::percentile(ratio, 0.1),
                bench::percentile(ratio, 0.9));
    std::printf("ratio with --trace / null fs, median of rounds: %.3f (p10 %.3f, p90 %.3f)\n",
                bench::percentile(ratio_traced, 0.5), bench::percentile(ratio_traced, 0.1),
                bench::percentile(ratio_traced, 0.9));
    // The row bench/run puts in its table.
    std::printf("FIGURE\tsimulator round trip: vantle-devsim / null FUSE fs\t%.3f (%.1f us / %.1f "
                "us)\t<= 1.2\t%s\n",
                bench::percentile(ratio, 0.5), bench::percentile(times[1], 0.5) / 1000,
                bench::percentile(times[0], 0.5) / 1000,
                bench::percentile(ratio, 0.5) <= 1.2 ? "met" : "MISSED");
    return 0;
}
