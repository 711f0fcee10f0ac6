// What the window and the command-line program share: their options and how they are
// applied before the first run.
#pragma once

#include <QCommandLineParser>

// Adds --drive DIR (repeatable), --help and --version.
void add_front_end_options(QCommandLineParser &parser);

// What is wrong with the options in one line ("--drive /media/x: no such folder"), or an
// empty text. Checked before anything looks at the drives: a mistyped folder must not pass
// for a device that is not plugged in.
QString front_end_option_problem(const QCommandLineParser &parser);

// Hands the --drive directories, if any, to the volume services: they then stand for the
// removable drives D, E, ... and the system's mounts are not consulted.
void apply_front_end_options(const QCommandLineParser &parser);
