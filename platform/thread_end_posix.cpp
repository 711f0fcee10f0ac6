#include "platform/thread_end.h"

// exit() on POSIX kills no thread: one still ending runs to its end beside the exit, taking
// and leaving its locks as usual, so there is nothing to wait for.
ThreadEnd::~ThreadEnd() = default;

void ThreadEnd::mark_current_thread() {}

void ThreadEnd::wait() {}
