// The drive table as the scan sees it, on each platform, and the drive option that replaces it.
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Volumes, DriveOptionGivesRemovableLettersFromDInOrder) {
    std::vector<std::string> roots;
    for (int i = 0; i < 30; ++i)
        roots.push_back("/media/d" + std::to_string(i));
    platform::set_drive_override(roots);
    const std::vector<platform::Drive> drives = platform::drive_table();
    platform::set_drive_override({});

    // D..Z is 23 letters; the rest have no letter to go on.
    ASSERT_EQ(drives.size(), 23u);
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, char('D' + i));
        EXPECT_EQ(drives[i].kind, platform::DriveKind::Removable);
        EXPECT_EQ(drives[i].root, roots[i]);
    }
}

std::string describe(const std::vector<platform::Drive> &drives) {
    std::string text;
    for (const platform::Drive &d : drives) {
        if (!text.empty())
            text += ' ';
        text += d.letter;
        text += d.kind == platform::DriveKind::Removable ? ":removable" : ":fixed";
    }
    return text;
}

#ifdef _WIN32

TEST(Volumes, SystemTableIsTheDriveLettersWithTheirTypes) {
    const std::vector<platform::Drive> drives = platform::drive_table();
    for (size_t i = 0; i < drives.size(); ++i) {
        SCOPED_TRACE(drives[i].letter);
        EXPECT_EQ(drives[i].root, std::string(1, drives[i].letter) + ":\\");
        if (i > 0) {
            EXPECT_LT(drives[i - 1].letter, drives[i].letter);
        }
    }
    // Only the machine's owner knows which drives it has: scripts/windows-check sets up a Wine
    // prefix with a fixed folder and a removable simulator and says what it made.
    const char *expected = std::getenv("VANTLE_EXPECTED_DRIVES");
    if (!expected)
        GTEST_SKIP() << "VANTLE_EXPECTED_DRIVES is not set (scripts/windows-check sets it)";
    EXPECT_EQ(describe(drives), expected);
}

TEST(Volumes, JoinPathSpellsWindowsPaths) {
    EXPECT_EQ(platform::join_path("F:\\", "CMD.CMD"), "F:\\CMD.CMD");
    EXPECT_EQ(platform::join_path("C:\\sim\\device", "T-DRIVER.DMP"),
              "C:\\sim\\device\\T-DRIVER.DMP");
    EXPECT_EQ(platform::join_path("C:/sim/", "CMD.CMD"), "C:/sim/CMD.CMD");
}

#else

TEST(Volumes, SystemTableHasOnlyRemovableLettersFromD) {
    // Linux has no letters of its own: whatever this machine has mounted, the letters run D,
    // E, ... without gaps, and a fixed disk never gets one.
    const std::vector<platform::Drive> drives = platform::drive_table();
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, char('D' + i)) << describe(drives);
        EXPECT_EQ(drives[i].kind, platform::DriveKind::Removable) << describe(drives);
    }
}

TEST(Volumes, JoinPathSpellsPosixPaths) {
    EXPECT_EQ(platform::join_path("/mnt/dev", "CMD.CMD"), "/mnt/dev/CMD.CMD");
    EXPECT_EQ(platform::join_path("/", "CMD.CMD"), "/CMD.CMD");
}

#endif

} // namespace
