#include "ops/host_path.h"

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

QString system_words(int code) {
    const std::string text = system_error_text(code);
    return QString::fromUtf8(text.data(), int(text.size()));
}

bool read_host_bytes(const QString &path, QByteArray *bytes, QString *why) {
    bytes->clear();
    int error = 0;
    bool too_large = false;
    if (read_whole_host_file(path, LARGEST_WHOLE_FILE, bytes, &error, &too_large))
        return true;
    bytes->clear();
    const QString words = system_words(error);
    if (too_large)
        *why = QCoreApplication::translate("DumpThread", "it is larger than 1 GiB");
    else if (words.isEmpty())
        *why = QCoreApplication::translate("DumpThread", "it cannot be read");
    else
        *why = words;
    return false;
}

QByteArray read_host_bytes(const QString &path) {
    QByteArray bytes;
    QString why;
    read_host_bytes(path, &bytes, &why);
    return bytes;
}
