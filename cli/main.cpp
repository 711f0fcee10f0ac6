// vantle-cli: runs one operation on the worker with no window, for scripts and for people
// without a desktop. Log lines go to stdout in order, then the verdict line; with --json they
// go to stderr and stdout carries the JSON document alone.
#include "cli/backups.h"
#include "cli/console_printer.h"
#include "cli/devices.h"
#include "cli/info.h"
#include "cli/json_files.h"
#include "cli/json_summary.h"
#include "cli/options.h"
#include "cli/run_loop.h"
#include "frontend/dat_option.h"
#include "frontend/front_end.h"
#include "frontend/process.h"
#include "link/system_error.h"
#include "ops/backup.h"
#include "ops/backup_set.h"
#include "ops/dump_thread.h"
#include "ops/host_path.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 2;

int usage(const QString &problem) {
    process::write_text(stderr,
                        QStringLiteral("vantle-cli: %1\nTry 'vantle-cli --help'.\n").arg(problem));
    return EXIT_USAGE;
}

} // namespace

int main(int argc, char *argv[]) {
    // First of all, before the application object (whose making takes milliseconds): a stop
    // request that comes while the run is being set up then waits for it (and ends it with its
    // document), instead of killing the program without a word.
    if (!process::catch_stop_requests()) {
        std::fprintf(stderr, "vantle-cli: cannot wait for the run: %s\n", std::strerror(errno));
        return 1;
    }
    // Its event loop prints what the worker says and answers the stop requests; it also takes
    // on the user's locale, which the text conversions expect.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    // File names as given: on Linux the bytes themselves, on Windows the wide command line.
    const QStringList arguments = program_arguments(argc, argv);

    QCommandLineParser parser;
    add_cli_options(parser);
    CliOptions options;
    QString problem;
    switch (read_cli_options(parser, arguments, options, &problem)) {
    case CliRequest::Usage:
        return usage(problem);
    case CliRequest::Help:
        process::write_text(stdout, parser.helpText());
        return 0;
    case CliRequest::Version:
        std::printf("vantle-cli %s\n", VANTLE_VERSION);
        return 0;
    case CliRequest::Run:
        break;
    }
    // Looks at the folders --drive names. devices does it on its own thread instead, where a
    // stop request still ends it should one of them hang.
    const auto drive_problem = [&] {
        const QString why = front_end_option_problem(parser);
        if (!why.isEmpty())
            process::write_text(stderr, QStringLiteral("vantle-cli: %1\n").arg(why));
        return !why.isEmpty();
    };
    if (options.op != LIST_DEVICES && drive_problem())
        return EXIT_USAGE;

    // With --json, stdout carries the document alone; everything else goes to stderr.
    const bool json = options.json;
    FILE *const lines_out = json ? stderr : stdout;
    const bool colour = process::is_terminal(lines_out) && qEnvironmentVariableIsEmpty("NO_COLOR");
    // What a stop request during a command that changes nothing prints after "Cancelled.".
    const auto stopped_document = [&] {
        if (json)
            print_json_document(stdout,
                                json_verdict(options.command, false, QStringLiteral("Cancelled.")));
    };

    // Before any device request: a run should not end for a DAT file that was never good.
    // Loaded apart, so that a stop request while they load (a FIFO nobody writes waits for
    // ever) ends the program as stopped: nothing has begun.
    insight::DatFiles dat_files;
    QString dat_error;
    bool dat_loaded = true;
    if (parser.isSet(QStringLiteral("dat"))) {
        ConsolePrinter loading(lines_out, colour, nullptr);
        run_apart(
            loading,
            [&] {
                dat_loaded = load_dat_option(parser, dat_files, &dat_error);
                return 0;
            },
            stopped_document);
    }
    if (!dat_loaded) {
        process::write_text(stderr, QStringLiteral("vantle-cli: %1\n").arg(dat_error));
        return EXIT_USAGE;
    }
    if (options.op == DESCRIBE_FILES) {
        ConsolePrinter printer(lines_out, colour, nullptr);
        printer.set_quiet(options.quiet);
        QJsonObject document;
        const int status = run_apart(
            printer,
            [&] {
                return run_info(options.files, dat_files.empty() ? nullptr : &dat_files,
                                json ? &document : nullptr, printer);
            },
            stopped_document);
        if (json)
            print_json_document(stdout, document);
        return status;
    }

    apply_front_end_options(parser);

    const bool progress_bar = process::is_terminal(stderr) && !options.quiet;
    ConsolePrinter printer(lines_out, colour, progress_bar ? stderr : nullptr);
    printer.set_quiet(options.quiet);
    printer.show_rate_for(options.op);
    if (!options.log_path.isEmpty()) {
        // Written line by line, not saved at the end: a run that is killed keeps its log.
        FILE *log = process::open_for_writing(options.log_path);
        if (!log) {
            const QString reason = QStringLiteral("cannot write the log %1: %2")
                                       .arg(options.log_path, system_words(last_system_error()));
            process::write_text(stderr, QStringLiteral("vantle-cli: %1\n").arg(reason));
            if (json)
                print_json_document(stdout,
                                    json_verdict(options.command, false, reason, QString()));
            return 1;
        }
        printer.set_log(log);
        process::stop_waiting_on(log);
    }
    if (options.op == LIST_DEVICES) {
        QJsonArray drives;
        const int status = run_apart(
            printer,
            [&] {
                return drive_problem() ? EXIT_USAGE
                                       : list_devices(printer, json ? &drives : nullptr);
            },
            stopped_document);
        if (status == EXIT_USAGE)
            return status;
        if (json) {
            QJsonObject document =
                json_verdict(options.command, status == 0, QStringLiteral("No device."));
            document.insert(QStringLiteral("drives"), drives);
            print_json_document(stdout, document);
        }
        return status;
    }

    const QString backup_folder = options.backup_dir.isEmpty()
                                      ? default_backup_folder()
                                      : absolute_host_path(options.backup_dir);
    if (options.op == LIST_BACKUPS) {
        QJsonObject listing;
        const int status = run_apart(
            printer,
            [&] { return list_backups(backup_folder, printer, json ? &listing : nullptr); },
            stopped_document);
        if (json) {
            QJsonObject document = json_verdict(options.command, status == 0, QString());
            for (auto it = listing.begin(); it != listing.end(); ++it)
                document.insert(it.key(), it.value());
            print_json_document(stdout, document);
        }
        return status;
    }

    const auto worker = std::make_unique<DumpThread>();
    worker->inputs.op = options.op;
    worker->inputs.verify_reads = !options.single_read;
    worker->inputs.force_rom = options.force;
    if (options.no_backup) {
        worker->inputs.backup_folder.clear();
        worker->inputs.no_backup_folder.clear();
    } else if (!options.backup_dir.isEmpty()) {
        worker->inputs.backup_folder = absolute_host_path(options.backup_dir);
        worker->inputs.no_backup_folder.clear();
    }
    worker->inputs.dat_files = dat_files;
    if (options.op == RESTORE_SET) {
        // The sets are looked for where the new backup goes: the same folder.
        const std::vector<BackupSet> sets = list_backup_sets(backup_folder);
        QString why;
        const BackupSet *set = find_backup_set(sets, options.files.at(0), &why);
        if (!set) {
            const QString line = QStringLiteral("Cannot restore: %1 in %2.")
                                     .arg(why, QDir::toNativeSeparators(backup_folder));
            printer.print_err(line);
            printer.print_verdict(0);
            if (json)
                print_json_document(stdout, json_verdict(options.command, false, line));
            return 1;
        }
        worker->restore(*set);
        printer.show_rate_for(worker->inputs.op);
    } else if (options.op == OP_DUMP_MAP) {
        worker->inputs.map_file_name = options.files.at(0);
    } else if (!options.files.isEmpty()) {
        worker->inputs.file_name = options.files.at(0);
        if (options.files.size() == 2)
            worker->inputs.map_file_name = options.files.at(1);
    }

    // Appended on the worker's thread; read once it has ended, or at a forced quit.
    JsonFiles files;
    if (json)
        files.listen(*worker);

    // A forced quit leaves at once, its document first.
    const auto on_quit = [&](const QString &left) {
        if (!json)
            return;
        QJsonObject document = json_verdict(options.command, false,
                                            QStringLiteral("Quit before the run ended."), left);
        files.add_to(document, options.op, worker->changed_the_device());
        print_json_document(stdout, document);
    };
    const RunOutcome outcome = run_and_print(*worker, printer, progress_bar, on_quit);
    if (json) {
        QJsonObject document =
            json_verdict(options.command, outcome.verdict == 1,
                         outcome.verdict == -1 ? QStringLiteral("The run ended without a verdict.")
                                               : outcome.reason,
                         outcome.left);
        files.add_to(document, worker->inputs.op, worker->changed_the_device());
        print_json_document(stdout, document);
    }
    process::run_ended();
    // A run that ended without a verdict is a failure, never a success.
    return outcome.verdict == 1 ? 0 : 1;
}
