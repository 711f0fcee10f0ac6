// Linux stands in drive letters for the mounted file systems of removable disks: D, E, ... in
// the order of their mount points, so a given set of mounts always gets the same letters.
#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

std::mutex override_mutex;
std::vector<std::string> override_roots;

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

std::vector<Drive> letters_for(const std::vector<std::string> &roots) {
    std::vector<Drive> drives;
    char letter = 'D';
    for (const std::string &root : roots) {
        if (letter > 'Z')
            break;
        drives.push_back({letter++, DriveKind::Removable, root});
    }
    return drives;
}

} // namespace

std::vector<Drive> drive_table() {
    {
        std::lock_guard<std::mutex> lock(override_mutex);
        if (!override_roots.empty())
            return letters_for(override_roots);
    }
    std::vector<std::string> roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        if (block_device_is_removable(QString::fromLocal8Bit(volume.device())))
            roots.push_back(QFile::encodeName(volume.rootPath()).toStdString());
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return letters_for(roots);
}

void set_drive_override(const std::vector<std::string> &roots) {
    std::lock_guard<std::mutex> lock(override_mutex);
    override_roots = roots;
}

std::string join_path(const std::string &root, const char *file_name) {
    if (!root.empty() && root.back() == '/')
        return root + file_name;
    return root + "/" + file_name;
}

} // namespace platform
