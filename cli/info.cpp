/*
 * Reads and describes each file in turn, then sends its lines to the printer and collects its
 * JSON. A file that cannot be read takes the same path with a description of the failure, so it
 * does not stop the files after it.
 */
#include "cli/info.h"

#include "cli/console_printer.h"
#include "cli/json_summary.h"
#include "insight/describe.h"
#include "ops/host_path.h"

#include <QJsonArray>

int run_info(const QStringList &files, const insight::DatFiles *dat, QJsonObject *document,
             ConsolePrinter &printer) {
    QJsonArray described;
    bool all_read = true;
    QString reason; // the first file's that could not be read
    for (const QString &path : files) {
        insight::Description d;
        QByteArray bytes;
        QString why;
        const bool read = read_host_bytes(path, &bytes, &why);
        if (read)
            insight::describe_file(path, bytes, dat, d);
        else
            insight::describe_unreadable(path, why, d);
        all_read = all_read && read;
        for (const insight::Line &line : d.lines) {
            // Takes the first red line of an unreadable file and keeps it; later failures do not
            // replace it.
            if (!read && reason.isEmpty() && line.kind == insight::Line::Err)
                reason = line.text;
            switch (line.kind) {
            case insight::Line::Msg:
                printer.print_msg(line.text);
                break;
            case insight::Line::Ok:
                printer.print_ok(line.text);
                break;
            case insight::Line::Err:
                printer.print_err(line.text);
                break;
            }
        }
        described.append(d.json);
    }
    // The assignment replaces the caller's whole object, so "files" has to be inserted after it.
    if (document) {
        *document = json_verdict(QStringLiteral("info"), all_read, reason);
        document->insert(QStringLiteral("files"), described);
    }
    return all_read ? 0 : 1;
}
