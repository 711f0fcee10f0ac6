// A test program for skip_verdict_test.cmake: one test of each outcome, chosen by --gtest_filter.
#include <gtest/gtest.h>

TEST(Probe, Passes) {
    EXPECT_EQ(1 + 1, 2);
}

TEST(Probe, Skips) {
    GTEST_SKIP() << "no widget here";
}

TEST(Probe, Fails) {
    ADD_FAILURE() << "fails on purpose";
}
