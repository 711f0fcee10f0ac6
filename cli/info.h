// `vantle-cli info FILE...`: what each file holds, read from the file alone (no device).
#pragma once

#include <QJsonObject>
#include <QStringList>

class ConsolePrinter;

namespace insight {
class DatFiles;
}

// Prints each file's lines through `printer` and, with `document` not null, fills it with the
// JSON document (printed by the caller). Returns the exit status: 0 when every file could be
// read, 1 otherwise.
int run_info(const QStringList &files, const insight::DatFiles *dat, QJsonObject *document,
             ConsolePrinter &printer);
