/*
 * Declares --dat on the parser and, once the command line has been parsed, loads its values one by
 * one in the order given.
 */
#include "frontend/dat_option.h"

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
    for (const QString &path : parser.values(dat_option)) {
        // Files loaded before the failing one stay in `dat`.
        if (!dat.load(path, error))
            return false;
    }
    return true;
}
