// The two checksums the client computes on its own: the CRC-16/XMODEM that stamps every command
// sector (sector_crc16, over bytes 0-509 of a 512-byte sector) and the CRC-32 of dumped and
// loaded images (crc32_of); and what the dumps and Flash add after each image: its game
// header, checksum, CRC-32, MD5, SHA-1 and SHA-256 (insight::describe_image). Google Benchmark
// times them; the table gets the median of the repetitions.
//
//   vantle-bench-crc [Google Benchmark options]
#include "bench/support/bench_support.h"
#include "insight/describe.h"
#include "insight/hashes.h"
#include "link/transport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

void BM_sector_crc16(benchmark::State &state) {
    std::vector<uint8_t> sector = pattern_bytes(SECTOR_SIZE, 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sector_crc16(sector.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SECTOR_CRC_SPAN);
}
BENCHMARK(BM_sector_crc16);

// A dump's image (4 MB) and one read chunk (8 KB).
void BM_crc32_of(benchmark::State &state) {
    std::vector<uint8_t> data = pattern_bytes(size_t(state.range(0)), 32);
    for (auto _ : state) {
        benchmark::DoNotOptimize(insight::crc32_of(data.data(), data.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_crc32_of)->Arg(8192)->Arg(4 << 20);

// A 4 MB image with no menu: the header search, the checksum and the four hashes, as after a
// Dump 4MB of a single game or before flashing one.
void BM_describe_image(benchmark::State &state) {
    std::vector<uint8_t> data = pattern_bytes(size_t(state.range(0)), 64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            insight::describe_image(QString(), data.data(), data.size(), nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_describe_image)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Passes everything to the console and keeps the median rows for the table.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    // Without colour: its escape codes would end up in front of the FIGURE lines.
    MedianCollector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                bytes_per_second[run.run_name.str()] = run.counters.at("bytes_per_second");
        }
    }
    std::map<std::string, double> bytes_per_second;
};

} // namespace

int main(int argc, char **argv) {
    // Repeated, so that a stretch of load from other work on the machine shows as one slow
    // repetition instead of moving the figure.
    std::vector<char *> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char only_aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, only_aggregates});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    struct Row {
        const char *name, *figure, *target;
        double least;
    };
    const Row rows[] = {
        {"BM_sector_crc16", "CRC-16/XMODEM of a sector (sector_crc16)", ">= 300 MB/s", 300e6},
        {"BM_crc32_of/4194304", "CRC-32 of 4 MB (crc32_of)", ">= 1 GB/s", 1e9},
        {"BM_crc32_of/8192", "CRC-32 of 8 KB (crc32_of)", ">= 1 GB/s", 1e9},
    };
    // The header and hashes of a 4 MB image, as a time: what a dump's last step grows by.
    const auto described = collector.bytes_per_second.find("BM_describe_image/4194304");
    if (described == collector.bytes_per_second.end()) {
        bench::report_failure("Header + CRC-32 + MD5 + SHA-1 + SHA-256 of 4 MB (describe_image)",
                              "<= 50 ms", "not run");
    } else {
        const double ms = 4194304.0 / described->second * 1000.0;
        bench::report("Header + CRC-32 + MD5 + SHA-1 + SHA-256 of 4 MB (describe_image)",
                      bench::format("%.1f ms", ms), "<= 50 ms", ms <= 50.0);
    }
    for (const Row &row : rows) {
        auto it = collector.bytes_per_second.find(row.name);
        if (it == collector.bytes_per_second.end()) {
            bench::report_failure(row.figure, row.target, "not run");
            continue;
        }
        const double rate = it->second;
        bench::report(row.figure,
                      rate >= 1e9 ? bench::format("%.2f GB/s", rate / 1e9)
                                  : bench::format("%.0f MB/s", rate / 1e6),
                      row.target, rate >= row.least);
    }
    return 0;
}
