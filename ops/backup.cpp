#include "ops/backup.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <ctime>

namespace {

// "2026-12-17_13-26-44_": the local time, from the C library. QDateTime's first use in a
// process sets up Qt's own time zone and locale data, about half a millisecond that Write SRAM
// would pay on every run.
QString timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
#ifdef _WIN32
    const bool converted = localtime_s(&local, &now) == 0;
#else
    const bool converted = localtime_r(&now, &local) != nullptr;
#endif
    if (!converted || std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S_", &local) == 0)
        return QStringLiteral("0000-00-00_00-00-00_");
    return QString::fromLatin1(text);
}

} // namespace

QString default_backup_folder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QString();
    return data + QStringLiteral("/vantle-client/backups");
}

QString save_backup(const QString &folder, const QString &kind, const QString &suffix,
                    const QByteArray &data, QString *why) {
    if (folder.isEmpty()) {
        *why = QStringLiteral("no folder for backups");
        return QString();
    }
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot create the folder %1").arg(folder);
        return QString();
    }
    // Two writes within one second must not share a name: the second would replace the
    // first backup, which may be the only copy of what the first write overwrote.
    const QString stem = QDir(folder).filePath(timestamp() + kind);
    QString path = stem + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + suffix;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *why = file.errorString();
        return QString();
    }
    return path;
}
