#include "cli/options.h"

#include "frontend/dat_option.h"
#include "frontend/front_end.h"
#include "ops/host_path.h"
#include "platform/host.h"

#include <QDir>

namespace {

// What each option is for; an option given to a command that has no use for it is refused,
// so that a script never believes it changed something it did not.
enum Use : unsigned {
    NONE = 0,
    DEVICE = 1,  // --drive, --log: every command that looks at the drives
    READS = 2,   // --verify, --single-read
    BACKUPS = 4, // --backup-dir, --no-backup
    DAT = 8,     // --dat: the commands that describe images
    FORCE = 16,  // --force: flash only
    FOLDER = 32, // --backup-dir alone: the commands that read the backup folder
};

struct Command {
    const char *name;
    // An OP_ value goes to the worker; main() handles LIST_DEVICES and DESCRIBE_FILES itself and
    // starts no worker for them.
    int op;
    int files;    // how many file arguments it takes; -1: one or more
    unsigned use; // the options it uses besides --json and --quiet
};

const Command commands[] = {
    {"init", OP_INIT, 0, DEVICE},
    {"update-firmware", OP_UPDATE_FIRMWARE, 0, DEVICE},
    {"dump-all", OP_DUMP_ALL, 1, DEVICE | READS | DAT},
    {"dump-4mb", OP_DUMP_4MB, 1, DEVICE | READS | DAT},
    {"dump-map", OP_DUMP_MAP, 1, DEVICE},
    {"flash", OP_FLASH, 2, DEVICE | BACKUPS | DAT | FORCE},
    {"read-sram", OP_READ_SRAM, 1, DEVICE},
    {"write-sram", OP_WRITE_SRAM, 1, DEVICE | BACKUPS},
    {"devices", LIST_DEVICES, 0, DEVICE},
    {"info", DESCRIBE_FILES, -1, DAT},
    {"backups", LIST_BACKUPS, 0, FOLDER},
    {"restore", RESTORE_SET, 1, DEVICE | FOLDER},
};

const QString log_name = QStringLiteral("log");
const QString verify_name = QStringLiteral("verify");
const QString single_read_name = QStringLiteral("single-read");
const QString backup_dir_name = QStringLiteral("backup-dir");
const QString no_backup_name = QStringLiteral("no-backup");
const QString json_name = QStringLiteral("json");
const QString quiet_name = QStringLiteral("quiet");
const QString force_name = QStringLiteral("force");
// This name and the next are not registered by an addOption() call here, so they must match the
// spelling used where they are. isSet() answers false for a name the parser does not know, and the
// check by group would then let the option through.
const QString drive_name = QStringLiteral("drive");
const QString dat_name = QStringLiteral("dat");

} // namespace

void add_cli_options(QCommandLineParser &parser) {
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
        "  info FILE...          show what each file holds (no device needed)\n"
        "  backups               list the backup sets flash and write-sram kept, newest first\n"
        "  restore ID            put one backup set back into the cassette\n\n"
        "Exit status: 0 success, 1 failure, 2 wrong usage, 130 quit by a second Ctrl-C."));
    add_front_end_options(parser);
    parser.addOption(
        {log_name, QStringLiteral("Also write the log lines into FILE."), QStringLiteral("FILE")});
    parser.addOption(
        {verify_name,
         QStringLiteral("dump-4mb and dump-all read every 8192-byte chunk (and dump-all the "
                        "menu's signature and directory) twice, a third time when the two "
                        "differ, and use only what two reads agree on. This is the default.")});
    parser.addOption(
        {single_read_name,
         QStringLiteral("dump-4mb and dump-all read every chunk (and dump-all the menu's "
                        "signature and directory) once: half the requests, but a garbled reply "
                        "is taken as it came. The log says the dump was not verified.")});
    // Named as the user finds it, not as the folder of whoever runs --help: the manual pages are
    // made from this text on the builder's machine.
    const QString usual_backups = QString::fromUtf8(platform::usual_backup_folder_text());
    parser.addOption(
        {backup_dir_name,
         QStringLiteral("Keep what flash and write-sram overwrite in DIR, where backups and "
                        "restore look for it (default: %1).")
             .arg(usual_backups),
         QStringLiteral("DIR")});
    parser.addOption(
        {no_backup_name, QStringLiteral("Keep no copy of what flash and write-sram overwrite.")});
    parser.addOption(
        {force_name, QStringLiteral("flash takes a ROM file that is neither a game nor a cassette "
                                    "image (no game header found). Never a file shorter than "
                                    "32 KB, nor the map file itself.")});
    add_dat_option(parser);
    parser.addOption(
        {json_name, QStringLiteral("Print only one JSON document, on one line, to stdout: the "
                                   "verdict, every file saved or kept and, after a failure, "
                                   "the reason. The log lines go to stderr.")});
    parser.addOption({{QStringLiteral("q"), quiet_name},
                      QStringLiteral("Print only the red lines and the verdict.")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."),
                                 QStringLiteral("COMMAND [ARGS]"));
}

CliRequest read_cli_options(QCommandLineParser &parser, const QStringList &arguments,
                            CliOptions &options, QString *problem) {
    const auto usage = [&](const QString &what) {
        *problem = what;
        return CliRequest::Usage;
    };
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        return CliRequest::Help;
    if (parser.isSet(QStringLiteral("version")))
        return CliRequest::Version;

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usage(QStringLiteral("no command given"));
    const Command *command = nullptr;
    for (const Command &c : commands) {
        if (args.first() == QLatin1String(c.name))
            command = &c;
    }
    if (!command)
        return usage(QStringLiteral("unknown command '%1'").arg(args.first()));
    const int given = int(args.size()) - 1;
    if (command->files < 0 && given < 1)
        return usage(QStringLiteral("'%1' needs at least one file argument").arg(args.first()));
    if (command->files >= 0 && given < command->files)
        return usage(
            QStringLiteral("'%1' needs %2 file argument(s)").arg(args.first()).arg(command->files));
    if (command->files >= 0 && given > command->files)
        return usage(QStringLiteral("too many arguments for '%1'").arg(args.first()));

    if (parser.isSet(verify_name) && parser.isSet(single_read_name))
        return usage(QStringLiteral("--verify and --single-read cannot be given together"));
    if (parser.isSet(no_backup_name) && parser.isSet(backup_dir_name))
        return usage(QStringLiteral("--no-backup and --backup-dir cannot be given together"));
    const struct {
        const QString &name;
        Use use;
    } used_by[] = {
        {drive_name, DEVICE},
        {log_name, DEVICE},
        {verify_name, READS},
        {single_read_name, READS},
        {backup_dir_name, Use(BACKUPS | FOLDER)},
        {no_backup_name, BACKUPS},
        {dat_name, DAT},
        {force_name, FORCE},
    };
    for (const auto &o : used_by) {
        if (parser.isSet(o.name) && (command->use & o.use) == 0)
            return usage(
                QStringLiteral("'%1' does not use --%2").arg(QLatin1String(command->name), o.name));
    }

    // A file argument names a file: an empty name, or a folder (Dump All would save hidden
    // "._<crc>.sfc" files into it), is a slip of the command line, not something to try.
    const auto not_a_file_name = [](const QString &name) -> QString {
        if (name.isEmpty())
            return QStringLiteral("an empty file name");
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QDir::separator()) ||
            HostFileInfo(name).isDir())
            return QStringLiteral("'%1' is a folder, not a file name").arg(name);
        return QString();
    };
    for (const QString &name : args.mid(1)) {
        const QString wrong = not_a_file_name(name);
        if (!wrong.isEmpty())
            return usage(QStringLiteral("'%1' needs a file: %2").arg(args.first(), wrong));
    }
    if (parser.isSet(log_name)) {
        const QString wrong = not_a_file_name(parser.value(log_name));
        if (!wrong.isEmpty())
            return usage(QStringLiteral("--log needs a file: %1").arg(wrong));
    }

    options.command = QLatin1String(command->name);
    options.op = command->op;
    options.files = args.mid(1);
    options.log_path = parser.value(log_name);
    options.json = parser.isSet(json_name);
    options.quiet = parser.isSet(quiet_name);
    options.single_read = parser.isSet(single_read_name);
    options.no_backup = parser.isSet(no_backup_name);
    options.backup_dir = parser.value(backup_dir_name);
    options.force = parser.isSet(force_name);
    return CliRequest::Run;
}
