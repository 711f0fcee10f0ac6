// vantle-cli: runs one operation on the worker with no window, for scripts and for people
// without a desktop. Log lines go to stdout in order, then the verdict line.
#include "cli/console_printer.h"
#include "ops/dump_thread.h"
#include "ops/front_end.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct Command {
    const char *name;
    int op;
    int files; // how many file arguments it takes
};

const Command commands[] = {
    {"init", OP_INIT, 0},           {"update-firmware", OP_UPDATE_FIRMWARE, 0},
    {"dump-all", OP_DUMP_ALL, 1},   {"dump-4mb", OP_DUMP_4MB, 1},
    {"dump-map", OP_DUMP_MAP, 1},   {"flash", OP_FLASH, 2},
    {"read-sram", OP_READ_SRAM, 1}, {"write-sram", OP_WRITE_SRAM, 1},
};

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_INTERRUPTED = 130;
constexpr qint64 QUIT_ANYWAY_MS = 3000;

// Ctrl-C reaches the event loop through this pipe: a signal handler may do nothing more.
int interrupt_pipe[2] = {-1, -1};

void on_interrupt(int) {
    const char byte = 1;
    if (::write(interrupt_pipe[1], &byte, 1) < 0) {
        // Nothing can be done about it inside a signal handler.
    }
}

bool catch_interrupts() {
    if (::pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0;
}

int usage(const QCommandLineParser &parser, const QString &problem) {
    std::fprintf(stderr, "vantle-cli: %s\n\n%s", problem.toLocal8Bit().constData(),
                 parser.helpText().toLocal8Bit().constData());
    return EXIT_USAGE;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs one operation of the Vantle cassette reader/writer without a window.\n\n"
        "Commands:\n"
        "  init                  unlock the cassette and show its flash ids\n"
        "  update-firmware       update the device's own firmware\n"
        "  dump-all FILE         save every menu entry's ROM as FILE_<crc32>.sfc\n"
        "  dump-4mb FILE         save the whole 4 MB of the cassette into FILE\n"
        "  dump-map FILE         save both map areas (512 bytes) into FILE\n"
        "  flash ROM MAP         write a ROM image and a map file into the cassette\n"
        "  read-sram FILE        save the 32 KB save memory into FILE\n"
        "  write-sram FILE       load FILE into the save memory"));
    add_front_end_options(parser);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                 QStringLiteral("COMMAND [ARGS]"));
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vantle-cli %s\n", VANTLE_VERSION);
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage(parser, QStringLiteral("no command given"));
    const Command *command = nullptr;
    for (const Command &c : commands) {
        if (args.first() == QLatin1String(c.name))
            command = &c;
    }
    if (!command)
        return usage(parser, QStringLiteral("unknown command '%1'").arg(args.first()));
    if (args.size() - 1 < command->files)
        return usage(
            parser,
            QStringLiteral("'%1' needs %2 file argument(s)").arg(args.first()).arg(command->files));
    if (args.size() - 1 > command->files)
        return usage(parser, QStringLiteral("too many arguments for '%1'").arg(args.first()));

    apply_front_end_options(parser);

    // Outlives the event loop: app.exec() returns only after the run has finished.
    const auto owned_worker = std::make_unique<DumpThread>();
    DumpThread *worker = owned_worker.get();
    worker->op = command->op;
    if (command->op == OP_DUMP_MAP) {
        worker->map_file_name = args.at(1);
    } else if (command->files >= 1) {
        worker->file_name = args.at(1);
        if (command->files == 2)
            worker->map_file_name = args.at(2);
    }

    const bool colour = isatty(STDOUT_FILENO) && qEnvironmentVariableIsEmpty("NO_COLOR");
    const bool progress_bar = isatty(STDERR_FILENO);
    ConsolePrinter printer(stdout, colour, progress_bar ? stderr : nullptr);
    int verdict = -1;
    QObject::connect(worker, &DumpThread::msg, &printer, &ConsolePrinter::print_msg);
    QObject::connect(worker, &DumpThread::ok, &printer, &ConsolePrinter::print_ok);
    QObject::connect(worker, &DumpThread::err, &printer, &ConsolePrinter::print_err);
    // Every chunk reports progress; with no bar to draw, delivering it would only wake this
    // thread 512 times a dump for nothing.
    if (progress_bar)
        QObject::connect(worker, &DumpThread::set_progress, &printer, &ConsolePrinter::progress);
    QObject::connect(worker, &DumpThread::error, &printer, [&](int err) {
        verdict = err;
        printer.print_verdict(err);
    });
    QObject::connect(worker, &QThread::finished, &app, [&] {
        // A run that ended without a verdict is a failure, never a success.
        QCoreApplication::exit(verdict == 1 ? 0 : 1);
    });

    // First Ctrl-C: cancel, where stopping harms nothing (the worker says "Cancelled." and
    // fails) or refuse with the reason. A second one within three seconds quits anyway.
    QElapsedTimer last_interrupt;
    std::unique_ptr<QSocketNotifier> interrupts;
    if (catch_interrupts()) {
        interrupts = std::make_unique<QSocketNotifier>(interrupt_pipe[0], QSocketNotifier::Read);
        QObject::connect(interrupts.get(), &QSocketNotifier::activated, &app, [&] {
            char drain[16];
            while (::read(interrupt_pipe[0], drain, sizeof drain) > 0) {
            }
            if (last_interrupt.isValid() && last_interrupt.elapsed() < QUIT_ANYWAY_MS) {
                printer.print_err(QStringLiteral("Interrupted again: quitting now."));
                std::_Exit(EXIT_INTERRUPTED);
            }
            last_interrupt.start();
            if (!worker->cancellable()) {
                worker->canceled();
                printer.print_err(
                    QStringLiteral("Press Ctrl-C again within 3 seconds to quit anyway."));
            } else {
                worker->canceled();
            }
        });
    }

    worker->start(QThread::NormalPriority);
    const int code = app.exec();
    // finished() arrives queued, possibly before the thread has quite wound down.
    worker->wait();
    return code;
}
