// The part of the stop requests both systems share: the requests that came and wait for the
// handler, and the handler. Inside the front-end library only.
#pragma once

#include "frontend/process.h"

namespace process::stops {

// From any thread: `request` came; it waits for hand_over_stop_requests().
void add(StopRequest request);

// One source per system: moves the requests the system has signalled into add() without
// waiting (POSIX: what the signal handler wrote; Windows: nothing, its handler adds at once).
void collect();

// One source per system: once the application object is there, makes its event loop hand the
// requests over as they come (POSIX: the notifier on the signal socket; Windows: the object the
// console handler posts to). Before that they wait.
void attach();

} // namespace process::stops
