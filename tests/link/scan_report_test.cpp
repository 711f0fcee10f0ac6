// What the look at the drives reports for each kind of drive, without touching the state that
// find_device keeps for the operations.
#include "link/drive.h"
#include "link/scan_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// What make_drives puts under the name T-DRIVER.DMP in a volume's folder; Nothing leaves the
// folder empty.
enum class Content { Nothing, Identity, Fifo, Directory, ShortFile };

struct Volume {
    char letter;
    platform::DriveKind kind;
    Content content;
};

constexpr auto REMOVABLE = platform::DriveKind::Removable;
constexpr auto FIXED = platform::DriveKind::Fixed;

// Gives each volume its own folder under base, named by its letter, and lists it with that folder
// as its root. The table keeps the caller's order, so any sorting seen in a report was done by
// scan_report. The folders live only as long as base does.
std::vector<platform::Drive> make_drives(const QTemporaryDir &base,
                                         const std::vector<Volume> &volumes) {
    std::vector<platform::Drive> table;
    for (const Volume &v : volumes) {
        const QString name(QLatin1Char(v.letter));
        QDir(base.path()).mkdir(name);
        const QString dmp = base.filePath(name) + QStringLiteral("/T-DRIVER.DMP");
        switch (v.content) {
        case Content::Nothing:
            break;
        case Content::Identity: {
            QByteArray bytes(IDENTITY_OFFSET + 2048, '\0');
            // "DRIVE_" and the letter make exactly the 7 bytes replaced, so the array keeps its
            // length and the record stays at IDENTITY_OFFSET. For 'G' it reads "DRIVE_G", and the
            // zeros after it end the text.
            bytes.replace(IDENTITY_OFFSET, 7, QByteArray("DRIVE_") + v.letter);
            QFile f(dmp);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // The write is buffered; f going out of scope at the closing brace flushes and closes
            // it before anything scans the folder.
            f.write(bytes);
            break;
        }
        case Content::Fifo:
            EXPECT_EQ(mkfifo(QFile::encodeName(dmp).constData(), 0600), 0);
            break;
        case Content::Directory:
            QDir().mkdir(dmp);
            break;
        case Content::ShortFile: {
            QFile f(dmp); // ends before the identity record
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            break;
        }
        }
        table.push_back({v.letter, v.kind, base.filePath(name).toStdString()});
    }
    return table;
}

TEST(ScanReport, SaysWhatEachDriveIsInLetterOrder) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Listed out of order; A..C are never looked at, like the scan's.
    const std::vector<platform::Drive> drives =
        make_drives(base, {{'G', REMOVABLE, Content::Identity},
                           {'C', REMOVABLE, Content::Identity},
                           {'D', FIXED, Content::Identity},
                           {'E', REMOVABLE, Content::Nothing},
                           {'F', REMOVABLE, Content::Fifo},
                           {'H', REMOVABLE, Content::Directory},
                           {'I', REMOVABLE, Content::ShortFile},
                           {'J', REMOVABLE, Content::Identity}});
    // Markers that a scan storing its result would overwrite: no volume here has the letter Q, and
    // the identities written above begin with 'D'.
    drive_letter = 'Q';
    DeviceIdentity[0] = 'Q';

    struct Expected {
        char letter;
        // The finding when scan_report is called with true, and when it is called with false.
        DriveFinding read, unread;
        const char *identity;
    };
    // Rows are matched to the reports by index, so they must stay in letter order. C has no row
    // although it is removable and carries an identity.
    const Expected expected[] = {
        {'D', DriveFinding::NotRemovable, DriveFinding::NotRemovable, ""},
        {'E', DriveFinding::NoDriverFile, DriveFinding::NoDriverFile, ""},
        // A FIFO would block the open: it is never opened.
        {'F', DriveFinding::Unreadable, DriveFinding::Unreadable, ""},
        {'G', DriveFinding::Device, DriveFinding::DriverFileSeen, "DRIVE_G"},
        {'H', DriveFinding::Unreadable, DriveFinding::Unreadable, ""},
        {'I', DriveFinding::Unreadable, DriveFinding::DriverFileSeen, ""},
        // A second device is reported too: the listing says which one is used.
        {'J', DriveFinding::Device, DriveFinding::DriverFileSeen, "DRIVE_J"},
    };
    const std::vector<DriveReport> read = scan_report(drives, true);
    const std::vector<DriveReport> unread = scan_report(drives, false);
    ASSERT_EQ(read.size(), std::size(expected));
    // Both sizes must hold before the loop, which indexes the two reports by the rows of expected.
    ASSERT_EQ(unread.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected &e = expected[i];
        SCOPED_TRACE(e.letter);
        EXPECT_EQ(read[i].letter, e.letter);
        EXPECT_EQ(read[i].root, base.filePath(QString(QLatin1Char(e.letter))).toStdString());
        EXPECT_EQ(read[i].finding, e.read);
        EXPECT_EQ(read[i].identity, e.identity);
        EXPECT_EQ(unread[i].finding, e.unread);
        EXPECT_EQ(unread[i].identity, "");
    }
    // The operations' device state is theirs alone.
    EXPECT_EQ(drive_letter, 'Q');
    EXPECT_EQ(DeviceIdentity[0], 'Q');
}

} // namespace
