/*
 * Turns a finished GoogleTest run into the program's exit status, with a separate status for skips
 * that are not allowed. exit_status() reads the results held by the UnitTest singleton, so it has
 * to run after RUN_ALL_TESTS(). It checks each skipped test's full name with matches_any(), which
 * splits the list and tries the pieces with glob_match().
 */
#include "skip_verdict.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace test_support {

namespace {

// The pattern ends at `end`, the name at its null. A '*' first matches nothing, then takes one
// more character per try: for "P*s" and "Passes" it ends up covering "asse".
bool glob_match(const char *pattern, const char *end, const char *name) {
    if (pattern == end)
        return *name == '\0';
    if (*pattern == '*')
        return glob_match(pattern + 1, end, name) || (*name && glob_match(pattern, end, name + 1));
    if (*name == '\0')
        return false;
    return (*pattern == '?' || *pattern == *name) && glob_match(pattern + 1, end, name + 1);
}

std::string skip_reason(const ::testing::TestResult &result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult &part = result.GetTestPartResult(i);
        if (part.skipped() && part.message()[0] != '\0')
            return part.message();
    }
    return "(no reason given)";
}

} // namespace

bool matches_any(const std::string &patterns, const std::string &name) {
    size_t begin = 0;
    while (begin <= patterns.size()) {
        size_t end = patterns.find(':', begin);
        if (end == std::string::npos)
            end = patterns.size();
        // Empty pieces are passed over, so "A::B" tries just "A" and "B".
        if (end > begin && glob_match(patterns.data() + begin, patterns.data() + end, name.c_str()))
            return true;
        begin = end + 1;
    }
    return false;
}

int exit_status(int run_all_result) {
    // Failure outranks skips, and any nonzero result becomes 1, which keeps it distinct from
    // SKIPPED_EXIT.
    if (run_all_result != 0)
        return 1;
    const char *allowed_env = std::getenv("VANTLE_ALLOWED_SKIPS");
    const std::string allowed = allowed_env ? allowed_env : "";
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    int not_allowed = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &info = *suite.GetTestInfo(t);
            if (!info.result()->Skipped())
                continue;
            const std::string name = std::string(suite.name()) + "." + info.name();
            const bool ok = matches_any(allowed, name);
            if (!ok)
                ++not_allowed;
            std::printf("SKIPPED %s: %s%s\n", name.c_str(), skip_reason(*info.result()).c_str(),
                        ok ? " (allowed by VANTLE_ALLOWED_SKIPS)" : "");
        }
    }
    std::fflush(stdout);
    return not_allowed > 0 ? SKIPPED_EXIT : 0;
}

} // namespace test_support
