// A save into a FIFO the user named: written whole to a reader that takes it slowly, refused at
// once without a reader, and given up when the caller asks to stop while nobody reads.
#include "link/drive.h"
#include "tests/support/pattern.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(PipeSave, WholeToASlowReaderRefusedWithoutOneAndGivenUpOnAStop) {
    TempDir dir;
    const std::string fifo = dir.file("out");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Several times the pipe's size, so the write waits for the reader again and again.
    const Bytes image = pattern_bytes(1024 * 1024, 0x21);

    // Nobody has it open: refused at once.
    errno = 0;
    EXPECT_EQ(write_host_file(fifo.c_str(), image.data(), uint32_t(image.size())), 0u);
    EXPECT_EQ(errno, ENXIO);

    // A reader that takes small pieces with pauses gets every byte, in order.
    {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
        Bytes got;
        std::thread reading([&] {
            uint8_t piece[3000];
            ssize_t n;
            for (int reads = 1; (n = ::read(reader, piece, sizeof piece)) > 0; ++reads) {
                got.insert(got.end(), piece, piece + n);
                if (reads % 20 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        EXPECT_EQ(write_host_file(fifo.c_str(), image.data(), uint32_t(image.size()), nullptr,
                                  [] { return false; }),
                  image.size());
        reading.join(); // the save closed its end: the reader sees the end of the data
        ::close(reader);
        EXPECT_TRUE(got == image) << got.size() << " bytes arrived";
    }

    // A reader that opened it and reads nothing: the write waits until the stop says so.
    {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        int asked = 0;
        errno = 0;
        EXPECT_EQ(write_host_file(fifo.c_str(), image.data(), uint32_t(image.size()), nullptr,
                                  [&] { return ++asked == 3; }),
                  0u);
        EXPECT_EQ(errno, ECANCELED);
        EXPECT_EQ(asked, 3);
        ::close(reader);
    }
}

} // namespace
