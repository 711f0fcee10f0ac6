// What the run says about the images it saves or is about to write (header, checksum, hashes,
// DAT match), and the --dat option through which the front ends give it the DAT files.
#pragma once

#include "insight/dat.h"

#include <QCommandLineParser>
#include <QString>

// Adds --dat FILE (repeatable).
void add_dat_option(QCommandLineParser &parser);

// Loads every file given with --dat into `dat`. On the first that cannot be read or is not a
// DAT file: false, and `error` names the file and what is wrong with it.
bool load_dat_option(const QCommandLineParser &parser, insight::DatFiles &dat, QString *error);
