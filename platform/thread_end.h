// A thread's real end. QThread::wait() returns as soon as run() has returned, while the system
// is still ending the thread: thread-local destructors, the C runtime's and every DLL's
// per-thread clean-up, each under locks of their own. A process that exits in that moment has
// Windows kill the thread where it stands, maybe holding such a lock, which the exit's own
// clean-up may then wait for for ever. The front ends wait for this end before they return
// from main.
// One header, one source per system (thread_end_posix.cpp, thread_end_windows.cpp).
#pragma once

#include <atomic>

class ThreadEnd {
public:
    ThreadEnd() = default;
    ~ThreadEnd();
    ThreadEnd(const ThreadEnd &) = delete;
    ThreadEnd &operator=(const ThreadEnd &) = delete;

    // Called by the thread itself, each time it starts again: the thread wait() waits for.
    void mark_current_thread();
    // Until the thread last marked has ended for the system too; at once when none was, or
    // where the system lets a thread end on its own as the process exits (POSIX).
    void wait();

private:
    // The thread's handle on Windows; POSIX has nothing to wait for and leaves it unused.
    [[maybe_unused]] std::atomic<void *> handle{nullptr};
};
