// The backups Flash and Write SRAM keep before they overwrite anything: each is the only copy
// of what its write destroys, so no backup may ever replace another.
#include "ops/backup.h"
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

} // namespace
