// What only Windows does to a save and a request: ReplaceFile's failures half-way (made to
// happen through the replacing step's seam, each leaving the files as ReplaceFile documents,
// and once for real by holding the target), another program holding the device's files for a
// moment, and no "no disk" box for an empty drive. Runs under Wine in scripts/windows-check.
#include "link/drive.h"
#include "link/file_io_windows.h"
#include "link/transport.h"
#include "tests/support/pattern.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> names_in(const TempDir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

HANDLE hold(const std::string &path, DWORD share) {
    return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What the seams below do besides failing: a handle on the new file without FILE_SHARE_DELETE,
// so that the plain move tried after ReplaceFile fails as well.
HANDLE held_replacement = INVALID_HANDLE_VALUE;
bool also_block_the_move = false;

void block_the_move(const wchar_t *replacement) {
    if (also_block_the_move)
        held_replacement = CreateFileW(replacement, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ERROR_UNABLE_TO_REMOVE_REPLACED: nothing moved, both names as they were.
unsigned long unable_to_remove(const wchar_t *, const wchar_t *replacement, const wchar_t *) {
    block_the_move(replacement);
    return ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// ERROR_UNABLE_TO_MOVE_REPLACEMENT as without a backup name: the old file is gone.
unsigned long unable_to_move(const wchar_t *replaced, const wchar_t *replacement, const wchar_t *) {
    DeleteFileW(replaced);
    block_the_move(replacement);
    return ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file went to the backup name, the new one
// stayed where it was.
unsigned long unable_to_move_2(const wchar_t *replaced, const wchar_t *replacement,
                               const wchar_t *backup) {
    MoveFileExW(replaced, backup, 0);
    block_the_move(replacement);
    return ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

struct ReplaceCase {
    const char *what;
    ReplaceStep step;
    bool move_fails;
    // What the target holds afterwards: the new bytes, the old ones, or nothing.
    enum { New, Old, Gone } target;
    bool new_copy_kept;
};

TEST(FileIoWindows, AFailedReplaceNeverLosesTheOnlyNewCopy) {
    const ReplaceCase cases[] = {
        {"remove replaced, move works", unable_to_remove, false, ReplaceCase::New, false},
        {"remove replaced, move fails", unable_to_remove, true, ReplaceCase::Old, false},
        {"move replacement, move works", unable_to_move, false, ReplaceCase::New, false},
        {"move replacement, move fails", unable_to_move, true, ReplaceCase::Gone, true},
        {"move replacement 2, move works", unable_to_move_2, false, ReplaceCase::New, false},
        // The old file goes back under its name; the new save failed as a whole.
        {"move replacement 2, move fails", unable_to_move_2, true, ReplaceCase::Old, false},
    };
    const Bytes old_bytes = pattern_bytes(32768, 0x71), new_bytes = pattern_bytes(32768, 0x72);
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("game.srm", old_bytes);
        const std::string target = dir.file("game.srm");
        also_block_the_move = c.move_fails;
        set_replace_step(c.step);
        std::string kept = "stale";
        const uint32_t written = write_host_file(target.c_str(), new_bytes.data(), 32768, &kept);
        set_replace_step(nullptr);
        if (held_replacement != INVALID_HANDLE_VALUE)
            CloseHandle(held_replacement);
        held_replacement = INVALID_HANDLE_VALUE;

        EXPECT_EQ(written, c.target == ReplaceCase::New ? 32768u : 0u);
        switch (c.target) {
        case ReplaceCase::New:
            EXPECT_EQ(dir.read("game.srm"), new_bytes);
            break;
        case ReplaceCase::Old:
            EXPECT_EQ(dir.read("game.srm"), old_bytes);
            break;
        case ReplaceCase::Gone:
            EXPECT_FALSE(dir.exists("game.srm"));
            break;
        }
        if (c.new_copy_kept) {
            ASSERT_FALSE(kept.empty()) << "the new copy is kept under a name nobody is told";
            const std::string name = std::filesystem::path(kept).filename().string();
            EXPECT_EQ(name.rfind(".game.srm.", 0), 0u) << name;
            EXPECT_EQ(dir.read(name.c_str()), new_bytes);
        } else {
            EXPECT_EQ(kept, "");
        }
        // The old copy is never left aside under a hidden name. The new one is only where a
        // program holding it kept it from being moved or deleted.
        for (const std::string &name : names_in(dir)) {
            if (name == "game.srm")
                continue;
            EXPECT_TRUE(c.move_fails) << name << " is left";
            EXPECT_EQ(dir.read(name.c_str()), new_bytes) << name;
        }
    }
}

// For real: another program holds the target open without FILE_SHARE_DELETE. Whatever
// ReplaceFile and the move make of it, the new bytes are either in the target or kept under
// the name the save reports, and the old ones are in the target otherwise.
TEST(FileIoWindows, ASaveOverAHeldFileKeepsOneOfTheCopies) {
    TempDir dir;
    const Bytes old_bytes = pattern_bytes(4096, 0x73), new_bytes = pattern_bytes(4096, 0x74);
    dir.write("game.srm", old_bytes);
    const std::string target = dir.file("game.srm");
    HANDLE other = hold(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::string kept;
    const uint32_t written = write_host_file(target.c_str(), new_bytes.data(), 4096, &kept);
    CloseHandle(other);
    if (written == 4096) {
        EXPECT_EQ(dir.read("game.srm"), new_bytes);
    } else if (!kept.empty()) {
        EXPECT_EQ(dir.read(std::filesystem::path(kept).filename().string().c_str()), new_bytes);
    } else {
        EXPECT_EQ(dir.read("game.srm"), old_bytes);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"game.srm"});
    }
}

// A scanner that opens CMD.CMD or T-DRIVER.DMP exclusively for a moment delays the request;
// one that keeps it past two seconds fails it, without taking the device for gone.
TEST(FileIoWindows, RequestsWaitOutAProgramHoldingTheDeviceFiles) {
    TempDir dir;
    Bytes dmp = pattern_bytes(IDENTITY_OFFSET + 2048, 0x75);
    const std::string identity = "SFC_KVB05_FW307";
    std::copy(identity.begin(), identity.end() + 1, dmp.begin() + IDENTITY_OFFSET);
    dir.write("T-DRIVER.DMP", dmp);
    dir.write("CMD.CMD", Bytes());
    ASSERT_TRUE(find_device_in({{'D', platform::DriveKind::Removable, dir.path()}}));
    Bytes request(512, 0x14);

    for (const char *file : {"CMD.CMD", "T-DRIVER.DMP"}) {
        SCOPED_TRACE(file);
        HANDLE scanner = hold(dir.file(file), 0);
        ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
        std::thread release([scanner] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            CloseHandle(scanner);
        });
        Bytes reply(1024);
        if (std::string(file) == "CMD.CMD")
            EXPECT_EQ(send_command(request.data(), 512), 512u);
        else
            EXPECT_EQ(read_unbuffered(device_reply_file().c_str(), reply.data(), 1024, 0), 1024u);
        release.join();
    }
    EXPECT_EQ(dir.read("CMD.CMD"), request);

    HANDLE stubborn = hold(dir.file("CMD.CMD"), 0);
    ASSERT_NE(stubborn, INVALID_HANDLE_VALUE);
    LinkStatus why;
    EXPECT_EQ(send_command(request.data(), 512, &why), 0u);
    EXPECT_EQ(why.error, int(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(why.fault, LinkFault::Failed);
    CloseHandle(stubborn);
}

// An empty card-reader slot must fail the look at it, not put up a "no disk" box.
TEST(FileIoWindows, NoSystemErrorBoxes) {
    const UINT mode = GetErrorMode();
    EXPECT_TRUE(mode & SEM_FAILCRITICALERRORS);
    EXPECT_TRUE(mode & SEM_NOOPENFILEERRORBOX);
}

} // namespace
