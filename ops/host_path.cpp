#include "ops/host_path.h"

#include "link/drive.h"

#include <QCoreApplication>

QString kept_copy_line(const std::string &kept) {
    if (kept.empty())
        return QString();
    return QCoreApplication::translate("DumpThread",
                                       "The old file is gone; the new one is kept as %1.")
        .arg(path_from_host(QByteArray::fromStdString(kept)));
}
