// What the front ends need from the operating system's process services: a main thread that
// sleeps until the worker wakes it or until the user (or the system) asks the run to stop, and
// whether an output is a terminal. One header, one source per system (process_posix.cpp,
// process_windows.cpp), chosen by the build.
#pragma once

#include <QString>

#include <cstdio>
#include <vector>

namespace process {

// Why the run is asked to stop.
enum class StopRequest {
    Interrupt, // Ctrl-C: SIGINT; CTRL_C_EVENT or CTRL_BREAK_EVENT
    Terminate, // a polite kill or the session ending: SIGTERM; CTRL_LOGOFF_EVENT,
               // CTRL_SHUTDOWN_EVENT
    HangUp,    // the terminal went away: SIGHUP; CTRL_CLOSE_EVENT
};

// Once, before the worker starts: sets up the wake-up channel, routes the stop requests to it
// instead of letting them end the process, and makes a closed output (| head) cost only the
// lines written to it (SIGPIPE ignored). A write must outlive its terminal: without this a
// hang-up between an erase and the programming that follows would leave the cassette erased.
// False when that could not be done: the caller must not start a run it could not wait for.
bool catch_stop_requests();

// From any thread: ends the main thread's current wait, or the next one.
void wake_main();

// Sleeps until wake_main(), a stop request or `timeout_ms` (negative: no limit). Returns the
// stop requests that came since the last call, oldest first.
std::vector<StopRequest> wait_main(int timeout_ms);

// The run has ended and the program is about to exit. On Windows a console being closed ends
// the process as soon as its handler returns, so the handler waits for this.
void run_ended();

// Whether `stream` is a terminal that shows the escape codes of colours and of the progress
// line as such. On Windows a console is asked to take them first (Windows 10 on); one that
// cannot does not count.
bool is_terminal(FILE *stream);

// Writes `text` as its reader will read it. A console gets the characters themselves (on
// Windows through WriteConsoleW, whatever its code page: the ANSI bytes of "é" showed as
// another letter there); a file or a pipe gets the text in the locale's encoding on POSIX
// and in UTF-8 on Windows, where the ANSI code page cannot hold every file name. Not
// flushed.
void write_text(FILE *stream, const QString &text);

// Creates or truncates `path` for writing (a log); not inherited by programs started later.
FILE *open_for_writing(const QString &path);

} // namespace process
