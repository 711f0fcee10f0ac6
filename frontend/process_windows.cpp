#include "frontend/process.h"
#include "frontend/process_stops.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace process {
namespace {

// Manual-reset: set once by run_ended().
HANDLE ended_event = nullptr;
// On the thread that caught the requests: the requests are handed over from its event loop.
// Made once the application object is there (attach()); until then a request only waits. Set
// on the main thread, read on the console handler's.
std::atomic<QObject *> receiver{nullptr};

void push(StopRequest request) {
    stops::add(request);
    if (QObject *to = receiver.load())
        QMetaObject::invokeMethod(
            to, [] { hand_over_stop_requests(); }, Qt::QueuedConnection);
}

// Runs on a thread the system starts for each event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        push(StopRequest::Interrupt);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        push(event == CTRL_CLOSE_EVENT ? StopRequest::HangUp : StopRequest::Terminate);
        // The process ends as soon as this returns (or when the system's own few seconds run
        // out): holding on here is the only way to let a write finish.
        WaitForSingleObject(ended_event, INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void stops::collect() {}

void stops::attach() {
    // Lives as long as the process: the console may send an event at any time until the exit.
    if (!receiver.load() && QCoreApplication::instance())
        receiver.store(new QObject);
}

bool catch_stop_requests() {
    if (!ended_event)
        ended_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ended_event)
        return false;
    stops::attach();
    return SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

void run_ended() {
    if (ended_event)
        SetEvent(ended_event);
}

namespace {

HANDLE console_of(FILE *stream) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

bool is_terminal(FILE *stream) {
    const HANDLE console = console_of(stream);
    DWORD mode = 0;
    return console && GetConsoleMode(console, &mode) &&
           ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
            SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
}

void write_text(FILE *stream, const QString &text) {
    if (const HANDLE console = console_of(stream)) {
        // What the stream still buffers goes first.
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(console, text.utf16(), DWORD(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void write_utf8(FILE *stream, const QByteArray &utf8) {
    if (console_of(stream)) {
        write_text(stream, QString::fromUtf8(utf8));
        return;
    }
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
}

FILE *open_for_writing(const QString &path) {
    // CreateFileW rather than _wfopen: the CRT keeps its own errno and need not leave the
    // system's code in GetLastError, where the reason is looked up. No security attributes:
    // not inherited by child processes.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    // Text mode, as "w" always gave: each line ends in CR LF.
    const int fd = _open_osfhandle(intptr_t(file), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    FILE *stream = _fdopen(fd, "w");
    if (!stream)
        _close(fd);
    return stream;
}

void stop_waiting_on(FILE *) {}

} // namespace process
