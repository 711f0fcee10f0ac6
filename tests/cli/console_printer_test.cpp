// ConsolePrinter on a terminal where the worker draws the progress bar while another thread
// (Ctrl-C handling) prints a line: every line must start on a clean row, never glued to the
// end of a bar.
#include "cli/console_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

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

} // namespace
