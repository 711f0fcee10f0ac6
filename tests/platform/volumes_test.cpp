#include "platform/volumes.h"

#include <gtest/gtest.h>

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

TEST(Volumes, SystemTableHasOnlyLettersFromD) {
    // Whatever this machine has mounted, the letters run D, E, ... without gaps.
    const std::vector<platform::Drive> drives = platform::drive_table();
    for (size_t i = 0; i < drives.size(); ++i)
        EXPECT_EQ(drives[i].letter, char('D' + i));
}

TEST(Volumes, JoinPath) {
    EXPECT_EQ(platform::join_path("/mnt/dev", "CMD.CMD"), "/mnt/dev/CMD.CMD");
    EXPECT_EQ(platform::join_path("/", "CMD.CMD"), "/CMD.CMD");
}

} // namespace
