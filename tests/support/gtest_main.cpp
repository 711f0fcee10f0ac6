#include "skip_verdict.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return test_support::exit_status(RUN_ALL_TESTS());
}
