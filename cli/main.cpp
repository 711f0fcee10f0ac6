// vantle-cli: runs one operation on the worker with no window, for scripts and for people
// without a desktop. Log lines go to stdout in order, then the verdict line; with --json they
// go to stderr and stdout carries the JSON document alone.
#include "cli/console_printer.h"
#include "cli/devices.h"
#include "cli/info.h"
#include "cli/json_files.h"
#include "cli/json_summary.h"
#include "cli/options.h"
#include "frontend/dat_option.h"
#include "frontend/front_end.h"
#include "ops/dump_thread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;
constexpr qint64 QUIT_ANYWAY_MS = 3000;
// How often the terminal bar is drawn again while no progress comes, so a stall shows.
constexpr int BAR_REFRESH_MS = 1000;

// Ctrl-C, SIGTERM and SIGHUP reach the main thread through this pipe, one byte (the signal's
// number) each: a signal handler may do nothing more.
int interrupt_pipe[2] = {-1, -1};
// The worker says it has finished through this one, so one poll() waits for either.
int finished_pipe[2] = {-1, -1};

void signal_pipe(int fd) {
    const char byte = 1;
    if (::write(fd, &byte, 1) < 0) {
        // Non-blocking and never full in practice; a lost byte only repeats a wake-up.
    }
}

void on_interrupt(int signal) {
    const char byte = char(signal);
    if (::write(interrupt_pipe[1], &byte, 1) < 0) { // write(2) is async-signal-safe
    }
}

// A write must outlive its terminal: a closed pipe (| head), a hang-up or a polite kill would
// otherwise end the program between an erase and the programming that follows. SIGTERM and
// SIGHUP count as a Ctrl-C; lines to a closed output are dropped, the exit code stays.
bool catch_interrupts() {
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

void drain_pipe(int fd) {
    char drain[16];
    while (::read(fd, drain, sizeof drain) > 0) {
    }
}

// The signals waiting in the interrupt pipe, in order of arrival.
std::vector<int> take_signals() {
    std::vector<int> caught;
    char bytes[16];
    ssize_t n;
    while ((n = ::read(interrupt_pipe[0], bytes, sizeof bytes)) > 0)
        caught.insert(caught.end(), bytes, bytes + n);
    return caught;
}

// Only the help text needs an application object (it names the program from it), so only the
// path that prints it pays for one.
QString help_text(const QCommandLineParser &parser, int argc, char *argv[]) {
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    return parser.helpText();
}

int usage(const QString &problem) {
    std::fprintf(stderr, "vantle-cli: %s\nTry 'vantle-cli --help'.\n",
                 problem.toLocal8Bit().constData());
    return EXIT_USAGE;
}

} // namespace

int main(int argc, char *argv[]) {
    // No QCoreApplication: a run needs no event loop, and on the short operations setting one
    // up and tearing it down was a measurable part of the whole run. It would also have taken
    // on the user's locale, which the text conversions expect; that is done here by hand.
    std::setlocale(LC_ALL, "");
    QCoreApplication::setApplicationName(QStringLiteral("vantle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    add_cli_options(parser);
    CliOptions options;
    QString problem;
    switch (read_cli_options(parser, arguments, options, &problem)) {
    case CliRequest::Usage:
        return usage(problem);
    case CliRequest::Help:
        std::fputs(help_text(parser, argc, argv).toLocal8Bit().constData(), stdout);
        return 0;
    case CliRequest::Version:
        std::printf("vantle-cli %s\n", VANTLE_VERSION);
        return 0;
    case CliRequest::Run:
        break;
    }
    problem = front_end_option_problem(parser);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "vantle-cli: %s\n", problem.toLocal8Bit().constData());
        return EXIT_USAGE;
    }

    // Before any device request: a run should not end for a DAT file that was never good.
    insight::DatFiles dat_files;
    QString dat_error;
    if (!load_dat_option(parser, dat_files, &dat_error)) {
        std::fprintf(stderr, "vantle-cli: %s\n", dat_error.toLocal8Bit().constData());
        return EXIT_USAGE;
    }
    // With --json, stdout carries the document alone; everything else goes to stderr.
    const bool json = options.json;
    FILE *const lines_out = json ? stderr : stdout;
    const bool colour = isatty(fileno(lines_out)) && qEnvironmentVariableIsEmpty("NO_COLOR");
    if (options.op == DESCRIBE_FILES) {
        ConsolePrinter printer(lines_out, colour, nullptr);
        printer.set_quiet(options.quiet);
        return run_info(options.files, dat_files.empty() ? nullptr : &dat_files, json, printer);
    }

    apply_front_end_options(parser);

    const bool progress_bar = isatty(STDERR_FILENO) && !options.quiet;
    ConsolePrinter printer(lines_out, colour, progress_bar ? stderr : nullptr);
    printer.set_quiet(options.quiet);
    printer.show_rate_for(options.op);
    if (!options.log_path.isEmpty()) {
        // Written line by line, not saved at the end: a run that is killed keeps its log.
        FILE *log = std::fopen(QFile::encodeName(options.log_path).constData(), "we");
        if (!log) {
            std::fprintf(stderr, "vantle-cli: cannot write the log %s: %s\n",
                         options.log_path.toLocal8Bit().constData(), std::strerror(errno));
            return 1;
        }
        printer.set_log(log);
    }
    if (options.op == LIST_DEVICES) {
        QJsonArray drives;
        const int status = list_devices(printer, json ? &drives : nullptr);
        if (json) {
            QJsonObject document =
                json_verdict(options.command, status == 0, printer.failure_reason());
            document.insert(QStringLiteral("drives"), drives);
            print_json_document(stdout, document);
        }
        return status;
    }

    const auto worker = std::make_unique<DumpThread>();
    worker->op = options.op;
    worker->verify_reads = !options.single_read;
    if (options.no_backup)
        worker->backup_folder.clear();
    else if (!options.backup_dir.isEmpty())
        worker->backup_folder = QDir(options.backup_dir).absolutePath();
    worker->dat_files = dat_files;
    if (options.op == OP_DUMP_MAP) {
        worker->map_file_name = options.files.at(0);
    } else if (!options.files.isEmpty()) {
        worker->file_name = options.files.at(0);
        if (options.files.size() == 2)
            worker->map_file_name = options.files.at(1);
    }

    // Written by the worker; atomic, as the wait below may end without reading the finish pipe.
    std::atomic<int> verdict{-1};
    // The worker prints its own lines (the printer is thread-safe): a line then costs no
    // wake-up of this thread, and the lines keep the order the worker sent them in.
    const auto direct = Qt::DirectConnection;
    QObject::connect(worker.get(), &DumpThread::msg, &printer, &ConsolePrinter::print_msg, direct);
    QObject::connect(worker.get(), &DumpThread::ok, &printer, &ConsolePrinter::print_ok, direct);
    QObject::connect(worker.get(), &DumpThread::err, &printer, &ConsolePrinter::print_err, direct);
    if (progress_bar)
        QObject::connect(worker.get(), &DumpThread::set_progress, &printer,
                         &ConsolePrinter::progress, direct);
    QObject::connect(worker.get(), &DumpThread::busy, &printer, &ConsolePrinter::busy, direct);
    QObject::connect(
        worker.get(), &DumpThread::error, &printer,
        [&](int err) {
            verdict = err;
            printer.print_verdict(err);
        },
        direct);
    // Appended on the worker's thread, read only once it has ended.
    JsonFiles files;
    if (json)
        files.listen(*worker);

    if (::pipe2(finished_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("vantle-cli: pipe");
        return 1;
    }
    QObject::connect(
        worker.get(), &QThread::finished, &printer, [] { signal_pipe(finished_pipe[1]); }, direct);
    const bool interrupts = catch_interrupts();

    // First Ctrl-C: cancel, where stopping harms nothing (the worker says "Cancelled." and
    // fails) or refuse with the reason. A second one within three seconds quits anyway.
    QElapsedTimer last_interrupt;
    worker->start(QThread::NormalPriority);
    for (;;) {
        pollfd fds[2] = {{finished_pipe[0], POLLIN, 0}, {interrupt_pipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, interrupts ? 2 : 1, progress_bar ? BAR_REFRESH_MS : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break; // nothing left to wait on but the worker itself: wait() below
        }
        if (ready == 0) {
            printer.refresh();
            continue;
        }
        if (fds[0].revents != 0) {
            // Reading the byte (not only seeing it) is what orders the worker's last writes
            // before ours for ThreadSanitizer, which cannot see Qt's own synchronisation.
            drain_pipe(finished_pipe[0]);
            break;
        }
        if (!interrupts || fds[1].revents == 0)
            continue;
        for (int signal : take_signals()) {
            // Only a person presses Ctrl-C twice; a second SIGTERM or SIGHUP is no more
            // deliberate than the first.
            if (signal == SIGINT && last_interrupt.isValid() &&
                last_interrupt.elapsed() < QUIT_ANYWAY_MS) {
                printer.print_err(QStringLiteral("Interrupted again: quitting now."));
                std::_Exit(EXIT_INTERRUPTED);
            }
            if (signal == SIGINT)
                last_interrupt.start();
            const bool refused = !worker->cancellable();
            worker->canceled();
            if (refused && signal == SIGINT)
                printer.print_err(
                    QStringLiteral("Press Ctrl-C again within 3 seconds to quit anyway."));
        }
    }
    worker->wait();
    if (json) {
        QJsonObject document =
            json_verdict(options.command, verdict == 1, printer.failure_reason());
        files.add_to(document, options.op);
        print_json_document(stdout, document);
    }
    // A run that ended without a verdict is a failure, never a success.
    return verdict == 1 ? 0 : 1;
}
