#include "ops/backup.h"

#include "link/drive.h"
#include "ops/host_path.h"
#include "platform/host.h"

#include <QDir>
#include <QStandardPaths>

#include <ctime>
#include <string>

namespace {

// "2026-12-17_13-26-44_": the local time, from the C library. QDateTime's first use in a
// process sets up Qt's own time zone and locale data, about half a millisecond that Write SRAM
// would pay on every run.
QString local_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    const bool converted = platform::local_time(now, &local);
    if (!converted || std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S_", &local) == 0)
        return QStringLiteral("0000-00-00_00-00-00_");
    return QString::fromLatin1(text);
}

} // namespace

QString backup_timestamp() {
    return local_timestamp();
}

QString find_backup(const QString &folder, const QString &suffix, const QByteArray &data) {
    const qint64 size = data.size();
    // By the names the link uses: the folder's own name may be in no encoding at all.
    for (const QString &name : host_folder_files(folder)) {
        if (!name.endsWith(suffix))
            continue;
        const QString path = QDir(folder).filePath(name);
        // Only files of the same size are read: the folder may hold many other backups.
        if (HostFileInfo(path).size() != size)
            continue;
        // Compared byte for byte: cheaper than hashing both, and exact.
        if (read_host_bytes(path) == data)
            return path;
    }
    return QString();
}

QString default_backup_folder(QString *why) {
    QString reason;
    const QString data = user_data_folder(&reason);
    if (why)
        *why = reason;
    if (data.isEmpty())
        return QString();
    return data + QStringLiteral("/vantle-client/backups");
}

QString save_backup(const QString &folder, const QString &kind, const QString &suffix,
                    const QByteArray &data, QString *why, const QString &stamp) {
    if (folder.isEmpty()) {
        *why = QStringLiteral("no folder for backups");
        return QString();
    }
    if (data.isEmpty()) { // a save of nothing could not be told from a failed one
        *why = QStringLiteral("nothing to keep");
        return QString();
    }
    if (!make_host_folder(folder)) {
        *why = QStringLiteral("cannot create the folder %1").arg(folder);
        return QString();
    }
    // Two writes within one second must not share a name: the second would replace the
    // first backup, which may be the only copy of what the first write overwrote. A name is
    // only ever taken if nothing has it, in one step, so two programs (two devices) saving in
    // the same second each keep theirs.
    const std::string stem =
        host_path(QDir(folder).filePath((stamp.isEmpty() ? local_timestamp() : stamp) + kind))
            .toStdString();
    const std::string tail = host_path(suffix).toStdString();
    const auto name_for = [&](int n) {
        if (n > 1000)
            return std::string();
        return n == 1 ? stem + tail : stem + "-" + std::to_string(n) + tail;
    };
    std::string saved_as;
    bool taken = false;
    if (write_new_host_file(name_for, reinterpret_cast<const uint8_t *>(data.constData()),
                            uint32_t(data.size()), &saved_as, &taken) == uint32_t(data.size()))
        return path_from_host(QByteArray::fromStdString(saved_as));
    if (!taken) {
        *why = qt_error_string();
        return QString();
    }
    *why = QStringLiteral("every name for it in %1 is taken").arg(folder);
    return QString();
}
