/*
 * Describes the files one after another, printing each one's lines as soon as they are known and
 * collecting its JSON object for a single document at the end.
 */
#include "cli/info.h"

#include "cli/console_printer.h"
#include "cli/json_summary.h"
#include "insight/describe.h"

#include <QJsonArray>

int run_info(const QStringList &files, const insight::DatFiles *dat, bool json,
             ConsolePrinter &printer) {
    QJsonArray described;
    bool all_read = true;
    for (const QString &path : files) {
        insight::Description d;
        // A file that fails does not stop the loop: its lines and JSON are still used, and the
        // exit status becomes 1.
        if (!insight::describe_file(path, dat, d))
            all_read = false;
        for (const insight::Line &line : d.lines) {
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
    if (json) {
        QJsonObject document =
            json_verdict(QStringLiteral("info"), all_read, printer.failure_reason());
        document.insert(QStringLiteral("files"), described);
        // Goes to stdout whatever stream the printer has, so with `json` the caller must give the
        // printer another one, as main() does with stderr.
        print_json_document(stdout, document);
    }
    return all_read ? 0 : 1;
}
