// Which drive the scan takes, and the three file primitives under it.
#include "plain_drive.h"

#include "link/drive.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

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
                write_file(root + "/T-DRIVER.DMP", dmp);
            }
            table_.push_back({v.letter, v.kind, root});
        }
    }
    const std::vector<platform::Drive> &table() const { return table_; }

    static void write_file(const std::string &path, const Bytes &data) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(data.data()), qint64(data.size()));
    }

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

TEST(ReadUnbuffered, DeliversTheAskedBytesOfTheWindow) {
    QTemporaryDir dir;
    const std::string full = dir.filePath("full").toStdString();
    const std::string cut = dir.filePath("cut").toStdString();
    const Bytes contents = pattern(0x8000 + 4096, 0x21);
    DriveSet::write_file(full, contents);
    DriveSet::write_file(cut, slice(contents, 0, 0x8008));

    struct Case {
        const std::string &path;
        uint32_t offset, length, expected;
    };
    const Case cases[] = {
        {full, 0x8000, 16, 16},
        {full, 0, 2, 2},
        {full, 0x8003, 16, 16},
        {full, 0, 1024, 1024},
        {full, 0x8000, 4096, 4096},
        // The window ends before the asked bytes: nothing of it may be handed out.
        {cut, 0x8000, 16, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.offset));
        Bytes got(c.length, 0xEE);
        ASSERT_EQ(read_unbuffered(c.path.c_str(), got.data(), c.length, c.offset), c.expected);
        if (c.expected) {
            EXPECT_EQ(got, slice(contents, c.offset, c.length));
        }
    }
    uint8_t b[16];
    EXPECT_EQ(read_unbuffered(full.c_str(), nullptr, 16, 0), 0u);
    EXPECT_EQ(read_unbuffered(dir.filePath("missing").toStdString().c_str(), b, 16, 0), 0u);
}

TEST(HostFiles, ReadWhatIsThereAndReplaceWhatWasThere) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("rom.sfc").toStdString();
    const Bytes thousand = pattern(1000, 0x40);
    DriveSet::write_file(path, thousand);

    Bytes big(4 * 1024 * 1024);
    EXPECT_EQ(read_host_file(path.c_str(), big.data(), uint32_t(big.size()), 0), 1000u);
    EXPECT_TRUE(std::equal(thousand.begin(), thousand.end(), big.begin()));
    EXPECT_EQ(read_host_file(path.c_str(), big.data(), 512, 900), 100u);
    EXPECT_TRUE(std::equal(thousand.begin() + 900, thousand.end(), big.begin()));
    EXPECT_EQ(read_host_file(dir.filePath("none").toStdString().c_str(), big.data(), 16, 0), 0u);

    const Bytes shorter = pattern(300, 0x90);
    EXPECT_EQ(write_host_file(path.c_str(), shorter.data(), 300), 300u);
    Bytes back(2000, 0);
    EXPECT_EQ(read_host_file(path.c_str(), back.data(), 2000, 0), 300u);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), back.begin()));
    EXPECT_EQ(write_host_file(dir.path().toStdString().c_str(), shorter.data(), 300), 0u);
}

} // namespace
