// Backup sets: what one Flash or Write SRAM kept before it overwrote anything, described by a
// small JSON manifest beside the files, so that a set can be listed and put back in one step.
// A chip image already kept by an earlier set is referenced, not copied: every set is whole.
// Backups kept before manifests existed are listed too, paired by their date and time.
#pragma once

#include "ops/cassette_contents.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct BackupFile {
    QString role; // "map" (the map areas), "chips" (the flash chips), "save" (the save memory)
    QString name; // in the set's folder
    qint64 size = 0;
    QString crc32, sha256; // empty for a backup kept before manifests existed
    bool shared = false;   // kept by an earlier set, referenced by this one
};

struct BackupSet {
    QString folder;
    QString id;          // "2027-01-04_13-07-25", "-2" after it where two sets share a second
    QString stamp;       // the date and time in the files' names: "2027-01-04_13-07-25"
    qint64 saved_ms = 0; // when the manifest was made, to order sets of one second; 0: unknown
    QString operation;   // "flash" or "write-sram"
    QString device;      // the device's identity; empty when not recorded
    CassetteContents held;
    QString restores; // the set this set's run put back, if any
    std::vector<BackupFile> files;
    QString manifest; // its file name; empty for a set paired from older files
    // Why the set cannot be put back (a file it needs was never kept); empty when whole.
    QString missing;

    // The files' sizes added up, shared ones included: what putting it back takes.
    qint64 size() const;
    const BackupFile *file(const QString &role) const;
    QString path_of(const BackupFile &file) const;
    // "2027-01-04 13:07:25"
    QString when() const;
};

// The entry for the file at `path`, which holds `data`.
BackupFile backup_file(const QString &role, const QString &path, const QByteArray &data,
                       bool shared);

// The manifest of `set`, saved whole or not at all in set.folder under "STAMP_OPERATION_LABEL.json"
// (the label says what the cassette held). Returns its path; empty, with the reason in `why`.
QString save_manifest(BackupSet &set, QString *why);

// The id the set described by the manifest `name` in `folder` is listed under.
QString backup_set_id(const QString &folder, const QString &name);

// Every set in `folder`, newest first.
std::vector<BackupSet> list_backup_sets(const QString &folder);

// The set named `id` (or the one set whose id starts with it); null, with the reason in `why`.
const BackupSet *find_backup_set(const std::vector<BackupSet> &sets, const QString &id,
                                 QString *why);

// Whether the set's files are there and hold what was kept: an empty text, or why not. Reads
// every file whole.
QString check_backup_set(const BackupSet &set);

// The size of every file in `folder`.
qint64 backup_folder_size(const QString &folder);

// "512 bytes", "32 KB", "2.0 MB"
QString size_text(qint64 bytes);
