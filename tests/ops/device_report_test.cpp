// The words for what the scan saw: after "No device.", in `devices` and in the window's line.
#include "ops/device_report.h"

#include <gtest/gtest.h>

namespace {

// The identity, the last member, stays empty for every finding except Device; only the device
// reports carry text there, and only their rows expect an identity in the output.
const DriveReport stick{'D', "/media/stick", DriveFinding::NoDriverFile, ""};
// A fixed drive is explained after "No device." but left out of the listing. It doesn't count as a
// removable drive either, so its row expects the mount hint as well, while the row with only the
// stick does not.
const DriveReport fixed{'D', "/srv", DriveFinding::NotRemovable, ""};
const DriveReport broken{'E', "/media/broken", DriveFinding::Unreadable, ""};
const DriveReport device_e{'E', "/media/VANTLE", DriveFinding::Device, "SFC_KVB05_FW307"};
// Letter, folder and identity all differ from the first device's, so the two-device row shows
// which one was picked.
const DriveReport device_f{'F', "/media/other", DriveFinding::Device, "GEN_KVB05_FW316"};
const DriveReport busy_e{'E', "/media/VANTLE", DriveFinding::InUse, ""};
// A device's identity is its own bytes: none of them may reach a terminal as a control code.
const DriveReport odd_e{'E', "/media/VANTLE", DriveFinding::Device,
                        std::string("\x1b[2J\\KVB\t\x7f\x9b\xe9", 12)};

// Compared in full, so any change of wording in the non-Windows hint has to be made here too.
const QString mount_hint = QStringLiteral(
    "No removable drive is mounted. Plug in the device and mount its drive (a desktop usually "
    "does this by itself); for a device in an unusual place, name its folder with --drive DIR.");

// One scan result and what each of the three functions must make of it. The lists are compared
// whole, so the order of lines counts, and an empty list means no line at all.
struct Case {
    const char *name;
    std::vector<DriveReport> reports;
    QStringList no_device;
    QStringList listing;
    QString status;
};

TEST(DeviceReport, SaysWhatWasSeenAndWhyItWasPassedOver) {
    // In the last row the escape byte, tab, 0x7F and 0x9B become \x1B, \x09, \x7F and \x9B, while
    // 0xE9 is printable and comes out as é. The backslash itself becomes \x5C, so an identity that
    // spells out "\x09" can't be mistaken for an escaped tab.
    const Case cases[] = {
        {"no drives", {}, {mount_hint}, {}, QStringLiteral("No device connected")},
        {"a stick without T-DRIVER.DMP",
         {stick},
         {QStringLiteral("D: (/media/stick): no T-DRIVER.DMP, passed over.")},
         {QStringLiteral("D: /media/stick  T-DRIVER.DMP: no")},
         QStringLiteral("No device connected")},
        {"only a fixed drive",
         {fixed},
         {QStringLiteral("D: (/srv): not a removable drive, passed over."), mount_hint},
         {},
         QStringLiteral("No device connected")},
        {"an unreadable T-DRIVER.DMP",
         {stick, broken},
         {QStringLiteral("D: (/media/stick): no T-DRIVER.DMP, passed over."),
          QStringLiteral("E: (/media/broken): T-DRIVER.DMP cannot be read, passed over.")},
         {QStringLiteral("D: /media/stick  T-DRIVER.DMP: no"),
          QStringLiteral("E: /media/broken  T-DRIVER.DMP: cannot be read")},
         QStringLiteral("No device connected")},
        {"the second drive is the device",
         {stick, device_e},
         {QStringLiteral("D: (/media/stick): no T-DRIVER.DMP, passed over."),
          QStringLiteral("E: (/media/VANTLE): the device appeared only now; try again.")},
         {QStringLiteral("D: /media/stick  T-DRIVER.DMP: no"),
          QStringLiteral("E: /media/VANTLE  T-DRIVER.DMP: yes  identity: SFC_KVB05_FW307")},
         QStringLiteral("Device: SFC_KVB05_FW307 (E:, /media/VANTLE)")},
        {"two devices: the first is used",
         {device_e, device_f},
         {QStringLiteral("E: (/media/VANTLE): the device appeared only now; try again."),
          QStringLiteral("F: (/media/other): the device appeared only now; try again.")},
         {QStringLiteral("E: /media/VANTLE  T-DRIVER.DMP: yes  identity: SFC_KVB05_FW307"),
          QStringLiteral("F: /media/other  T-DRIVER.DMP: yes  identity: GEN_KVB05_FW316  (not "
                         "used: E: comes first)")},
         QStringLiteral("Device: SFC_KVB05_FW307 (E:, /media/VANTLE)")},
        {"a device another program uses",
         {stick, busy_e},
         {QStringLiteral("D: (/media/stick): no T-DRIVER.DMP, passed over."),
          QStringLiteral("E: (/media/VANTLE): in use by another program, passed over.")},
         {QStringLiteral("D: /media/stick  T-DRIVER.DMP: no"),
          QStringLiteral("E: /media/VANTLE  T-DRIVER.DMP: yes  in use by another program")},
         QStringLiteral("No device connected")},
        {"an identity with control bytes",
         {odd_e},
         {QStringLiteral("E: (/media/VANTLE): the device appeared only now; try again.")},
         {QStringLiteral("E: /media/VANTLE  T-DRIVER.DMP: yes  identity: "
                         "\\x1B[2J\\x5CKVB\\x09\\x7F\\x9B\u00e9")},
         QStringLiteral("Device: \\x1B[2J\\x5CKVB\\x09\\x7F\\x9B\u00e9 (E:, /media/VANTLE)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A Device report here means the drive turned up after the search had already failed,
        // hence "appeared only now" for both devices in the two-device row.
        EXPECT_EQ(no_device_lines(c.reports), c.no_device);
        EXPECT_EQ(device_listing(c.reports), c.listing);
        // The first Device report decides, wherever it stands: with the stick at D: ahead of it,
        // E: is still named. A device in use counts as not connected.
        EXPECT_EQ(device_status_line(c.reports), c.status);
    }
}

// Windows has no mounting: the hint speaks of the letter the device's drive gets.
TEST(DeviceReport, NoDriveHintOnWindowsSpeaksOfDriveLetters) {
    const QString windows = no_removable_drive_hint(true);
    // Only fragments are checked for Windows, leaving the rest of the sentence free to change.
    EXPECT_TRUE(windows.contains(QStringLiteral("drive letter"))) << windows.toStdString();
    EXPECT_TRUE(windows.contains(QStringLiteral("--drive E:\\"))) << windows.toStdString();
    EXPECT_FALSE(windows.contains(QStringLiteral("mount"))) << windows.toStdString();
    // The match is case-sensitive: it catches the DIR placeholder of the other hint, not the "dir"
    // in a word such as "directory".
    EXPECT_FALSE(windows.contains(QStringLiteral("DIR"))) << windows.toStdString();
    EXPECT_EQ(no_removable_drive_hint(false), mount_hint);
}

} // namespace
