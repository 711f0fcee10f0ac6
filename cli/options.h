// vantle-cli's command line: the commands, the options, and which options each command uses.
// Everything that can be judged before the device is touched is judged here; a problem is a
// usage error (exit status 2).
#pragma once

#include "ops/dump_thread.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Not operations of the worker (below every OP_* code): `devices` only looks at the drives,
// `info` only at files, `backups` only lists the backup folder; `restore` becomes Flash or
// Write SRAM once its set is found.
constexpr int LIST_DEVICES = -1;
constexpr int DESCRIBE_FILES = -2;
constexpr int LIST_BACKUPS = -3;
constexpr int RESTORE_SET = -4;

struct CliOptions {
    QString command;  // as typed: "dump-all", "info", ...
    int op = OP_NONE; // an OP_* code, LIST_DEVICES or DESCRIBE_FILES
    QStringList files;
    QString log_path; // empty: no --log
    bool json = false;
    bool quiet = false;
    bool single_read = false;
    bool no_backup = false;
    QString backup_dir; // empty: the usual folder
    bool force = false; // flash an image that is neither a game nor a cassette image
};

enum class CliRequest { Run, Help, Version, Usage };

// Adds every option, the front ends' shared ones included, and the help text.
void add_cli_options(QCommandLineParser &parser);

// Reads `arguments` (the program's name first). On Usage, `problem` says what is wrong in one
// line, without the program's name.
CliRequest read_cli_options(QCommandLineParser &parser, const QStringList &arguments,
                            CliOptions &options, QString *problem);
