// vantle-cli: runs one operation on the worker with no window, for scripts and for people
// without a desktop. Log lines go to stdout in order, then the verdict line.
#include "cli/console_printer.h"
#include "cli/info.h"
#include "cli/json_summary.h"
#include "cli/run_loop.h"
#include "frontend/dat_option.h"
#include "frontend/front_end.h"
#include "frontend/process.h"
#include "link/scan_report.h"
#include "ops/backup.h"
#include "ops/device_report.h"
#include "ops/dump_thread.h"
#include "ops/host_path.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Not an operation: `devices` only looks at the drives.
constexpr int LIST_DEVICES = 0;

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
    {"devices", LIST_DEVICES, 0},
};

constexpr int EXIT_USAGE = 2;

// Only the help text needs an application object (it names the program from it), so only the
// paths that print it pay for one.
QString help_text(const QCommandLineParser &parser, int argc, char *argv[]) {
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    return parser.helpText();
}

int usage(const QCommandLineParser &parser, const QString &problem, int argc, char *argv[]) {
    std::fprintf(stderr, "vantle-cli: %s\n\n%s", problem.toLocal8Bit().constData(),
                 help_text(parser, argc, argv).toLocal8Bit().constData());
    return EXIT_USAGE;
}

// `devices`: every removable drive with what is on it; 0 when one of them is the device.
int list_devices(ConsolePrinter &printer) {
    const std::vector<DriveReport> reports = scan_report(platform::drive_table());
    const QStringList listing = device_listing(reports);
    for (const QString &line : listing)
        printer.print_msg(line.toHtmlEscaped());
    if (first_device(reports))
        return 0;
    printer.print_err(QStringLiteral("No device."));
    // The listing already says why each removable drive is not the device.
    if (listing.isEmpty()) {
        for (const QString &line : no_device_lines(reports))
            printer.print_msg(line.toHtmlEscaped());
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // No QCoreApplication: a run needs no event loop, and on the short operations setting one
    // up and tearing it down was a measurable part of the whole run. It would also have taken
    // on the user's locale, which the text conversions expect; that is done here by hand.
    std::setlocale(LC_ALL, "");
    QCoreApplication::setApplicationName(QStringLiteral("vantle-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTLE_VERSION));
    // File names as given: on Linux the bytes themselves, on Windows the wide command line.
    const QStringList arguments = program_arguments(argc, argv);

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
        "  write-sram FILE       load FILE into the save memory\n"
        "  devices               list the removable drives and which one is the device\n"
        "  info FILE...          show what each file holds (no device needed)"));
    add_front_end_options(parser);
    const QCommandLineOption log_option(QStringLiteral("log"),
                                        QStringLiteral("Also write the log lines into FILE."),
                                        QStringLiteral("FILE"));
    parser.addOption(log_option);
    const QCommandLineOption verify_option(
        QStringLiteral("verify"),
        QStringLiteral("dump-4mb and dump-all read every 8192-byte chunk twice (a third time "
                       "when the two differ) and save only what two reads agree on."));
    parser.addOption(verify_option);
    const QCommandLineOption backup_dir_option(
        QStringLiteral("backup-dir"),
        QStringLiteral("Keep what Flash and Write SRAM overwrite in DIR (default: %1).")
            .arg(default_backup_folder()),
        QStringLiteral("DIR"));
    const QCommandLineOption no_backup_option(
        QStringLiteral("no-backup"),
        QStringLiteral("Keep no copy of what Flash and Write SRAM overwrite."));
    parser.addOption(backup_dir_option);
    parser.addOption(no_backup_option);
    const QCommandLineOption force_option(
        QStringLiteral("force"),
        QStringLiteral("flash takes a ROM file that is neither a game nor a cassette image (no "
                       "game header found). Never a file shorter than 32 KB or the map file."));
    parser.addOption(force_option);
    add_dat_option(parser);
    const QString json_option = QStringLiteral("json");
    parser.addOption({json_option, QStringLiteral("After the verdict, print a JSON summary of "
                                                  "the files on one line.")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                 QStringLiteral("COMMAND [ARGS]"));
    if (!parser.parse(arguments))
        return usage(parser, parser.errorText(), argc, argv);
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(help_text(parser, argc, argv).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vantle-cli %s\n", VANTLE_VERSION);
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage(parser, QStringLiteral("no command given"), argc, argv);
    const bool info = args.first() == QLatin1String("info");
    if (info && args.size() < 2)
        return usage(parser, QStringLiteral("'info' needs at least one file argument"), argc, argv);
    const Command *command = nullptr;
    for (const Command &c : commands) {
        if (args.first() == QLatin1String(c.name))
            command = &c;
    }
    if (!command && !info)
        return usage(parser, QStringLiteral("unknown command '%1'").arg(args.first()), argc, argv);
    if (command && args.size() - 1 < command->files)
        return usage(
            parser,
            QStringLiteral("'%1' needs %2 file argument(s)").arg(args.first()).arg(command->files),
            argc, argv);
    if (command && args.size() - 1 > command->files)
        return usage(parser, QStringLiteral("too many arguments for '%1'").arg(args.first()), argc,
                     argv);

    // Before any device request: a run should not end for a DAT file that was never good.
    insight::DatFiles dat_files;
    QString dat_error;
    if (!load_dat_option(parser, dat_files, &dat_error)) {
        std::fprintf(stderr, "vantle-cli: %s\n", dat_error.toLocal8Bit().constData());
        return EXIT_USAGE;
    }
    const bool json = parser.isSet(json_option);
    if (info) {
        ConsolePrinter printer(
            stdout, process::is_terminal(stdout) && qEnvironmentVariableIsEmpty("NO_COLOR"),
            nullptr);
        return run_info(args.mid(1), dat_files.empty() ? nullptr : &dat_files, json, printer);
    }

    apply_front_end_options(parser);

    const bool colour = process::is_terminal(stdout) && qEnvironmentVariableIsEmpty("NO_COLOR");
    const bool progress_bar = process::is_terminal(stderr);
    ConsolePrinter printer(stdout, colour, progress_bar ? stderr : nullptr);
    printer.show_rate_for(command->op);
    if (parser.isSet(log_option)) {
        const QString log_path = parser.value(log_option);
        // Written line by line, not saved at the end: a run that is killed keeps its log.
        FILE *log = process::open_for_writing(log_path);
        if (!log) {
            std::fprintf(stderr, "vantle-cli: cannot write the log %s: %s\n",
                         log_path.toLocal8Bit().constData(), std::strerror(errno));
            return 1;
        }
        printer.set_log(log);
    }
    if (command->op == LIST_DEVICES)
        return list_devices(printer);

    const auto worker = std::make_unique<DumpThread>();
    worker->op = command->op;
    worker->verify_reads = parser.isSet(verify_option);
    worker->force_rom = parser.isSet(force_option);
    if (parser.isSet(no_backup_option))
        worker->backup_folder.clear();
    else if (parser.isSet(backup_dir_option))
        worker->backup_folder = QDir(parser.value(backup_dir_option)).absolutePath();
    worker->dat_files = dat_files;
    if (command->op == OP_DUMP_MAP) {
        worker->map_file_name = args.at(1);
    } else if (command->files >= 1) {
        worker->file_name = args.at(1);
        if (command->files == 2)
            worker->map_file_name = args.at(2);
    }

    if (!process::catch_stop_requests()) {
        std::fprintf(stderr, "vantle-cli: cannot wait for the run: %s\n", std::strerror(errno));
        return 1;
    }
    const RunOutcome outcome = run_and_print(*worker, printer, progress_bar);
    if (json)
        print_json_summary(stdout, outcome.verdict == 1, outcome.described);
    process::run_ended();
    // A run that ended without a verdict is a failure, never a success.
    return outcome.verdict == 1 ? 0 : 1;
}
