#include "ops/backup.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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
    const QString stem = QDir(folder).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss_")) + kind);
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
