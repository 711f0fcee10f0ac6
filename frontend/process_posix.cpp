#include "frontend/process.h"

#include "ops/host_path.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace process {
namespace {

// One pipe carries both: a zero byte for wake_main(), a signal's number for a signal. A signal
// handler may do nothing more than write(2).
int wake_pipe[2] = {-1, -1};

void on_stop_signal(int signal) {
    const char byte = char(signal);
    const int saved = errno;
    if (::write(wake_pipe[1], &byte, 1) < 0) {
        // Non-blocking and never full in practice; a lost byte only loses a repeated request.
    }
    errno = saved;
}

} // namespace

bool catch_stop_requests() {
    ::signal(SIGPIPE, SIG_IGN);
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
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

void wake_main() {
    const char byte = 0;
    if (::write(wake_pipe[1], &byte, 1) < 0) {
        // Full: the main thread has wake-ups enough waiting already.
    }
}

std::vector<StopRequest> wait_main(int timeout_ms) {
    std::vector<StopRequest> requests;
    pollfd fd = {wake_pipe[0], POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0)
        return requests;
    char bytes[64];
    ssize_t n;
    while ((n = ::read(wake_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            switch (bytes[i]) {
            case SIGINT:
                requests.push_back(StopRequest::Interrupt);
                break;
            case SIGTERM:
                requests.push_back(StopRequest::Terminate);
                break;
            case SIGHUP:
                requests.push_back(StopRequest::HangUp);
                break;
            default:
                break; // a wake-up
            }
        }
    }
    return requests;
}

void run_ended() {}

bool is_terminal(FILE *stream) {
    return ::isatty(::fileno(stream)) == 1;
}

void write_text(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

FILE *open_for_writing(const QString &path) {
    return std::fopen(host_path(path).constData(), "we");
}

} // namespace process
