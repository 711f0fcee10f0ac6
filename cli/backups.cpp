/*
 * Lists the backup sets of one folder as console lines and, on request, as JSON. The folder is
 * scanned once for its sets and measured by a separate call; a single loop then prints each set's
 * line and builds its object through backup_set_json(). The caller's object is filled only after
 * that loop, and the status is 0 even when the folder has no sets.
 */
#include "cli/backups.h"

#include "cli/console_printer.h"
#include "ops/backup_set.h"

#include <QDir>
#include <QJsonArray>

QJsonObject backup_set_json(const BackupSet &set) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), set.id);
    o.insert(QStringLiteral("date"), set.when());
    o.insert(QStringLiteral("operation"), set.operation);
    o.insert(QStringLiteral("device"), set.device);
    o.insert(QStringLiteral("cassette"), set.held.json());
    o.insert(QStringLiteral("held"), set.held.held_text());
    o.insert(QStringLiteral("size"), set.size());
    // A set is whole exactly when missing is empty, so a reader finds the "missing" member only
    // beside a false "whole".
    o.insert(QStringLiteral("whole"), set.missing.isEmpty());
    if (!set.missing.isEmpty())
        o.insert(QStringLiteral("missing"), set.missing);
    // The key stays present and is null for a set without a manifest; otherwise the stored name is
    // joined to the set's folder.
    o.insert(QStringLiteral("manifest"), set.manifest.isEmpty()
                                             ? QJsonValue()
                                             : QJsonValue(QDir(set.folder).filePath(set.manifest)));
    if (!set.restores.isEmpty())
        o.insert(QStringLiteral("restores"), set.restores);
    QJsonArray files;
    for (const BackupFile &f : set.files) {
        QJsonObject file;
        file.insert(QStringLiteral("role"), f.role);
        file.insert(QStringLiteral("path"), set.path_of(f));
        file.insert(QStringLiteral("size"), f.size);
        // Both checksums keep their keys and turn null when empty, so no entry carries an empty
        // string as a checksum.
        file.insert(QStringLiteral("crc32"), f.crc32.isEmpty() ? QJsonValue() : f.crc32);
        file.insert(QStringLiteral("sha256"), f.sha256.isEmpty() ? QJsonValue() : f.sha256);
        file.insert(QStringLiteral("shared"), f.shared);
        files.append(file);
    }
    o.insert(QStringLiteral("files"), files);
    return o;
}

int list_backups(const QString &folder, ConsolePrinter &printer, QJsonObject *json) {
    const std::vector<BackupSet> sets = list_backup_sets(folder);
    const qint64 total = backup_folder_size(folder);
    printer.print_msg(QStringLiteral("Backups in %1: %2 set(s), %3 in all.")
                          .arg(QDir::toNativeSeparators(folder))
                          .arg(sets.size())
                          .arg(size_text(total))
                          );
    QJsonArray listed;
    for (const BackupSet &set : sets) {
        // leftJustified() pads to ten characters without cutting: a five-letter operation gets
        // five spaces, and one longer than ten pushes the rest of its line to the right.
        QString line =
            QStringLiteral("%1  %2  %3  the cassette held %4  %5")
                .arg(set.id, set.when(), set.operation.leftJustified(10),
                     set.held.known ? set.held.held_text() : QStringLiteral("(not recorded)"),
                     size_text(set.size()));
        if (!set.missing.isEmpty())
            line += QStringLiteral("  not whole: ") + set.missing;
        printer.print_msg(line);
        listed.append(backup_set_json(set));
    }
    if (json) {
        json->insert(QStringLiteral("folder"), folder);
        json->insert(QStringLiteral("total_size"), total);
        json->insert(QStringLiteral("sets"), listed);
    }
    return 0;
}
