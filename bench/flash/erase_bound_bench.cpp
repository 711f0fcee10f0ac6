// vantle-bench-erase-bound: vantle-cli flashes against `vantle-devsim --erase-never-ready` with
// the erase wait's real bounds (the tests lower them). The run must end in failure once the
// time bound is spent, neither much later (it would wait the hours the poll count alone
// allows) nor earlier (it would give up on a slow but healthy chip), and must say why.
#include "bench/support/bench_support.h"
#include "link/sequences.h"

#include <cstdio>
#include <string>

int main() {
    using bench::format;
    const std::string figure = "erase that never ends: vantle-cli flash until it gives up";
    const double bound_s = FLASH_ERASE_TIME_LIMIT_MS / 1000.0;
    // The run before and after the wait (the unlock, the backup, the verdict) takes well
    // under a second; status polls take a few milliseconds each.
    const double slack_s = 15;
    const std::string target = format("%.0f s to %.0f s, exit 1", bound_s, bound_s + slack_s);

    bench::ScratchDir dir("erase-bound");
    bench::Mount sim;
    if (!sim.start(VANTLE_DEVSIM_PATH, {"--erase-never-ready"}, false)) {
        bench::report_failure(figure, target, sim.error());
        return 1;
    }
    if (!bench::write_file(dir.file("game.sfc"), pattern_bytes(512 * 1024, 1)) ||
        !bench::write_file(dir.file("game.map"), pattern_bytes(512, 2))) {
        bench::report_failure(figure, target, "cannot write the input files");
        return 1;
    }
    std::fprintf(stderr, "waiting up to %.0f s for the erase to be given up...\n", bound_s);
    const bench::ChildRun run =
        bench::run_child({VANTLE_CLI_PATH, "--drive", sim.mountpoint(), "--no-backup", "flash",
                          dir.file("game.sfc"), dir.file("game.map")},
                         dir.file("out.txt"));

    bool said_why = false, failed = false;
    for (const std::string &line : bench::read_lines(dir.file("out.txt"))) {
        std::fprintf(stderr, "  %s\n", line.c_str());
        said_why = said_why ||
                   line.find(format("still erasing after %.0f s", bound_s)) != std::string::npos;
        failed = failed || line == ">Failure!";
    }
    const bool met = run.exit_status == 1 && failed && said_why && run.wall_s >= bound_s &&
                     run.wall_s <= bound_s + slack_s;
    bench::report(figure, format("%.1f s, exit %d", run.wall_s, run.exit_status), target, met);
    return met ? 0 : 1;
}
