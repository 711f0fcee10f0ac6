// The exit status a test program hands ctest. GoogleTest exits 0 when a test skipped, and ctest
// would count a test that could not run as a pass; here such a run ends with SKIPPED_EXIT, which
// every test is registered with as its SKIP_RETURN_CODE (tests/CMakeLists.txt), so it shows as
// skipped with the reasons printed at the end of its output.
//
// VANTLE_ALLOWED_SKIPS names the skips that still count as passes: GoogleTest names separated by
// ':', with '*' and '?' as in --gtest_filter. CI sets it (.ci/run) to the few tests it cannot run
// anywhere, each with its reason there.
#pragma once

#include <string>

namespace test_support {

constexpr int SKIPPED_EXIT = 77;

// Whether `name` matches one of the ':'-separated patterns.
bool matches_any(const std::string &patterns, const std::string &name);

// Called with RUN_ALL_TESTS()'s result once every test has run: prints the skipped tests with
// their reasons and returns the program's exit status.
int exit_status(int run_all_result);

} // namespace test_support
