// The judgement the run makes from its device calls' statuses: gone at once when the files
// went, after a long enough run of nothing but I/O errors when the drive was pulled out while
// mounted, and never from one I/O error or from errors that something else broke up.
#include "ops/device_answers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void answer(DeviceAnswers &answers, const LinkStatus &status) {
    *answers.call() = status;
}

TEST(DeviceAnswers, GoneOnlyWhenTheStatusesSaySo) {
    const LinkStatus io = link_failure(EIO);
    const LinkStatus fine;
    struct Case {
        const char *what;
        std::vector<LinkStatus> before; // before the wait of IO_ERRORS_GONE_MS
        std::vector<LinkStatus> after;
        bool gone;
    };
    const std::vector<LinkStatus> io_run(IO_ERRORS_GONE_CALLS - 1, io);
    const Case cases[] = {
        {"the files went", {link_failure(ENODEV, true)}, {}, true},
        {"nothing but I/O errors, long enough", io_run, {io}, true},
        {"as many I/O errors, too soon", io_run, {}, false},
        {"one call answered in between", io_run, {fine, io}, false},
        {"another error in between", io_run, {link_failure(EROFS), io}, false},
        {"a drive that refuses writes", {link_failure(EROFS), link_failure(EROFS)}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceAnswers answers;
        for (const LinkStatus &s : c.before)
            answer(answers, s);
        if (!c.after.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(IO_ERRORS_GONE_MS + 50));
        for (const LinkStatus &s : c.after)
            answer(answers, s);
        EXPECT_EQ(answers.gone(), c.gone);
    }
}

// A restarting device answers I/O errors for a while; once it is found again they are over,
// and the next failed call starts a new count instead of making the device gone at once.
TEST(DeviceAnswers, ForgottenOnceTheDeviceIsFoundAgain) {
    DeviceAnswers answers;
    for (int i = 0; i < IO_ERRORS_GONE_CALLS; ++i)
        answer(answers, link_failure(EIO));
    std::this_thread::sleep_for(std::chrono::milliseconds(IO_ERRORS_GONE_MS + 50));
    answers.forget();
    answer(answers, link_failure(EIO));
    EXPECT_FALSE(answers.gone());
}

// The line about a failure gives the reason of the call that failed, not of a later one that
// went through; and a drive that refuses writes is told from one that is gone.
TEST(DeviceAnswers, KeepTheLatestFailure) {
    DeviceAnswers answers;
    answer(answers, link_failure(EROFS));
    answer(answers, LinkStatus());
    EXPECT_TRUE(answers.last().ok());
    EXPECT_EQ(answers.last_failure().error, EROFS);
    EXPECT_TRUE(answers.refuses_writes());
    answer(answers, link_failure(ENODEV, true));
    EXPECT_FALSE(answers.refuses_writes());
    EXPECT_TRUE(answers.gone());
}

} // namespace
