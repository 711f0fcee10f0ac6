// Copies of what a write is about to overwrite (the cassette's map areas, its save memory),
// kept in a folder of the user's data so that a write that went wrong can be undone by hand.
#pragma once

#include <QByteArray>
#include <QString>

// vantle-client/backups in the user's data folder (user_data_folder(), ops/host_path.h:
// usually ~/.local/share). Empty, with the reason in `why`, when no such folder is known.
QString default_backup_folder(QString *why = nullptr);

// Saves `data` whole or not at all in `folder` (created if missing), under a name with the
// date, the time and `kind`, ending in `suffix` (say "map" and ".map"). Returns the path; on
// failure an empty string, with the reason in `why`.
// `stamp`: the date and time to name it with (backup_timestamp()), so that the files one run
// keeps share it; empty takes the time now.
QString save_backup(const QString &folder, const QString &kind, const QString &suffix,
                    const QByteArray &data, QString *why, const QString &stamp = QString());

// "2026-12-17_13-26-44_": the local date and time, as backups are named.
QString backup_timestamp();

// A backup in `folder` ending in `suffix` that holds exactly `data`; empty when there is none.
QString find_backup(const QString &folder, const QString &suffix, const QByteArray &data);
