// `vantle-cli info FILE...`: what each file holds, read from the file alone (no device).
#pragma once

#include <QStringList>

class ConsolePrinter;

namespace insight {
class DatFiles;
}

// Prints each file's lines through `printer` and, with `json`, one JSON document after them.
// Returns the exit status: 0 when every file could be read, 1 otherwise.
int run_info(const QStringList &files, const insight::DatFiles *dat, bool json,
             ConsolePrinter &printer);
