// Copies of what a write is about to overwrite (the cassette's map areas, its save memory),
// kept in a folder of the user's data so that a write that went wrong can be undone by hand.
#pragma once

#include <QByteArray>
#include <QString>

// vantle-client/backups in the user's data folder ($XDG_DATA_HOME, usually ~/.local/share).
QString default_backup_folder();

// Saves `data` whole or not at all in `folder` (created if missing), under a name with the
// date, the time and `kind`, ending in `suffix` (say "map" and ".map"). Returns the path; on
// failure an empty string, with the reason in `why`.
QString save_backup(const QString &folder, const QString &kind, const QString &suffix,
                    const QByteArray &data, QString *why);
