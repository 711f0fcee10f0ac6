#include "platform/thread_end.h"

#include <windows.h>

ThreadEnd::~ThreadEnd() {
    if (void *left = handle.exchange(nullptr))
        CloseHandle(left);
}

void ThreadEnd::mark_current_thread() {
    // A handle of its own, taken now: it names this thread even after its id is reused.
    HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    if (void *earlier = handle.exchange(self))
        CloseHandle(earlier);
}

void ThreadEnd::wait() {
    if (void *thread = handle.exchange(nullptr)) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}
