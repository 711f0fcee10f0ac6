// Linux stands in drive letters for the mounted file systems of removable disks: D, E, ... in
// the order of their mount points, so a given set of mounts always gets the same letters.
#include "platform/volumes.h"

#include "platform/volumes_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// mountinfo writes a blank, a tab, a line break and a backslash in a path as \ooo.
std::string unescape_mount_field(const QByteArray &field) {
    std::string out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.push_back(char(code));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

} // namespace

std::vector<Drive> drive_table() {
    const std::vector<std::string> chosen = drive_override();
    if (!chosen.empty())
        return removable_drives_from_d(chosen);
    // The mount table as the kernel keeps it, read without a call on any mounted file system:
    // a statfs of a hung network mount, or of a USB drive in error recovery, would block. Only
    // mounts of a block device can be the device; network and pseudo file systems name none.
    std::vector<std::string> roots;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return removable_drives_from_d(roots);
    for (const QByteArray &line : table.readAll().split('\n')) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QByteArray source = fields[dash + 2];
        if (!source.startsWith("/dev/"))
            continue;
        if (block_device_is_removable(QFile::decodeName(unescape_mount_field(source).c_str())))
            roots.push_back(unescape_mount_field(fields[4]));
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
