// A status poll that cannot get an answer gives up at once instead of spending the whole
// poll budget on a device that is gone.
#include "tests/link/sectors.h"
#include "tests/support/poll_limit.h"

#include "link/sequences.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the requests written to CMD.CMD (one close after writing per request).
class RequestCounter {
public:
    explicit RequestCounter(const std::string &dir) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(fd_, 0);
        // Opens are watched too, so that no two closes in a row look alike: inotify merges
        // an event with an identical one still unread before it.
        EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_OPEN), 0);
    }
    ~RequestCounter() { ::close(fd_); }

    int requests() {
        int count = 0;
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                if ((event.mask & IN_CLOSE_WRITE) && event.len &&
                    std::strcmp(buffer + at + sizeof event, "CMD.CMD") == 0)
                    ++count;
                at += sizeof event + event.len;
            }
        }
    }

private:
    int fd_ = -1;
};

TEST(FlashWaitWithinEraseLimit, StopsAtTheFirstUnansweredPoll) {
    struct Case {
        const char *what;
        bool reply_file;
        uint8_t status;
        FlashWait result;
        int requests;
    };
    const Case cases[] = {
        {"ready at once", true, 0x80, FlashWait::Ready, 1},
        {"busy until the budget is spent", true, 0x7F, FlashWait::PollLimit, 1 + 20},
        {"no reply can be read", false, 0x00, FlashWait::NoAnswer, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive drive;
        drive.make_current();
        drive.set_reply({c.status});
        if (!c.reply_file)
            drive.remove("T-DRIVER.DMP");
        RequestCounter counter(drive.path());
        {
            const PollLimit limit(20);
            EXPECT_EQ(flash_wait_within_erase_limit(0xC0), c.result);
        }
        EXPECT_EQ(counter.requests(), c.requests);
    }
}

} // namespace
