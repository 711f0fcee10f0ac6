// The simulator through a real FUSE mount, driven with plain POSIX calls the way the client
// drives the device's drive.
#include "tests/sim/sector_builder.h"
#include "tests/support/sim_mount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace simtest;

namespace {

// Re-creates CMD.CMD and writes the block in one write call, flushed before close. A failed
// write leaves its errno.
bool send(const SimMount &sim, const std::vector<uint8_t> &block) {
    // O_TRUNC matters here: creating the file anew is what starts a new request, and without it
    // the device would ignore sectors it has already taken.
    const int fd = ::open(sim.path("CMD.CMD").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, block.data(), block.size());
    // Saved at once, because fdatasync and close may overwrite errno. Both run even after a failed
    // write, so the descriptor isn't leaked.
    const int write_errno = errno;
    const bool synced = ::fdatasync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // Only a failed write brings its errno back. If the sync or close is what fails, errno is
    // theirs.
    if (written < 0)
        errno = write_errno;
    // A short write counts as a failure as well, since part of the block was not accepted.
    return closed && synced && written == static_cast<ssize_t>(block.size());
}

// Memory from aligned_alloc must go back through free; the default deleter of unique_ptr would
// call delete on it.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Reads T-DRIVER.DMP with O_DIRECT into an aligned buffer. Empty on failure, with errno kept.
std::vector<uint8_t> read_dump(const SimMount &sim, off_t offset, size_t length) {
    // O_DIRECT goes around the page cache. A cached read could return the reply of an earlier
    // request.
    const int fd = ::open(sim.path("T-DRIVER.DMP").c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0)
        return {};
    // Direct reads want an aligned buffer, and aligned_alloc wants a size that is a multiple of
    // the alignment, so 1024 is rounded up to 4096 while 8192 stays as it is.
    std::unique_ptr<uint8_t, FreeDeleter> buffer(
        static_cast<uint8_t *>(std::aligned_alloc(4096, (length + 4095) / 4096 * 4096)));
    const ssize_t got = ::pread(fd, buffer.get(), length, offset);
    // close may change errno, and callers are promised the one from the read.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    // A short read is treated like an error, so callers need only check the size.
    if (got != static_cast<ssize_t>(length))
        return {};
    return std::vector<uint8_t>(buffer.get(), buffer.get() + length);
}

std::vector<uint8_t> file_bytes(const std::string &path) {
    // A file that can't be opened gives an empty vector, which the callers' size checks then
    // catch.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(SimFuse, PosixRequestThenDirectReplyAndIdentity) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--identity", "GEN_KVB05_FW313"})) << sim.error();

    ASSERT_TRUE(send(sim, cassette_read(0xC07FC0, 12)));
    const std::vector<uint8_t> reply = read_dump(sim, 0, 1024);
    ASSERT_EQ(reply.size(), 1024u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 12), "MENU PROGRAM");
    // Only 12 bytes were asked for; the rest of the 1024 must be zero and not left from anything
    // earlier.
    EXPECT_TRUE(std::all_of(reply.begin() + 12, reply.end(), [](uint8_t b) { return b == 0; }));

    const std::vector<uint8_t> window = read_dump(sim, 0x8000, 2048);
    ASSERT_EQ(window.size(), 2048u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(window.data())), "GEN_KVB05_FW313");

    // The whole trace is compared, so an extra, split or resized read by the kernel would fail the
    // test. Offset 32768 is 0x8000, the identity window.
    EXPECT_EQ(sim.trace_lines(), (std::vector<std::string>{
                                     "write len=512 sectors=1",
                                     "cmd 1403 cassette_read addr=C07FC0 len=12",
                                     "read off=0 len=1024",
                                     "read off=32768 len=2048",
                                 }));
}

// Sends a block much larger than one sector through a single write call, then checks the commands,
// the byte count and the programmed data.
TEST(SimFuse, SingleLargeWriteRunsEverySectorInOrder) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    // Starts from a blank cassette with writing enabled, so that the programmed bytes aren't mixed
    // with the generated menu.
    ASSERT_TRUE(sim.start({"--blank-cassette", "--write-enable-mode", "enabled"})) << sim.error();

    // 64 KB of programming: 170 sectors of 384 bytes and one of 256, 87,552 bytes in all.
    std::vector<uint8_t> image(65536);
    // i * 7 alone would repeat every 256 bytes. Adding i >> 8 shifts each page, so byte 0 is 0 but
    // byte 256 is 1, and a page put in the wrong place shows.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::vector<uint8_t> request;
    for (uint32_t offset = 0; offset < image.size(); offset += 384) {
        // The last piece starts at 170 * 384 = 65280, or 0xFF00, and has only 256 bytes left.
        const size_t n = std::min<size_t>(384, image.size() - offset);
        const std::vector<uint8_t> s = cassette_program(0xC0, 0xC3, offset, &image[offset], n);
        request.insert(request.end(), s.begin(), s.end());
    }
    // 171 sectors of 512 bytes; the short last piece still takes a whole sector.
    ASSERT_EQ(request.size(), 87552u);
    ASSERT_TRUE(send(sim, request));

    const std::vector<std::string> programs = sim.trace_lines("cmd 1405");
    ASSERT_EQ(programs.size(), 171u);
    EXPECT_EQ(programs.front(), "cmd 1405 cassette_program chip=C0 bank=C3 offset=0000 len=384");
    EXPECT_EQ(programs.back(), "cmd 1405 cassette_program chip=C0 bank=C3 offset=FF00 len=256");
    size_t written = 0;
    // The lengths are added up because the kernel may hand one large write to the file system in
    // several parts.
    for (const std::string &line : sim.trace_lines("write "))
        written += std::stoul(line.substr(line.find("len=") + 4));
    EXPECT_EQ(written, 87552u);
    EXPECT_TRUE(sim.trace_lines("bad ").empty());

    // The data really landed, the tail included.
    for (uint32_t offset : {0x0000u, 0xE000u}) {
        ASSERT_TRUE(send(sim, cassette_read(0xC30000 + offset, 8192)));
        const std::vector<uint8_t> back = read_dump(sim, 0, 8192);
        ASSERT_EQ(back.size(), 8192u);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin() + offset)) << offset;
    }
}

TEST(SimFuse, StatePersistsAcrossRestart) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim(/*with_state=*/true);
    // A ROM given through the state directory replaces the generated cassette.
    std::vector<uint8_t> rom(1024 * 1024, 0x11);
    // Copies the 12 title bytes without the closing zero, so the ROM around them stays 0x11.
    std::memcpy(&rom[0x7FC0], "STATE ROM   ", 12);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the simulator starts and reads it.
    std::ofstream(sim.state_dir() + "/rom.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(rom.data()),
               static_cast<std::streamsize>(rom.size()));
    ASSERT_TRUE(sim.start()) << sim.error();

    ASSERT_TRUE(send(sim, cassette_read(0xC07FC0, 12)));
    std::vector<uint8_t> reply = read_dump(sim, 0, 1024);
    ASSERT_EQ(reply.size(), 1024u);
    EXPECT_EQ(std::string(reply.begin(), reply.begin() + 12), "STATE ROM   ");

    std::vector<uint8_t> save(498);
    for (size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<uint8_t>(0xA5 ^ i);
    // Bank 0x31 is the second 0x2000 bytes of SRAM, hence the offset 0x2000 in sram.bin below.
    ASSERT_TRUE(send(sim, bus_write_long(0x316000, save.data(), save.size())));

    // The files are checked after the restart, by which time the first process has ended and its
    // state must be on disk.
    ASSERT_TRUE(sim.restart()) << sim.error();
    const std::vector<uint8_t> sram = file_bytes(sim.state_dir() + "/sram.bin");
    ASSERT_EQ(sram.size(), 32768u);
    EXPECT_TRUE(std::equal(save.begin(), save.end(), sram.begin() + 0x2000));
    // 1 MB went in, but the saved ROM has the full 4 MB size.
    EXPECT_EQ(file_bytes(sim.state_dir() + "/rom.bin").size(), 4u * 1024 * 1024);

    // Reading through the new process shows that the saved SRAM was loaded again, not just written
    // out.
    ASSERT_TRUE(send(sim, bus_read_long(0x316000, 498)));
    reply = read_dump(sim, 0, 1024);
    ASSERT_EQ(reply.size(), 1024u);
    EXPECT_TRUE(std::equal(save.begin(), save.end(), reply.begin()));
}

// One started by hand says when it can be used and how to stop it.
TEST(SimFuse, SaysItIsReadyThenSigtermUnmountsCleanly) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    ASSERT_TRUE(SimMount::is_mounted(sim.mountpoint()));
    // At the root of a mount ".." leads to the directory that holds the mountpoint, so the log
    // lies outside the simulated drive.
    std::ifstream log(sim.mountpoint() + "/../devsim.log"); // its stdout (support/sim_mount.h)
    std::string line;
    std::getline(log, line);
    const std::string pid = std::to_string(sim.pid());
    // The process number appears twice, once as information and once in the kill command, so the
    // line can be used as it stands.
    EXPECT_EQ(line, "vantle-devsim: ready on " + sim.mountpoint() + " (process " + pid + "; kill " +
                        pid + " or Ctrl-C stops it)");

    EXPECT_TRUE(sim.stop()) << sim.error();
    // Exit status 0 means the process ended by itself; the next check makes sure that the mount
    // went with it.
    EXPECT_EQ(sim.exit_status(), 0);
    EXPECT_FALSE(SimMount::is_mounted(sim.mountpoint()));
}

TEST(SimFuse, UnpluggedDeviceFailsEveryFileOperation) {
    VANTLE_REQUIRE_FUSE();
    SimMount sim;
    ASSERT_TRUE(sim.start({"--unplug-after", "2"})) << sim.error();

    // The third sector of this one write came after the device was gone, so the write fails.
    errno = 0;
    // Two sectors use up the limit and the third is lost. send keeps the write's errno through the
    // sync and close that follow.
    EXPECT_FALSE(
        send(sim, block({bus_read(0x2400, 1), bus_write_byte(0x2400, 0x09), bus_read(0x2400, 1)})));
    EXPECT_EQ(errno, EIO);
    // The two sectors before the unplug did run, even though the write as a whole failed.
    EXPECT_EQ(sim.trace_lines("cmd ").size(), 2u);

    // Cleared so that an ENODEV seen afterwards comes from this open and not from an earlier call.
    errno = 0;
    EXPECT_LT(::open(sim.path("T-DRIVER.DMP").c_str(), O_RDONLY | O_DIRECT), 0);
    EXPECT_EQ(errno, ENODEV);
    errno = 0;
    // Opening for a new request fails in the same way as opening for a read, so a client notices
    // the loss on either file.
    EXPECT_LT(::open(sim.path("CMD.CMD").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644), 0);
    EXPECT_EQ(errno, ENODEV);
}

} // namespace
