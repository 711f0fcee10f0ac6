/*
 * Declares the shared options, checks the given folders and passes them on as drive roots. All
 * three steps work on the same parser; the check and the hand-over read its values, so they come
 * after parsing, the check first.
 */
#include "frontend/front_end.h"

#include "ops/host_path.h"
#include "platform/volumes.h"

#include <QCoreApplication>

#include <string>
#include <vector>

namespace {
const QString drive_option = QStringLiteral("drive");
}

void add_front_end_options(QCommandLineParser &parser) {
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({drive_option,
                      QCoreApplication::translate(
                          "FrontEnd", "Use DIR as a device drive instead of the system's "
                                      "removable drives (repeatable; D, E, ... in order)."),
                      QStringLiteral("DIR")});
}

QString front_end_option_problem(const QCommandLineParser &parser) {
    for (const QString &dir : parser.values(drive_option)) {
        const HostFileInfo info(dir);
        // Asked before isDir(), which is false for a missing path too and would report it as "not
        // a folder".
        if (!info.exists())
            return QCoreApplication::translate("FrontEnd", "--drive %1: no such folder").arg(dir);
        if (!info.isDir())
            return QCoreApplication::translate("FrontEnd", "--drive %1: not a folder").arg(dir);
    }
    return QString();
}

void apply_front_end_options(const QCommandLineParser &parser) {
    std::vector<std::string> roots;
    // Made absolute, so a root given as a relative path does not depend on the working directory
    // later. Without --drive the list goes on empty.
    for (const QString &dir : parser.values(drive_option))
        roots.push_back(host_path(absolute_host_path(dir)).toStdString());
    platform::set_drive_override(roots);
}
