// What the front ends need from the operating system's process services: the user's (or the
// system's) requests to stop, brought to the main thread's event loop, and whether an output is
// a terminal. One header, one source per system (process_posix.cpp,
// process_windows.cpp), chosen by the build.
#pragma once

#include <QString>

#include <cstdio>
#include <functional>

namespace process {

// Why the run is asked to stop.
enum class StopRequest {
    Interrupt, // Ctrl-C: SIGINT; CTRL_C_EVENT or CTRL_BREAK_EVENT
    Terminate, // a polite kill or the session ending: SIGTERM; CTRL_LOGOFF_EVENT,
               // CTRL_SHUTDOWN_EVENT
    HangUp,    // the terminal went away: SIGHUP; CTRL_CLOSE_EVENT
};

// Once, on the thread whose event loop will hand the stop requests over (the main thread),
// first thing in main (before the application object is made, whose making takes a while:
// requests that come meanwhile wait, and no longer kill the program): routes the stop
// requests away from their default effect, and makes a closed output (| head) cost only the lines
// written to it (SIGPIPE ignored). A write must outlive its terminal: without this a hang-up
// between an erase and the programming that follows would leave the cassette erased. False when
// that could not be done: the caller must not start a run it could not wait for.
bool catch_stop_requests();

// Where the stop requests go from now on: one call per request, oldest first, from that
// thread's event loop. Requests that come while there is no handler wait for the next one.
void set_stop_handler(std::function<void(StopRequest)> handler);

// Hands the handler, now, the requests that came and the event loop has not handed over yet:
// for a thread that was held in a long write (a stalled output) and must answer a Ctrl-C
// before it goes on.
void hand_over_stop_requests();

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

// Writes UTF-8 text that must stay UTF-8 wherever it goes (the --json document): a file or a
// pipe gets the bytes as they are, whatever the locale; a console gets the characters, as
// write_text gives them (a Windows console read the bytes in its own code page: mojibake).
// Not flushed.
void write_utf8(FILE *stream, const QByteArray &utf8);

// Creates or truncates `path` for writing (a log); not inherited by programs started later.
// Null when it cannot, with the reason where link/system_error.h's last_system_error() looks.
FILE *open_for_writing(const QString &path);

// From the first stop request on, a write to `stream` that cannot be taken at once fails
// instead of waiting: a FIFO whose reader stopped reading then cannot hold the program after a
// stop, whether the write was already waiting when the request came or began after it. Only
// for a stream this program opened itself (the log): the setting is shared by every program
// that holds the same open file. Null: none. On Windows it does nothing.
void stop_waiting_on(FILE *stream);

} // namespace process
