// Which drive the scan takes, and the saves under it (unbuffered reads are in file_io_test.cpp).
#include "tests/link/sectors.h"
#include "tests/support/test_files.h"

#include "link/drive.h"
#include "link/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A drive for the scan: its letter, its kind, and whether it carries an identity record
// (the text then names the drive, so the test can tell which one the scan took).
struct Volume {
    char letter;
    platform::DriveKind kind;
    bool carries_dump;
};

constexpr auto REMOVABLE = platform::DriveKind::Removable;
constexpr auto FIXED = platform::DriveKind::Fixed;

class DriveSet {
public:
    explicit DriveSet(std::initializer_list<Volume> volumes) {
        for (const Volume &v : volumes) {
            const QString name = QString(QLatin1Char(v.letter));
            QDir(root_.path()).mkdir(name);
            const std::string root = root_.filePath(name).toStdString();
            if (v.carries_dump) {
                Bytes dmp(IDENTITY_OFFSET + 2048, 0);
                const std::string identity = std::string("DRIVE_") + v.letter;
                std::copy(identity.begin(), identity.end(), dmp.begin() + IDENTITY_OFFSET);
                EXPECT_TRUE(write_file(root + "/T-DRIVER.DMP", dmp));
            }
            table_.push_back({v.letter, v.kind, root});
        }
    }
    const std::vector<platform::Drive> &table() const { return table_; }

private:
    QTemporaryDir root_;
    std::vector<platform::Drive> table_;
};

TEST(FindDevice, TakesTheFirstRemovableDriveWithARecordFromD) {
    struct Case {
        const char *what;
        std::initializer_list<Volume> drives;
        bool found;
        char letter; // drive_letter afterwards
        const char *identity;
    };
    const Case cases[] = {
        {"fixed C and D before removable F",
         {{'C', FIXED, false}, {'D', FIXED, false}, {'F', REMOVABLE, true}},
         true,
         'F',
         "DRIVE_F"},
        {"of two devices the first letter wins",
         {{'E', REMOVABLE, true}, {'G', REMOVABLE, true}},
         true,
         'E',
         "DRIVE_E"},
        {"A, B and C are never looked at",
         {{'A', REMOVABLE, true}, {'B', REMOVABLE, true}, {'C', REMOVABLE, true}},
         false,
         0,
         nullptr},
        {"a fixed drive with a record is passed over",
         {{'D', FIXED, true}, {'H', REMOVABLE, true}},
         true,
         'H',
         "DRIVE_H"},
        {"ordinary sticks are passed over; the letter ends on the last drive",
         {{'D', REMOVABLE, false}, {'K', REMOVABLE, false}, {'M', FIXED, false}},
         false,
         'M',
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DriveSet drives(c.drives);
        drive_letter = 0;
        EXPECT_EQ(find_device_in(drives.table()), c.found);
        EXPECT_EQ(drive_letter, c.letter);
        if (c.identity) {
            EXPECT_EQ(device_identity_text(), c.identity);
        }
    }
}

TEST(HostFiles, ReadWhatIsThereAndReplaceWhatWasThere) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("rom.sfc").toStdString();
    const Bytes thousand = pattern_bytes(1000, 0x40);
    ASSERT_TRUE(write_file(path, thousand));

    Bytes big(4 * 1024 * 1024);
    EXPECT_EQ(read_host_file(path.c_str(), big.data(), uint32_t(big.size()), 0), 1000u);
    EXPECT_TRUE(std::equal(thousand.begin(), thousand.end(), big.begin()));
    EXPECT_EQ(read_host_file(path.c_str(), big.data(), 512, 900), 100u);
    EXPECT_TRUE(std::equal(thousand.begin() + 900, thousand.end(), big.begin()));
    EXPECT_EQ(read_host_file(dir.filePath("none").toStdString().c_str(), big.data(), 16, 0), 0u);

    const Bytes shorter = pattern_bytes(300, 0x90);
    EXPECT_EQ(write_host_file(path.c_str(), shorter.data(), 300), 300u);
    Bytes back(2000, 0);
    EXPECT_EQ(read_host_file(path.c_str(), back.data(), 2000, 0), 300u);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), back.begin()));
    EXPECT_EQ(write_host_file(dir.path().toStdString().c_str(), shorter.data(), 300), 0u);
}

// Every name in the folder, hidden ones included: a left-over temporary file counts.
QStringList names_in(const QTemporaryDir &dir) {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

Bytes contents_of(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
}

// A save either replaces the file whole or leaves the earlier one exactly as it was.
TEST(HostFiles, ASaveThatFailsLeavesTheEarlierFile) {
    QTemporaryDir dir;
    const QString old_file = dir.filePath(QStringLiteral("old.bin"));
    const Bytes earlier = pattern_bytes(4096, 0x11);
    ASSERT_TRUE(write_file(old_file.toStdString(), earlier));
    ASSERT_EQ(::chmod(QFile::encodeName(old_file).constData(), 0640), 0);

    const Bytes larger = pattern_bytes(64 * 1024, 0x22);
    {
        // As on a full disk: the write stops part-way (and no SIGXFSZ ends the process).
        rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit cap = saved;
        cap.rlim_cur = 16 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
        const uint32_t written =
            write_host_file(QFile::encodeName(old_file).constData(), larger.data(), 64 * 1024);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(written, 0u);
    }
    EXPECT_EQ(contents_of(old_file), earlier);
    EXPECT_EQ(names_in(dir), QStringList{QStringLiteral("old.bin")});

    // A whole save replaces it, and the file keeps its permission bits.
    ASSERT_EQ(write_host_file(QFile::encodeName(old_file).constData(), larger.data(), 64 * 1024),
              64u * 1024);
    EXPECT_EQ(contents_of(old_file), larger);
    EXPECT_EQ(names_in(dir), QStringList{QStringLiteral("old.bin")});
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(old_file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A process killed in the middle of a save (a forced quit) leaves the earlier file under the
// name; at most a hidden temporary file remains beside it.
TEST(HostFiles, AForcedQuitDuringASaveLeavesTheEarlierFile) {
    QTemporaryDir dir;
    const QString old_file = dir.filePath(QStringLiteral("old.bin"));
    const Bytes earlier = pattern_bytes(4096, 0x33);
    ASSERT_TRUE(write_file(old_file.toStdString(), earlier));
    const QByteArray path = QFile::encodeName(old_file);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Large enough that the write and its flush take far longer than the parent needs to
        // see the temporary file and kill us.
        static Bytes huge(64u * 1024 * 1024, 0x44);
        for (;;)
            write_host_file(path.constData(), huge.data(), uint32_t(huge.size()));
    }
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
        seen = names_in(dir).size() > 1;
        if (!seen)
            ::usleep(500);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the save never started";
    EXPECT_EQ(contents_of(old_file), earlier);
    for (const QString &name : names_in(dir)) {
        EXPECT_TRUE(name == QLatin1String("old.bin") || name.startsWith(QLatin1String(".old.bin.")))
            << name.toStdString();
    }
}

// What a save does to a target that is not a plain file.
TEST(HostFiles, LinksStayLinksAndDevicesAreWrittenStraight) {
    QTemporaryDir dir;
    const Bytes data = pattern_bytes(1000, 0x55);
    const auto save = [&](const QString &path) {
        return write_host_file(QFile::encodeName(path).constData(), data.data(), 1000);
    };

    // A link to a file: the file it names gets the new contents, the link stays a link.
    const QString real = dir.filePath(QStringLiteral("real.sfc"));
    const QString link = dir.filePath(QStringLiteral("link.sfc"));
    ASSERT_TRUE(write_file(real.toStdString(), pattern_bytes(10, 1)));
    ASSERT_TRUE(QFile::link(real, link));
    EXPECT_EQ(save(link), 1000u);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents_of(real), data);

    // A link to a file that is not there yet: created where the link points.
    const QString later = dir.filePath(QStringLiteral("later.sfc"));
    const QString dangling = dir.filePath(QStringLiteral("dangling.sfc"));
    ASSERT_TRUE(QFile::link(QStringLiteral("later.sfc"), dangling)); // relative to the folder
    EXPECT_EQ(save(dangling), 1000u);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(contents_of(later), data);

    // Links that go round in a loop name no file.
    const QString loop_a = dir.filePath(QStringLiteral("a"));
    const QString loop_b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(QFile::link(loop_b, loop_a) && QFile::link(loop_a, loop_b));
    EXPECT_EQ(save(loop_a), 0u);
    EXPECT_TRUE(QFileInfo(loop_a).isSymLink());

    // A folder is never replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_EQ(save(dir.filePath(QStringLiteral("folder"))), 0u);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());

    // A character device (a null device of our own) is written to, not replaced.
    const QString null_device = dir.filePath(QStringLiteral("null"));
    if (::mknod(QFile::encodeName(null_device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_EQ(save(null_device), 1000u);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(null_device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    for (const QString &name : names_in(dir)) {
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString() << " left behind";
    }
}

} // namespace
