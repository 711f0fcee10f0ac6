// Linux stands in drive letters for the mounted file systems of removable disks: D, E, ... in
// the order of their mount points, so a given set of mounts always gets the same letters.
#include "platform/volumes.h"

#include "platform/volumes_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace platform {
namespace {

// The sysfs `removable` flag belongs to the whole disk; a partition inherits its disk's.
bool block_device_is_removable(const QString &device) {
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    if (name.isEmpty())
        return false;
    QDir sys(QStringLiteral("/sys/class/block/") + name);
    if (!sys.exists())
        return false;
    QString disk = sys.canonicalPath();
    if (QFile::exists(disk + QStringLiteral("/partition")))
        disk = QFileInfo(disk).path();
    QFile flag(disk + QStringLiteral("/removable"));
    if (!flag.open(QIODevice::ReadOnly))
        return false;
    return flag.read(1) == "1";
}

} // namespace

std::vector<Drive> drive_table() {
    const std::vector<std::string> chosen = drive_override();
    if (!chosen.empty())
        return removable_drives_from_d(chosen);
    std::vector<std::string> roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        if (block_device_is_removable(QString::fromLocal8Bit(volume.device())))
            roots.push_back(QFile::encodeName(volume.rootPath()).toStdString());
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return removable_drives_from_d(roots);
}

std::string join_path(const std::string &root, const char *file_name) {
    if (!root.empty() && root.back() == '/')
        return root + file_name;
    return root + "/" + file_name;
}

} // namespace platform
