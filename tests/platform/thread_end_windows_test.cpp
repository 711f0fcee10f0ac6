// A thread's end as the system sees it: after its thread-local destructors, which run once
// QThread::wait() or a flag set at the end of the thread's function has long said it is done.
#include "platform/thread_end.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> cleaned_up{false};

struct SlowCleanUp {
    ~SlowCleanUp() {
        Sleep(300);
        cleaned_up.store(true);
    }
};

TEST(ThreadEnd, WaitsForTheThreadLocalDestructorsAfterTheFunctionReturned) {
    ThreadEnd end;
    std::atomic<bool> returned{false};
    std::thread([&] {
        thread_local SlowCleanUp clean_up;
        (void)&clean_up;
        end.mark_current_thread();
        returned.store(true);
    }).detach();
    while (!returned.load())
        Sleep(1);
    // What QThread::wait() would say now: the function is done, its clean-up is not.
    EXPECT_FALSE(cleaned_up.load());
    end.wait();
    EXPECT_TRUE(cleaned_up.load());
    // Nothing marked since: at once.
    end.wait();
}

} // namespace
