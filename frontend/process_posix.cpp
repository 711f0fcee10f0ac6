#include "frontend/process.h"
#include "frontend/process_stops.h"

#include "ops/host_path.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace process {
namespace {

// Qt's pattern for signals: the handler writes the signal's number into one end of a socket
// pair, which may be all a signal handler does; a notifier on the other end brings it to the
// event loop.
int signal_socket[2] = {-1, -1};
QSocketNotifier *notifier = nullptr;

// stop_waiting_on()'s file, made non-blocking by the handler itself: a write that is waiting
// when the signal comes then returns (with the part written) and stdio's attempt at the rest
// fails, where a flag set later on the main thread would come after stdio had started waiting
// again.
std::atomic<int> no_wait_fd{-1};

void on_stop_signal(int signal) {
    const char byte = char(signal);
    const int saved = errno;
    const int fd = no_wait_fd.load();
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    if (::write(signal_socket[0], &byte, 1) < 0) {
        // Non-blocking and never full in practice; a lost byte only loses a repeated request.
    }
    errno = saved;
}

} // namespace

void stops::collect() {
    if (signal_socket[1] < 0)
        return;
    char bytes[64];
    ssize_t n;
    while ((n = ::read(signal_socket[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            switch (bytes[i]) {
            case SIGINT:
                add(StopRequest::Interrupt);
                break;
            case SIGTERM:
                add(StopRequest::Terminate);
                break;
            case SIGHUP:
                add(StopRequest::HangUp);
                break;
            default:
                break;
            }
        }
    }
}

void stops::attach() {
    if (notifier || signal_socket[1] < 0 || !QCoreApplication::instance())
        return;
    // Lives as long as the process: a signal may come at any time until the exit.
    notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [] { hand_over_stop_requests(); });
}

bool catch_stop_requests() {
    ::signal(SIGPIPE, SIG_IGN);
    if (signal_socket[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_socket) != 0)
        return false;
    stops::attach();
    // No SA_RESTART: a write blocked on a stalled output returns, so the request is seen.
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

void run_ended() {}

bool is_terminal(FILE *stream) {
    return ::isatty(::fileno(stream)) == 1;
}

void write_text(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void write_utf8(FILE *stream, const QByteArray &utf8) {
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
}

FILE *open_for_writing(const QString &path) {
    // Opened without waiting: a FIFO nobody reads is refused at once (ENXIO) instead of
    // holding the program before its first line; writes then wait as usual.
    const int fd = ::open(host_path(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    FILE *file =
        flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

void stop_waiting_on(FILE *stream) {
    no_wait_fd.store(stream ? ::fileno(stream) : -1);
}

} // namespace process
