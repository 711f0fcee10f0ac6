// vantle-cli backups: the backup sets in the backup folder, newest first; and the look-up of
// the one set `restore` puts back.
#pragma once

#include <QJsonObject>
#include <QString>

class ConsolePrinter;
struct BackupSet;

// Prints one line per set (id, date, operation, what the cassette held, size) after a line
// naming the folder and its total size. `json`, if given, receives "folder", "total_size" and
// "sets". Returns the exit status.
int list_backups(const QString &folder, ConsolePrinter &printer, QJsonObject *json);

// One set's fields, as `backups --json` lists it.
QJsonObject backup_set_json(const BackupSet &set);
