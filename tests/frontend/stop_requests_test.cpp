// The stop requests as the front ends get them: signals become calls of the handler on the
// event loop, in order, none lost while no handler is set, and the process survives them.
#include "frontend/process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

using process::StopRequest;

// Runs the event loop until `count` requests have come or two seconds have passed.
std::vector<StopRequest> wait_for(std::vector<StopRequest> &got, size_t count) {
    QElapsedTimer clock;
    clock.start();
    while (got.size() < count && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return got;
}

TEST(StopRequests, SignalsReachTheHandlerInOrderAndWaitWhileThereIsNone) {
    ASSERT_TRUE(process::catch_stop_requests());
    std::vector<StopRequest> got;

    // No handler yet: kept, not lost and not the default (which would end this test).
    ASSERT_EQ(std::raise(SIGHUP), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGPIPE), 0); // ignored outright
    QCoreApplication::processEvents();
    process::set_stop_handler([&](StopRequest r) { got.push_back(r); });
    EXPECT_EQ(wait_for(got, 2),
              (std::vector<StopRequest>{StopRequest::HangUp, StopRequest::Interrupt}));

    // From the event loop alone, and by hand for a thread that cannot return to it.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(wait_for(got, 3).back(), StopRequest::Terminate);
    ASSERT_EQ(std::raise(SIGINT), 0);
    process::hand_over_stop_requests();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got.back(), StopRequest::Interrupt);
    // Handed over once, not again by the loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(got.size(), 4u);

    process::set_stop_handler({});
}

} // namespace
