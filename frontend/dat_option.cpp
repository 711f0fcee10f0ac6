/*
 * Registers one repeatable option with the parser and, once the arguments are parsed, reads each
 * named file in command-line order into the caller's DatFiles, stopping at the first failure.
 */
#include "frontend/dat_option.h"

#include "ops/host_path.h"

#include <QCoreApplication>

namespace {
const QString dat_option = QStringLiteral("dat");
}

void add_dat_option(QCommandLineParser &parser) {
    parser.addOption({dat_option,
                      QCoreApplication::translate(
                          "FrontEnd", "Look every saved or flashed image up in the Logiqx XML DAT "
                                      "file FILE (repeatable)."),
                      QStringLiteral("FILE")});
}

bool load_dat_option(const QCommandLineParser &parser, insight::DatFiles &dat, QString *error) {
    // Without --dat the loop does not run: the result is true and `error` stays untouched. Files
    // loaded before a failure are not taken out of `dat` here.
    for (const QString &path : parser.values(dat_option)) {
        QByteArray bytes;
        QString why;
        if (!read_host_bytes(path, &bytes, &why)) {
            *error = insight::DatFiles::unreadable(path, why);
            return false;
        }
        if (!dat.load(bytes, path, error))
            return false;
    }
    return true;
}
