// The backups Flash and Write SRAM keep before they overwrite anything: each is the only copy
// of what its write destroys, so no backup may ever replace another.
#include "ops/backup.h"
#include "ops/backup_set.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Two programs (two devices) keeping save-memory backups in one folder within the same second
// walk the same names at the same time. Every backup must land under a name of its own, whole.
TEST(Backup, SavedAtOnceInOneFolderEachKeepsItsOwnFile) {
    QTemporaryDir dir;
    constexpr int SAVES = 25;
    const QByteArray bytes[2] = {pattern(32768, 41), pattern(32768, 42)};
    QStringList paths[2];
    QString errors[2];
    std::atomic<int> ready{0};
    auto saver = [&](int who) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int save = 0; save < SAVES; ++save) {
            QString why;
            const QString path = save_backup(dir.path(), QStringLiteral("sram"),
                                             QStringLiteral(".srm"), bytes[who], &why);
            if (path.isEmpty()) {
                errors[who] = why;
                return;
            }
            paths[who] << path;
        }
    };
    std::thread a(saver, 0), b(saver, 1);
    a.join();
    b.join();

    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    QSet<QString> distinct;
    for (int who = 0; who < 2; ++who) {
        EXPECT_EQ(paths[who].size(), SAVES);
        for (const QString &path : paths[who]) {
            distinct.insert(path);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_TRUE(file.readAll() == bytes[who])
                << path.toStdString() << " holds the other program's backup";
        }
    }
    EXPECT_EQ(distinct.size(), 2 * SAVES) << "two backups were given one name";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2 * SAVES)
        << "a temporary file was left behind";
}

// Where the backups go by default, as the XDG base-directory rules have it: a relative
// XDG_DATA_HOME is ignored, and with no HOME there is no default at all (never the working
// folder, never "/"), with the reason said.
TEST(Backup, TheUsualFolderFollowsTheBaseDirectoryRules) {
    const QByteArray data_home = qgetenv("XDG_DATA_HOME"), home = qgetenv("HOME");
    const struct {
        const char *data_home, *home; // null: unset
        QString folder;
        QString why;
    } cases[] = {
        {"/data", "/home/u", QStringLiteral("/data/vantle-client/backups"), QString()},
        {nullptr, "/home/u", QStringLiteral("/home/u/.local/share/vantle-client/backups"),
         QString()},
        {"data", "/home/u", QStringLiteral("/home/u/.local/share/vantle-client/backups"),
         QString()},
        {"", "/home/u", QStringLiteral("/home/u/.local/share/vantle-client/backups"), QString()},
        {nullptr, nullptr, QString(), QStringLiteral("HOME is not set")},
        {"data", nullptr, QString(),
         QStringLiteral("XDG_DATA_HOME is not an absolute path, and HOME is not set")},
        {nullptr, "relative", QString(), QStringLiteral("HOME is not set")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.data_home ? c.data_home : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        if (c.data_home)
            qputenv("XDG_DATA_HOME", c.data_home);
        else
            qunsetenv("XDG_DATA_HOME");
        if (c.home)
            qputenv("HOME", c.home);
        else
            qunsetenv("HOME");
        QString why;
        EXPECT_EQ(default_backup_folder(&why), c.folder);
        EXPECT_EQ(why, c.why);
    }
    qputenv("XDG_DATA_HOME", data_home);
    qputenv("HOME", home);
}

// A folder as it is after a few runs, old and new: sets described by manifests (one referring
// to a chip image an older run kept), and backups kept before manifests existed, paired by
// their date and time. Every set is listed, newest first, and what cannot be put back says why.
TEST(BackupSets, ListedNewestFirstWholeOrSayingWhatIsMissing) {
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QByteArray old_map = pattern(512, 1), old_chips = pattern(2 * 1024 * 1024, 2);
    const QByteArray older_map = pattern(512, 3), save = pattern(32768, 4);
    ASSERT_TRUE(write_file(folder + "/2026-12-01_10-00-00_map.map", old_map));
    ASSERT_TRUE(write_file(folder + "/2026-12-01_10-00-00_rom.sfc", old_chips));
    // The chips then held what was already kept: no image of this date.
    ASSERT_TRUE(write_file(folder + "/2026-12-02_10-00-00_map.map", older_map));
    ASSERT_TRUE(write_file(folder + "/2026-12-03_10-00-00_sram.srm", save));
    ASSERT_TRUE(write_file(folder + "/notes.txt", QByteArray("not a backup")));

    // Two new sets in one second: the second refers to the first one's map and to the old
    // chip image.
    const QString stamp = QStringLiteral("2027-01-04_09-00-00");
    const QByteArray new_map = pattern(512, 5);
    QString why;
    const QString map_path = save_backup(folder, QStringLiteral("map_menu-2-games"),
                                         QStringLiteral(".map"), new_map, &why, stamp + '_');
    ASSERT_FALSE(map_path.isEmpty()) << why.toStdString();
    CassetteContents held;
    held.known = true;
    held.kind = CassetteContents::Kind::Menu;
    held.games = {{QStringLiteral("GAME A"), 0x80000, 0}, {QStringLiteral("GAME B"), 0x100000, 0}};
    QStringList ids_in_order;
    for (int n = 0; n < 2; ++n) {
        BackupSet set;
        set.folder = folder;
        set.stamp = stamp;
        set.operation = QStringLiteral("flash");
        set.device = QStringLiteral("SFC_KVB05_FW307");
        set.held = held;
        set.files = {backup_file(QStringLiteral("map"), map_path, new_map, n == 1),
                     backup_file(QStringLiteral("chips"), folder + "/2026-12-01_10-00-00_rom.sfc",
                                 old_chips, true)};
        ASSERT_FALSE(save_manifest(set, &why).isEmpty()) << why.toStdString();
        ids_in_order << backup_set_id(folder, set.manifest);
    }
    EXPECT_EQ(ids_in_order, QStringList({stamp, stamp + QStringLiteral("-2")}));

    const std::vector<BackupSet> sets = list_backup_sets(folder);
    QStringList listed;
    for (const BackupSet &s : sets)
        listed << s.id + ' ' + s.operation + ' ' + QString::number(s.size()) + ' ' +
                      (s.missing.isEmpty() ? QStringLiteral("whole") : QStringLiteral("missing"));
    EXPECT_EQ(listed, QStringList({
                          stamp + "-2 flash 2097664 whole",
                          stamp + " flash 2097664 whole",
                          "2026-12-03_10-00-00 write-sram 32768 whole",
                          "2026-12-02_10-00-00 flash 512 missing",
                          // Its image is still its own, though newer sets refer to it.
                          "2026-12-01_10-00-00 flash 2097664 whole",
                      }));
    EXPECT_EQ(sets[0].held.titles(), QStringList({"GAME A", "GAME B"}));
    EXPECT_FALSE(sets[4].held.known);
    for (const BackupSet &s : sets) {
        SCOPED_TRACE(s.id.toStdString());
        EXPECT_EQ(check_backup_set(s).isEmpty(), s.missing.isEmpty())
            << check_backup_set(s).toStdString();
    }
    EXPECT_EQ(backup_folder_size(folder), [&] {
        qint64 total = 0;
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
            total += f.size();
        return total;
    }());

    // A file changed since it was kept is not put back as the cassette's own.
    QFile map_file(map_path);
    ASSERT_TRUE(map_file.open(QIODevice::ReadWrite));
    map_file.write("X");
    map_file.close();
    EXPECT_TRUE(check_backup_set(sets[0]).contains(QStringLiteral("SHA-256")))
        << check_backup_set(sets[0]).toStdString();

    // A set is named by its id or the start of it, when only one set has that start.
    const struct {
        QString asked;
        QString found; // empty: none, and `why` says so
    } lookups[] = {
        {stamp + "-2", stamp + "-2"}, {stamp, stamp},      {"2026-12-03", "2026-12-03_10-00-00"},
        {"2026-12", QString()},       {"2025", QString()},
    };
    for (const auto &l : lookups) {
        QString not_found;
        const BackupSet *set = find_backup_set(sets, l.asked, &not_found);
        EXPECT_EQ(set ? set->id : QString(), l.found) << l.asked.toStdString();
        EXPECT_EQ(not_found.isEmpty(), set != nullptr) << l.asked.toStdString();
    }
}

} // namespace
