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
    if (json)
        print_json_summary(stdout, all_read, described);
    return all_read ? 0 : 1;
}
