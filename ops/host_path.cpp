#include "ops/host_path.h"

#include "link/drive.h"
#include "link/system_error.h"

#include <QCoreApplication>

namespace {

// More than any image, DAT file or manifest the program reads whole; and QByteArray's limit is
// not far above.
constexpr qint64 LARGEST_WHOLE_FILE = qint64(1) << 30;

} // namespace

QString kept_copy_line(const std::string &kept) {
    if (kept.empty())
        return QString();
    return QCoreApplication::translate("DumpThread",
                                       "The old file is gone; the new one is kept as %1.")
        .arg(path_from_host(QByteArray::fromStdString(kept)));
}

bool read_host_bytes(const QString &path, QByteArray *bytes, QString *why) {
    bytes->clear();
    const HostFileInfo info(path);
    if (info.size() > LARGEST_WHOLE_FILE) {
        *why = QCoreApplication::translate("DumpThread", "it is larger than 1 GiB");
        return false;
    }
    QByteArray read(int(info.size()), Qt::Uninitialized);
    uint8_t none = 0; // an empty file is still opened, so that a missing one says so
    clear_system_error();
    const uint32_t got =
        read_host_file(host_path(path).constData(),
                       read.isEmpty() ? &none : reinterpret_cast<uint8_t *>(read.data()),
                       uint32_t(read.size()), 0);
    const int error = last_system_error();
    if (got == 0 && (!read.isEmpty() || !info.exists() || error != 0)) {
        const std::string text = system_error_text(error);
        *why = text.empty() ? QCoreApplication::translate("DumpThread", "it cannot be read")
                            : QString::fromUtf8(text.data(), int(text.size()));
        return false;
    }
    // A file that shrank since its size was asked is what it holds now.
    read.truncate(int(got));
    *bytes = read;
    return true;
}

QByteArray read_host_bytes(const QString &path) {
    QByteArray bytes;
    QString why;
    read_host_bytes(path, &bytes, &why);
    return bytes;
}
