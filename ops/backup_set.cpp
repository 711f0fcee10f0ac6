/*
 * Writes, lists and checks the records of what a run kept. The caller fills a BackupSet with
 * backup_file() entries, and save_manifest() turns it into JSON beside the files.
 * list_backup_sets() goes the other way: it reads the manifests, pairs files that no manifest owns
 * by their names, sorts the lot and only then gives out ids. find_backup_set() picks from such a
 * listing, and check_backup_set() compares the files on disk with what was recorded. No listing is
 * cached: each one reads the folder again.
 */
#include "ops/backup_set.h"

#include "insight/hashes.h"
#include "ops/backup.h"
#include "ops/host_path.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

// The texts' context in the translation catalogues.
struct BackupSetText {
    Q_DECLARE_TR_FUNCTIONS(BackupSetText)
};

// read_manifest() accepts this number alone. After raising it, manifests already saved are passed
// over, and the files they owned fall back to being paired by name, without hashes.
constexpr int MANIFEST_VERSION = 1;
constexpr int STAMP_LENGTH = 19; // "2027-01-04_13-07-25"

// These words are stored in manifests, and check_backup_set() spells two of them again in
// "map,chips", so a change here has to be made there too.
const QString role_map = QStringLiteral("map");
const QString role_chips = QStringLiteral("chips");
const QString role_save = QStringLiteral("save");

// Backup files by their names: the date and time, what they hold, then anything (the label of
// what the cassette held, the "-2" of a second backup in the same second).
const QRegularExpression backup_name(
    QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)_(map|rom|sram)[A-Za-z0-9_-]*\\."
                   "(map|sfc|srm)$"));

BackupFile file_from_json(const QJsonObject &o) {
    BackupFile f;
    f.role = o.value(QStringLiteral("role")).toString();
    f.name = o.value(QStringLiteral("name")).toString();
    f.size = qint64(o.value(QStringLiteral("size")).toDouble());
    f.crc32 = o.value(QStringLiteral("crc32")).toString();
    f.sha256 = o.value(QStringLiteral("sha256")).toString();
    f.shared = o.value(QStringLiteral("shared")).toBool();
    return f;
}

QJsonObject file_json(const BackupFile &f) {
    QJsonObject o;
    o.insert(QStringLiteral("role"), f.role);
    o.insert(QStringLiteral("name"), f.name);
    o.insert(QStringLiteral("size"), f.size);
    o.insert(QStringLiteral("crc32"), f.crc32);
    o.insert(QStringLiteral("sha256"), f.sha256);
    o.insert(QStringLiteral("shared"), f.shared);
    return o;
}

// A manifest's set, or none when the file is not one (a stray .json, a newer version).
bool read_manifest(const QString &folder, const QString &name, BackupSet *set) {
    const QJsonObject o =
        QJsonDocument::fromJson(read_host_bytes(QDir(folder).filePath(name))).object();
    // Text that does not parse gives an empty object, and a missing version reads as 0, so both
    // stop here.
    if (o.value(QStringLiteral("version")).toInt() != MANIFEST_VERSION)
        return false;
    set->folder = folder;
    set->manifest = name;
    set->stamp = o.value(QStringLiteral("stamp")).toString();
    set->operation = o.value(QStringLiteral("operation")).toString();
    set->device = o.value(QStringLiteral("device")).toString();
    set->restores = o.value(QStringLiteral("restores")).toString();
    set->saved_ms = qint64(o.value(QStringLiteral("saved_ms")).toDouble());
    set->held = CassetteContents::from_json(o.value(QStringLiteral("cassette")).toObject());
    for (const QJsonValue &v : o.value(QStringLiteral("files")).toArray())
        set->files.push_back(file_from_json(v.toObject()));
    // when() and the sorting count on a full 19-character stamp. On false the set is already
    // partly filled, so the caller has to drop it.
    if (set->stamp.size() != STAMP_LENGTH || set->files.empty() ||
        (set->operation != QLatin1String("flash") && set->operation != QLatin1String("write-sram")))
        return false;
    return true;
}

} // namespace

qint64 BackupSet::size() const {
    qint64 total = 0;
    for (const BackupFile &f : files)
        total += f.size;
    return total;
}

const BackupFile *BackupSet::file(const QString &role) const {
    for (const BackupFile &f : files) {
        if (f.role == role)
            return &f;
    }
    return nullptr;
}

QString BackupSet::path_of(const BackupFile &f) const {
    return QDir(folder).filePath(f.name);
}

QString BackupSet::when() const {
    QString text = stamp;
    // In "2027-01-04_13-07-25" the underscore is character 10 and the time's hyphens are 13 and
    // 16. A stamp of another length is returned as it is, which keeps these writes in range.
    if (text.size() == STAMP_LENGTH) {
        text[10] = QLatin1Char(' ');
        text[13] = QLatin1Char(':');
        text[16] = QLatin1Char(':');
    }
    return text;
}

BackupFile backup_file(const QString &role, const QString &path, const QByteArray &data,
                       bool shared) {
    // Hashed from the bytes in memory, not read back from the file, so a later check compares the
    // disk with what was meant to be kept.
    const insight::Hashes h = insight::hash_image(
        reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    BackupFile f;
    f.role = role;
    f.name = QFileInfo(path).fileName();
    f.size = data.size();
    f.crc32 = QString::fromLatin1(h.crc32_hex());
    f.sha256 = QString::fromLatin1(h.sha256);
    f.shared = shared;
    return f;
}

// An id depends on the other sets of the same second and cannot be worked out from one manifest,
// so the whole folder is listed and the name looked up there.
QString backup_set_id(const QString &folder, const QString &name) {
    for (const BackupSet &set : list_backup_sets(folder)) {
        if (set.manifest == name)
            return set.id;
    }
    return QString();
}

// `set` needs a 19-character stamp, a known operation and at least one file, or read_manifest()
// will refuse the result. saved_ms changes in `set` even when saving fails; manifest changes only
// on success.
QString save_manifest(BackupSet &set, QString *why) {
    QJsonObject o;
    o.insert(QStringLiteral("version"), MANIFEST_VERSION);
    o.insert(QStringLiteral("stamp"), set.stamp);
    o.insert(QStringLiteral("created"), QString(set.when()).replace(10, 1, QLatin1Char('T')));
    o.insert(QStringLiteral("operation"), set.operation);
    set.saved_ms = QDateTime::currentMSecsSinceEpoch();
    o.insert(QStringLiteral("saved_ms"), set.saved_ms);
    o.insert(QStringLiteral("device"), set.device);
    o.insert(QStringLiteral("cassette"), set.held.json());
    if (!set.restores.isEmpty())
        o.insert(QStringLiteral("restores"), set.restores);
    QJsonArray files;
    for (const BackupFile &f : set.files)
        files.append(file_json(f));
    o.insert(QStringLiteral("files"), files);
    // save_backup() puts nothing between stamp and kind, hence the underscore added to the stamp:
    // the name becomes, say, "2027-01-04_13-07-25_flash_menu-2-games.json".
    const QString path = save_backup(
        set.folder, set.operation + QLatin1Char('_') + set.held.label(), QStringLiteral(".json"),
        QJsonDocument(o).toJson(QJsonDocument::Indented), why, set.stamp + QLatin1Char('_'));
    // Taken from the path, because save_backup() may have added "-2" to the name.
    if (!path.isEmpty())
        set.manifest = QFileInfo(path).fileName();
    return path;
}

std::vector<BackupSet> list_backup_sets(const QString &folder) {
    std::vector<BackupSet> sets;
    // By the names the link uses: the folder's own name may be in no encoding at all.
    const QStringList names = host_folder_files(folder);
    // Files a set kept itself; one it only refers to may still belong to an older set.
    QSet<QString> owned;
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String(".json")))
            continue;
        BackupSet set;
        if (!read_manifest(folder, name, &set))
            continue;
        for (const BackupFile &f : set.files) {
            if (!f.shared)
                owned.insert(f.name);
        }
        sets.push_back(std::move(set));
    }

    // Files no manifest names: kept before manifests existed, or by a run that stopped before
    // writing one. A map backup and a chip image of the same date and time are one Flash's.
    std::map<QString, BackupSet> older; // by stamp and operation
    // This pass must come after all manifests are read, since `owned` has to be complete before a
    // file can be called left over.
    for (const QString &name : names) {
        const QRegularExpressionMatch m = backup_name.match(name);
        if (!m.hasMatch() || owned.contains(name))
            continue;
        const QString kind = m.captured(2);
        const bool save = kind == QLatin1String("sram");
        // The last letter keeps a Write SRAM apart from a Flash of the same second: "_map.map" and
        // "_rom.sfc" files share the key ending in "f" and land in one set, while "_sram.srm" gets
        // the one ending in "s".
        BackupSet &set = older[m.captured(1) + (save ? QStringLiteral("s") : QStringLiteral("f"))];
        set.folder = folder;
        set.stamp = m.captured(1);
        set.operation = save ? QStringLiteral("write-sram") : QStringLiteral("flash");
        BackupFile f;
        f.role = save ? role_save : kind == QLatin1String("map") ? role_map : role_chips;
        f.name = name;
        // The size is the one on disk now and the hashes stay empty, so checking such a set covers
        // presence and size, not contents.
        f.size = HostFileInfo(QDir(folder).filePath(name)).size();
        if (!set.file(f.role))
            set.files.push_back(f);
    }
    // A Flash set with only one of its two roles is still listed, but `missing` makes
    // check_backup_set() refuse it.
    for (auto &[key, set] : older) {
        if (set.operation == QLatin1String("flash") && !set.file(role_chips))
            set.missing = BackupSetText::tr(
                "the chips' image was not kept with this map backup: an identical "
                "one was already kept, and which one was not recorded");
        else if (set.operation == QLatin1String("flash") && !set.file(role_map))
            set.missing = BackupSetText::tr("no map backup of the same date and time");
        sets.push_back(std::move(set));
    }

    // Stamps have a fixed width with the year first, so comparing them as text orders them by
    // time. Paired sets have saved_ms 0 and come before a set of the same second whose manifest
    // gives a time; two paired ones compare equal and keep the order of `older`, Flash before
    // Write SRAM.
    std::stable_sort(sets.begin(), sets.end(), [](const BackupSet &a, const BackupSet &b) {
        if (a.stamp != b.stamp)
            return a.stamp < b.stamp;
        if (a.saved_ms != b.saved_ms)
            return a.saved_ms < b.saved_ms;
        return a.manifest < b.manifest;
    });
    // Ids from the oldest on, so that a set keeps its id as newer ones come.
    QHash<QString, int> seen;
    for (BackupSet &set : sets) {
        // A new stamp starts at 0, so the first set of a second gets n = 1 and the bare stamp, and
        // the next gets "2027-01-04_13-07-25-2".
        const int n = ++seen[set.stamp];
        set.id = n == 1 ? set.stamp : QStringLiteral("%1-%2").arg(set.stamp).arg(n);
    }
    std::reverse(sets.begin(), sets.end());
    return sets;
}

const BackupSet *find_backup_set(const std::vector<BackupSet> &sets, const QString &id,
                                 QString *why) {
    const BackupSet *found = nullptr;
    int matches = 0;
    for (const BackupSet &set : sets) {
        // An exact id wins over any number of longer ones: "2027-01-04_13-07-25" also begins
        // "2027-01-04_13-07-25-2", which comes earlier in a newest-first list and counts as a
        // match, yet the full id is still found.
        if (set.id == id)
            return &set;
        if (!id.isEmpty() && set.id.startsWith(id)) {
            found = &set;
            ++matches;
        }
    }
    if (matches == 1)
        return found;
    *why = matches == 0 ? BackupSetText::tr("no backup set %1").arg(id)
                        : BackupSetText::tr("%1 names %2 backup sets; give more of the id")
                              .arg(id)
                              .arg(matches);
    return nullptr;
}

// Stops at the first problem, cheapest questions first: the set's own record, then each file's
// presence, its size and last its hash. Shared files are checked like the rest.
QString check_backup_set(const BackupSet &set) {
    if (!set.missing.isEmpty())
        return set.missing;
    const QString needed =
        set.operation == QLatin1String("flash") ? QStringLiteral("map,chips") : role_save;
    for (const QString &role : needed.split(QLatin1Char(','))) {
        if (!set.file(role))
            return BackupSetText::tr("it lists no %1 file").arg(role);
    }
    for (const BackupFile &f : set.files) {
        const HostFileInfo info(set.path_of(f));
        if (!info.isFile())
            return BackupSetText::tr("%1 is not there").arg(f.name);
        const QByteArray bytes = read_host_bytes(set.path_of(f));
        if (bytes.size() != f.size)
            return BackupSetText::tr("%1 has %2 bytes; %3 were kept")
                .arg(f.name)
                .arg(bytes.size())
                .arg(f.size);
        if (f.sha256.isEmpty())
            continue;
        const insight::Hashes h = insight::hash_image(
            reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        if (QString::fromLatin1(h.sha256) != f.sha256)
            return BackupSetText::tr("%1 no longer holds what was kept (its SHA-256 differs)")
                .arg(f.name);
    }
    return QString();
}

qint64 backup_folder_size(const QString &folder) {
    qint64 total = 0;
    for (const QString &name : host_folder_files(folder))
        total += HostFileInfo(QDir(folder).filePath(name)).size();
    return total;
}

QString size_text(qint64 bytes) {
    if (bytes < 1024)
        return BackupSetText::tr("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return BackupSetText::tr("%1 KB").arg(bytes / 1024);
    return BackupSetText::tr("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}
