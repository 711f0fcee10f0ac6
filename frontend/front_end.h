// What the window and the command-line program share: their options and how they are
// applied before the first run.
#pragma once

#include <QCommandLineParser>

// Adds --drive DIR (repeatable), --help and --version.
void add_front_end_options(QCommandLineParser &parser);

// Hands the --drive directories, if any, to the volume services: they then stand for the
// removable drives D, E, ... and the system's mounts are not consulted.
void apply_front_end_options(const QCommandLineParser &parser);
