// The link's file calls, built without Qt so that the same cases run on Linux (POSIX calls)
// and, cross-built, on Windows (CreateFile and friends, under Wine in scripts/windows-check).
#include "link/drive.h"
#include "link/file_io.h"
#include "link/transport.h"
#include "platform/volumes.h"
#include "tests/support/pattern.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes slice(const Bytes &b, size_t from, size_t length) {
    return Bytes(b.begin() + from, b.begin() + from + length);
}

// The drive of this machine has one block size; the others are only reached through the
// arithmetic both systems' reads share.
TEST(FileIo, UnbufferedSpansCoverTheAskedBytesInWholeBlocks) {
    const struct {
        uint32_t offset, length, block;
        uint64_t first;
        uint32_t span, start;
        bool window;
    } cases[] = {
        {0x8000, 16, 512, 0x8000, 2048, 0, true},  {0x8000, 16, 4096, 0x8000, 4096, 0, true},
        {100, 16, 512, 0, 2048, 100, true},        {3000, 1023, 1024, 2048, 2048, 952, true},
        {0, 8192, 512, 0, 8192, 0, false},         {1500, 8192, 512, 1024, 8704, 476, false},
        {1500, 8192, 4096, 0, 12288, 1500, false}, {0x9000, 1024, 65536, 0, 65536, 0x9000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.offset) + ", blocks of " +
                     std::to_string(c.block));
        const UnbufferedSpan s = unbuffered_span(c.offset, c.length, c.block);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.span, c.span);
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.window, c.window);
        EXPECT_EQ(s.first % c.block, 0u);
        EXPECT_EQ(s.span % c.block, 0u);
        EXPECT_LE(uint64_t(s.start) + (c.window ? 0 : c.length), s.span);
    }
}

TEST(FileIo, UnbufferedReadsGoThroughTheAlignedWindow) {
    TempDir dir;
    const Bytes contents = pattern_bytes(0x8000 + 4096, 0x21);
    dir.write("full", contents);
    dir.write("cut", slice(contents, 0, 0x8008));
    const std::string full = dir.file("full");
    const std::string cut = dir.file("cut");

    struct Case {
        const std::string &path;
        uint32_t offset, length, expected;
    };
    const Case cases[] = {
        {full, 0x8000, 16, 16},
        {full, 0, 2, 2},
        // Offsets off the 1024-byte grid: the window starts at the boundary below them.
        {full, 0x8003, 16, 16},
        {full, 0x83FF, 1000, 1000},
        {full, 0x8001, 1023, 1023},
        // Bulk reads: whole sectors or not, the caller gets exactly its length.
        {full, 0, 1024, 1024},
        {full, 0, 1500, 1500},
        {full, 0x8000, 4096, 4096},
        // ... from the offset asked, off the grid as well: the bytes before it are read, never
        // handed out.
        {full, 0x8003, 2048, 2048},
        {full, 0x83FF, 1024, 1024},
        {full, 0x7C01, 4095, 4095},
        // Past the end a bulk read delivers what is there; a window that ends before the asked
        // bytes delivers nothing.
        {full, 0x8800, 4096, 2048},
        {cut, 0x8000, 1024, 8},
        {cut, 0x8000, 16, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.offset));
        // One byte in: an address no unbuffered read takes, so the staging area must.
        Bytes area(c.length + 1, 0xEE);
        ASSERT_EQ(read_unbuffered(c.path.c_str(), area.data() + 1, c.length, c.offset), c.expected);
        const Bytes got(area.begin() + 1, area.begin() + 1 + c.expected);
        EXPECT_EQ(got, slice(contents, c.offset, c.expected));
        if (c.expected < c.length) {
            EXPECT_EQ(area[1 + c.expected], 0xEE) << "bytes past the delivered ones were written";
        }
    }
    uint8_t b[16];
    EXPECT_EQ(read_unbuffered(full.c_str(), nullptr, 16, 0), 0u);
    EXPECT_EQ(read_unbuffered(dir.file("missing").c_str(), b, 16, 0), 0u);
}

#ifdef __linux__
std::string command_output(const std::string &command) {
    std::string out;
    if (FILE *p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p))
            out += line;
        if (::pclose(p) != 0)
            out.clear();
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// A file system on a loop device of 4096-byte logical blocks, mounted at `folder`; empty
// device() where the system gives none (not root, no loop devices).
class LargeBlockDrive {
public:
    LargeBlockDrive(const std::string &image, const std::string &folder) : folder_(folder) {
        std::filesystem::create_directory(folder);
        std::ofstream(image).close();
        std::filesystem::resize_file(image, 16 << 20);
        device_ = command_output("losetup --find --show --sector-size 4096 " + image);
        if (device_.empty())
            return;
        if (command_output("mkfs.ext4 -q -b 4096 " + device_ + " && echo made") != "made" ||
            command_output("mount " + device_ + " " + folder + " && echo mounted") != "mounted") {
            command_output("losetup -d " + device_);
            device_.clear();
            return;
        }
        mounted_ = true;
    }
    ~LargeBlockDrive() {
        if (mounted_)
            command_output("umount " + folder_);
        if (!device_.empty())
            command_output("losetup -d " + device_);
    }
    const std::string &device() const { return device_; }

private:
    std::string folder_, device_;
    bool mounted_ = false;
};

// Such a drive takes unbuffered reads in whole blocks only: every read is widened to the
// blocks around it, and hands out exactly the bytes asked.
TEST(FileIo, UnbufferedReadsOnADriveOfLargeBlocks) {
    TempDir dir;
    const LargeBlockDrive drive(dir.file("drive.img"), dir.file("drive"));
    if (drive.device().empty())
        GTEST_SKIP() << "no loop device of 4096-byte blocks could be made here";
    // Replies, with the identity record the scan looks for.
    Bytes contents = pattern_bytes(IDENTITY_OFFSET + 4096 + 100, 0x5A);
    const std::string identity = "SFC_KVB05_FW307";
    std::copy(identity.begin(), identity.end(), contents.begin() + IDENTITY_OFFSET);
    const std::string folder = dir.file("drive");
    const std::string file = folder + "/T-DRIVER.DMP";
    dir.write("drive/T-DRIVER.DMP", contents);
    dir.write("drive/CMD.CMD", Bytes(512, 0));
    struct Case {
        uint32_t offset, length;
    };
    const auto read_every_case = [&] {
        for (const Case &c : {Case{0, 16}, Case{1030, 100}, Case{4090, 1000}, Case{3, 2048},
                              Case{4096, 8192}, Case{5000, 4096}, Case{IDENTITY_OFFSET, 16}}) {
            SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.offset));
            Bytes area(c.length + 1, 0xEE);
            LinkStatus status;
            ASSERT_EQ(read_unbuffered(file.c_str(), area.data() + 1, c.length, c.offset, &status),
                      c.length);
            EXPECT_FALSE(status.cached);
            EXPECT_EQ(Bytes(area.begin() + 1, area.end()), slice(contents, c.offset, c.length));
        }
    };
    read_every_case();

    // During an operation the block size is looked up at the first reply and kept: it must
    // still be the drive's, or every later read would fall back to the page cache.
    ASSERT_TRUE(find_device_in({{'D', platform::DriveKind::Removable, folder}}));
    ASSERT_EQ(device_reply_file(), file);
    {
        const DeviceFolderHold hold;
        read_every_case();
        read_every_case();
    }
}
#endif

TEST(FileIo, MissingRequestFileIsAFailedRequest) {
    TempDir dir;
    Bytes dmp(IDENTITY_OFFSET + 2048, 0);
    const std::string identity = "SFC_KVB05_FW307";
    std::copy(identity.begin(), identity.end(), dmp.begin() + IDENTITY_OFFSET);
    dir.write("T-DRIVER.DMP", dmp);
    platform::set_drive_override({dir.path()});
    ASSERT_TRUE(find_device());
    platform::set_drive_override({});

    Bytes request(512, 0);
    request[1] = 0x14;
    request[2] = 0x01;
    // A drive without CMD.CMD is not the device (or no longer is): nothing is created there.
    LinkStatus status;
    EXPECT_EQ(send_command(request.data(), 512, &status), 0u);
    EXPECT_FALSE(dir.exists("CMD.CMD"));
    EXPECT_EQ(status.fault, LinkFault::Gone);

    // The device's own request file, still holding a longer earlier request.
    dir.write("CMD.CMD", Bytes(2048, 0x55));
    ASSERT_TRUE(find_device_in({{'D', platform::DriveKind::Removable, dir.path()}}));
    EXPECT_EQ(send_command(request.data(), 512, &status), 512u);
    EXPECT_EQ(dir.read("CMD.CMD"), request);
    EXPECT_TRUE(status.ok());
}

// A request file the drive will not let be written (CMD.CMD read-only, or a read-only mount) is
// a drive that refuses writes, with the system's reason; not a device gone.
TEST(FileIo, ARequestFileThatRefusesWritesIsNotAGoneDevice) {
    TempDir dir;
    Bytes dmp(IDENTITY_OFFSET + 2048, 0);
    const std::string identity = "SFC_KVB05_FW307";
    std::copy(identity.begin(), identity.end(), dmp.begin() + IDENTITY_OFFSET);
    dir.write("T-DRIVER.DMP", dmp);
    dir.write("CMD.CMD", Bytes(512, 0));
    namespace fs = std::filesystem;
    fs::permissions(dir.file("CMD.CMD"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root writes through a read-only mode (on Linux, and under Wine run by root).
    if (std::ofstream(dir.file("CMD.CMD"), std::ios::binary | std::ios::app).is_open()) {
        fs::permissions(dir.file("CMD.CMD"), fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this user may write a read-only file";
    }
    ASSERT_TRUE(find_device_in({{'D', platform::DriveKind::Removable, dir.path()}}));
    Bytes request(512, 0);
    request[1] = 0x14;
    request[2] = 0x01;
    LinkStatus status;
    EXPECT_EQ(send_command(request.data(), 512, &status), 0u);
    EXPECT_EQ(status.fault, LinkFault::WritesRefused);
    EXPECT_EQ(status.error, EACCES);
    fs::permissions(dir.file("CMD.CMD"), fs::perms::owner_write, fs::perm_options::add);
}

std::vector<std::string> names_in(const TempDir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Names offered one after another: `names[n - 1]` for n, then none.
NameFor names_of(const std::vector<std::string> &names) {
    return [names](int n) { return n <= int(names.size()) ? names[size_t(n - 1)] : std::string(); };
}

// A backup is made under a name nothing has: a name that is there is passed over and keeps
// its bytes, a save with no free name is refused, and no temporary file is left beside them.
TEST(FileIo, NewFilesNeverTakeANameThatIsThere) {
    TempDir dir;
    const std::string name = dir.file("backup.srm"), next = dir.file("backup-2.srm");
    const Bytes first = pattern_bytes(32768, 0x21), second = pattern_bytes(32768, 0x22);
    std::string saved_as;
    bool taken = true;
    EXPECT_EQ(write_new_host_file(names_of({name}), first.data(), 32768, &saved_as, &taken),
              32768u);
    EXPECT_FALSE(taken);
    EXPECT_EQ(saved_as, name);
    EXPECT_EQ(write_new_host_file(names_of({name}), second.data(), 32768, &saved_as, &taken), 0u);
    EXPECT_TRUE(taken);
    EXPECT_EQ(write_new_host_file(names_of({name, next}), second.data(), 32768, &saved_as, &taken),
              32768u);
    EXPECT_EQ(saved_as, next);
    EXPECT_EQ(dir.read("backup.srm"), first);
    EXPECT_EQ(dir.read("backup-2.srm"), second);

    // A folder that is not there: a failure, but not a name taken.
    const std::string nowhere = (std::filesystem::path(dir.path()) / "no-such" / "x.srm").string();
    EXPECT_EQ(write_new_host_file(names_of({nowhere}), second.data(), 300, &saved_as, &taken), 0u);
    EXPECT_FALSE(taken);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"backup-2.srm", "backup.srm"}));
}

// Two programs saving backups of the same second walk the same names at the same time: each
// name ends up with exactly one of them, whole, and every save lands under some name.
TEST(FileIo, NewFilesSavedAtOnceUnderOneNameEachKeepTheirOwn) {
    TempDir dir;
    constexpr int SAVES = 20;
    const Bytes bytes[2] = {pattern_bytes(4096, 0x31), pattern_bytes(4096, 0x32)};
    const NameFor name_for = [&](int n) {
        return n <= SAVES * 2 ? dir.file(("b-" + std::to_string(n - 1)).c_str()) : std::string();
    };
    std::atomic<int> ready{0};
    std::vector<int> owner(SAVES * 2, -1);
    auto saver = [&](int who) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int save = 0; save < SAVES; ++save) {
            std::string saved_as;
            if (write_new_host_file(name_for, bytes[who].data(), 4096, &saved_as) != 4096)
                return; // the count below shows it
            const std::string name = std::filesystem::path(saved_as).filename().string();
            owner[size_t(std::stoi(name.substr(2)))] = who;
        }
    };
    std::thread a(saver, 0), b(saver, 1);
    a.join();
    b.join();

    int saved[2] = {0, 0};
    for (int n = 0; n < SAVES * 2; ++n) {
        ASSERT_GE(owner[size_t(n)], 0) << "b-" << n << " was saved by neither";
        ++saved[owner[size_t(n)]];
        EXPECT_EQ(dir.read(("b-" + std::to_string(n)).c_str()), bytes[owner[size_t(n)]])
            << "b-" << n << " holds another save's bytes";
    }
    EXPECT_EQ(saved[0], SAVES);
    EXPECT_EQ(saved[1], SAVES);
    EXPECT_EQ(names_in(dir).size(), size_t(SAVES * 2)) << "no temporary file is left";
}

TEST(FileIo, HostFilesAreReadAsTheyAreAndSavedWhole) {
    TempDir dir;
    const Bytes thousand = pattern_bytes(1000, 0x40);
    dir.write("rom.sfc", thousand);
    const std::string rom = dir.file("rom.sfc");

    Bytes big(4 * 1024 * 1024);
    EXPECT_EQ(read_host_file(rom.c_str(), big.data(), uint32_t(big.size()), 0), 1000u);
    EXPECT_TRUE(std::equal(thousand.begin(), thousand.end(), big.begin()));
    EXPECT_EQ(read_host_file(rom.c_str(), big.data(), 512, 900), 100u);
    EXPECT_TRUE(std::equal(thousand.begin() + 900, thousand.end(), big.begin()));
    EXPECT_EQ(read_host_file(dir.file("none").c_str(), big.data(), 16, 0), 0u);

    // A shorter save leaves exactly its own bytes.
    const Bytes shorter = pattern_bytes(300, 0x90);
    EXPECT_EQ(write_host_file(rom.c_str(), shorter.data(), 300), 300u);
    EXPECT_EQ(dir.read("rom.sfc"), shorter);

    // Saves that cannot be made leave what was there, and no temporary file beside it.
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(write_host_file(dir.file("folder").c_str(), shorter.data(), 300), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
    const std::string nowhere = (std::filesystem::path(dir.path()) / "no-such" / "x.srm").string();
    EXPECT_EQ(write_host_file(nowhere.c_str(), shorter.data(), 300), 0u);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "rom.sfc"}));
}

} // namespace
