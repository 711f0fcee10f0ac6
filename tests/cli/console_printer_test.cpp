// ConsolePrinter on a terminal where the worker draws the progress bar while another thread
// (Ctrl-C handling) prints a line: every line must start on a clean row, never glued to the
// end of a bar.
#include "cli/console_printer.h"
#include "ops/dump_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string contents(FILE *f) {
    std::fflush(f);
    std::rewind(f);
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        all.append(buffer, n);
    return all;
}

TEST(ConsolePrinter, LinesFromAnotherThreadNeverFollowAHalfDrawnBar) {
    // Lines and bar share one stream, as stdout and stderr share one terminal.
    FILE *terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    ConsolePrinter printer(terminal, false, terminal);

    constexpr int rounds = 2000;
    std::thread worker([&] {
        for (int i = 0; i < rounds; ++i)
            printer.progress(i, rounds);
    });
    for (int i = 0; i < rounds / 10; ++i)
        printer.print_err(QStringLiteral("line"));
    worker.join();
    printer.print_verdict(0);

    const std::string out = contents(terminal);
    std::fclose(terminal);
    const std::string clear = "\r\033[K";
    int lines = 0;
    for (size_t at = out.find("line\n"); at != std::string::npos; at = out.find("line\n", at + 1)) {
        ++lines;
        const bool clean_row =
            at == 0 || out[at - 1] == '\n' ||
            (at >= clear.size() && out.compare(at - clear.size(), clear.size(), clear) == 0);
        ASSERT_TRUE(clean_row) << "a line was glued to the bar at byte " << at;
    }
    EXPECT_EQ(lines, rounds / 10);
    EXPECT_NE(out.find(">Failure!\n"), std::string::npos);
    // The verdict leaves no bar behind it.
    EXPECT_EQ(out.rfind(">Failure!\n") + 10, out.size());
}

TEST(ConsolePrinter, AWaitWithoutABarPrintsALineOnlyEveryFiveSeconds) {
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsolePrinter printer(out, false, nullptr);
    for (int s = 0; s <= 12; ++s)
        printer.busy(QStringLiteral("Erasing chip 0"), s);
    // The next wait counts from its own start.
    for (int s = 0; s <= 6; ++s)
        printer.busy(QStringLiteral("Erasing chip 1"), s);
    EXPECT_EQ(contents(out), "Erasing chip 0 (5 s)\nErasing chip 0 (10 s)\nErasing chip 1 (5 s)\n");
    std::fclose(out);
}

// A transfer without a bar (a script, a pipe) says how far it is once it has gone on for 5 s,
// then every 5 s, and each new transfer counts from its own start; -q says nothing.
TEST(ConsolePrinter, ATransferWithoutABarSaysHowFarItIsEveryFiveSeconds) {
    struct Step {
        qint64 ms;
        int done, total;
    };
    const std::vector<Step> steps = {
        {0, 0, 1},
        {0, 0, 4194304},
        {4999, 1048576, 4194304},
        {5000, 1310720, 4194304},
        {9000, 2097152, 4194304},
        {10100, 2359296, 4194304},
        // The next pass: 0 of 1 again, then its own bytes.
        {10200, 0, 1},
        {10200, 8192, 1048576},
        {14000, 524288, 1048576},
        {15300, 1048576, 1048576},
    };
    const struct {
        const char *what;
        int op;
        bool quiet;
        std::string said;
    } cases[] = {
        {"a dump, in bytes", OP_DUMP_4MB, false,
         "1310720 of 4194304 bytes done (31%)\n2359296 of 4194304 bytes done (56%)\n"
         "1048576 of 1048576 bytes done (100%)\n"},
        {"an update, in banks", OP_UPDATE_FIRMWARE, false,
         "1310720 of 4194304 done (31%)\n2359296 of 4194304 done (56%)\n"
         "1048576 of 1048576 done (100%)\n"},
        {"quiet", OP_DUMP_4MB, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FILE *out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ConsolePrinter printer(out, false, nullptr);
        printer.show_rate_for(c.op);
        printer.set_quiet(c.quiet);
        for (const Step &s : steps)
            printer.progress_at(s.ms, s.done, s.total);
        EXPECT_EQ(contents(out), c.said);
        std::fclose(out);
    }
}

TEST(ConsolePrinter, OnATerminalTheWaitIsOnTheBarAndTheLogHasOnlyTheLines) {
    FILE *out = std::tmpfile();
    FILE *terminal = std::tmpfile();
    FILE *log = std::tmpfile();
    ASSERT_TRUE(out && terminal && log);
    ConsolePrinter printer(out, true, terminal);
    printer.set_log(log);
    printer.print_ok(QStringLiteral("Erase chip,please wait..."));
    printer.busy(QStringLiteral("Erasing chip 0"), 7);
    printer.progress(1, 2);
    printer.print_verdict(1);

    EXPECT_EQ(contents(out), "\033[32mErase chip,please wait...\033[0m\n"
                             "\033[32m>Success!\033[0m\n");
    EXPECT_EQ(contents(log), "Erase chip,please wait...\n>Success!\n");
    const std::string drawn = contents(terminal);
    // (The separator between the two is in the locale's encoding.)
    const size_t wait = drawn.find("\rErasing chip 0 ");
    ASSERT_NE(wait, std::string::npos) << drawn;
    EXPECT_EQ(drawn.find(" 7 s\033[K", wait) > wait, true) << drawn;
    EXPECT_NE(drawn.find(" 50%\033[K"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K") << "the verdict clears the bar";
    for (FILE *f : {out, terminal, log})
        std::fclose(f);
}

} // namespace
