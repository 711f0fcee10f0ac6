#include "ops/report.h"

#include "insight/describe.h"
#include "ops/dump_thread.h"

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
        if (!dat.load(path, error))
            return false;
    }
    return true;
}

void DumpThread::report_image(const QString &path, const uint8_t *data, uint32_t length) {
    const insight::Description description =
        insight::describe_image(path, data, length, dat_files.empty() ? nullptr : &dat_files);
    for (const insight::Line &line : description.lines) {
        switch (line.kind) {
        case insight::Line::Msg:
            emit msg(line.text);
            break;
        case insight::Line::Ok:
            emit ok(line.text);
            break;
        case insight::Line::Err:
            emit err(line.text);
            break;
        }
    }
    emit described(description.json);
}
