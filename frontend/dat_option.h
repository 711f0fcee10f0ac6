// --dat FILE: the DAT files the worker looks saved and flashed images up in (insight/dat.h).
#pragma once

#include "insight/dat.h"

#include <QCommandLineParser>
#include <QString>

// Adds --dat FILE (repeatable).
void add_dat_option(QCommandLineParser &parser);

// Loads every file given with --dat into `dat`. On the first that cannot be read or is not a
// DAT file: false, and `error` names the file and what is wrong with it.
bool load_dat_option(const QCommandLineParser &parser, insight::DatFiles &dat, QString *error);
