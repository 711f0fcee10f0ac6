// Read SRAM and Write SRAM against the simulated device: the windows and chunks on the bus,
// the log and progress, what the save memory and the save file hold afterwards, and the
// failures that must not look like a good save.
#include "link/cassette_layout.h"
#include "ops/buffers.h"
#include "tests/support/sim_cassette.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int SRAM = 32768;

// The markup characters in the save file's name must reach the log as typed.
const char *const SAVE_NAME = "save&<1>.srm";

// Start addresses of the 16 chunks of a whole save memory.
const std::vector<uint32_t> all_chunks = {
    0x306000, 0x306800, 0x307000, 0x307800, 0x316000, 0x316800, 0x317000, 0x317800,
    0x326000, 0x326800, 0x327000, 0x327800, 0x336000, 0x336800, 0x337000, 0x337800};

struct AddressCase {
    uint32_t offset, address;
};

TEST(SramAddress, FourWindowsOfEightKilobytes) {
    const AddressCase cases[] = {{0x0000, 0x306000}, {0x1FFF, 0x307FFF}, {0x2000, 0x316000},
                                 {0x4000, 0x326000}, {0x7800, 0x337800}, {0x7FFF, 0x337FFF}};
    for (const AddressCase &c : cases)
        EXPECT_EQ(sram_address(c.offset), c.address) << std::hex << c.offset;
}

// What Write SRAM says of the backup it keeps, a set of its own.
QStringList kept_lines(const QString &backup) {
    return {QStringLiteral("msg:Save memory backed up to ") + backup,
            QStringLiteral("msg:Backup set %1 kept: Backups... in the window, or vantle-cli "
                           "restore %1, puts the save memory back as it was.")
                .arg(QFileInfo(backup).fileName().left(19))};
}

class Sram : public ::testing::Test {
protected:
    void SetUp() override { VANTLE_REQUIRE_FUSE(); }

    // Starts a simulator whose save memory holds `old_sram`, runs `op` on the save file, and
    // stops the simulator to read back what its save memory holds.
    void run(int op, const std::vector<std::string> &sim_args = {}) {
        SimCassette device;
        ASSERT_TRUE(device.set_sram(old_sram));
        ASSERT_TRUE(device.start(sim_args)) << device.sim.error();
        device.backup_folder = backup_folder;
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        log = device.run(op, save_path);
        const QDateTime ended = QDateTime::currentDateTime().addSecs(1);
        lines = log.lines();
        device.finish();
        trace = device.trace;
        sram_after = device.sram;
        const QStringList kept = QDir(backups.path()).entryList({"*.srm"}, QDir::Files);
        backup = kept.size() == 1 ? backups.path() + QLatin1Char('/') + kept.first() : QString();
        // A backup is named by the local time it was taken, so the user finds the right one.
        if (kept.size() == 1) {
            const QString name = kept.first();
            const QDateTime taken =
                QDateTime::fromString(name.left(19), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
            EXPECT_TRUE(taken >= started && taken <= ended) << name.toStdString();
            // And by what the cassette held: the simulator's own menu and three games.
            EXPECT_EQ(name.mid(19), QStringLiteral("_sram_menu-3-games.srm"));
        }
        ASSERT_EQ(sram_after.size(), SRAM);
    }

    QTemporaryDir dir, backups;
    QString backup_folder = backups.path();
    QString backup; // the one backup the run kept, if any
    const QString save_path = dir.path() + QLatin1Char('/') + QLatin1String(SAVE_NAME);
    const QString save_shown = dir.path() + QLatin1Char('/') + QLatin1String(SAVE_NAME);
    QByteArray old_sram = pattern(SRAM, 21);

    RunLog log;
    QStringList lines;
    std::vector<std::string> trace;
    QByteArray sram_after;
};

struct Chunk {
    uint32_t address;
    int length;
    bool operator==(const Chunk &o) const { return address == o.address && length == o.length; }
};

std::ostream &operator<<(std::ostream &os, const Chunk &c) {
    return os << std::hex << "0x" << c.address << std::dec << "+" << c.length;
}

// One chunk per request: the first sector's address and the data of all its sectors.
std::vector<Chunk> written_chunks(const std::vector<std::string> &trace) {
    std::vector<Chunk> chunks;
    bool new_request = false;
    sim::TraceWrite write;
    sim::TraceCommand c;
    for (const std::string &line : trace) {
        if (sim::parse_trace_write(line, &write)) {
            new_request = true;
        } else if (sim::parse_trace_command(line, &c) && c.code == 0x0F0A) {
            if (new_request)
                chunks.push_back({c.field("addr"), 0});
            chunks.back().length += int(c.field("len"));
            new_request = false;
        }
    }
    return chunks;
}

std::vector<Chunk> whole(const std::vector<uint32_t> &addresses) {
    std::vector<Chunk> out;
    for (uint32_t a : addresses)
        out.push_back({a, 2048});
    return out;
}

struct WriteCase {
    const char *name;
    int file_size;
    int loaded;
    std::vector<Chunk> chunks;
};
void PrintTo(const WriteCase &c, std::ostream *os) {
    *os << c.name;
}

const WriteCase write_cases[] = {
    // The last chunk is only the file's bytes: the save memory beyond keeps its contents.
    {"one_hundred_bytes", 100, 100, {{0x306000, 100}}},
    {"five_thousand_bytes", 5000, 5000, {{0x306000, 2048}, {0x306800, 2048}, {0x307000, 904}}},
    {"whole_save_memory", 32768, 32768, whole(all_chunks)},
};

class WriteSram : public Sram, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteSram, FileBytesOnlyInTheirWindows) {
    const WriteCase &c = GetParam();
    const QByteArray file = pattern(c.file_size, 22);
    ASSERT_TRUE(write_file(save_path, file));
    // Left over from an earlier operation: none of it may reach the cassette.
    std::memset(transfer_buffer, 0xA5, SRAM);
    ASSERT_NO_FATAL_FAILURE(run(OP_WRITE_SRAM));

    // The file is judged and loaded before the device is reached.
    QStringList loaded = {QStringLiteral("msg:Write sram from: ") + save_shown,
                          QStringLiteral("msg:Load sram %1 bytes.").arg(c.loaded)};
    if (c.loaded < 32768)
        loaded << QStringLiteral("msg:The save file is shorter than the save memory (32768 "
                                 "bytes): bytes %1 to 32767 keep their old contents.")
                      .arg(c.loaded);
    const QStringList done = kept_lines(backup) << QStringLiteral("msg:Write sram success.");
    EXPECT_EQ(lines, loaded + init_lines() + done);
    EXPECT_EQ(log.verdict(), 1);
    EXPECT_EQ(written_chunks(trace), c.chunks);
    // The whole save memory as it was is kept before the first write.
    EXPECT_EQ(read_file(backup), old_sram);
    // The whole memory is read for the backup, each chunk twice as Read SRAM reads it, then
    // the range written is read back.
    const std::vector<std::string> reads = starting_with(trace, "cmd 0F09 ");
    const size_t backup_reads = 2 * all_chunks.size();
    ASSERT_EQ(reads.size(), backup_reads + c.chunks.size());
    for (size_t i = 0; i < all_chunks.size(); ++i) {
        char want[64];
        std::snprintf(want, sizeof want, "cmd 0F09 bus_read_long addr=%08X len=2048",
                      all_chunks[i]);
        EXPECT_EQ(reads[2 * i], want);
        EXPECT_EQ(reads[2 * i + 1], want);
    }
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        char want[64];
        std::snprintf(want, sizeof want, "cmd 0F09 bus_read_long addr=%08X len=%d",
                      c.chunks[i].address, c.chunks[i].length);
        EXPECT_EQ(reads[backup_reads + i], want);
    }
    const auto first_write = std::find_if(trace.begin(), trace.end(), [](const std::string &l) {
        return l.rfind("cmd 0F0A ", 0) == 0;
    });
    EXPECT_EQ(std::count_if(trace.begin(), first_write,
                            [](const std::string &l) { return l.rfind("cmd 0F09 ", 0) == 0; }),
              long(backup_reads))
        << "the backup is read before the first write";

    std::vector<std::pair<int, int>> progress = {{0, 1}};
    for (size_t i = 1; i <= c.chunks.size(); ++i)
        progress.emplace_back(int(i) * 2048, c.loaded);
    EXPECT_EQ(log.progress(), progress);

    EXPECT_EQ(sram_after.left(c.loaded), file.left(c.loaded));
    EXPECT_EQ(sram_after.mid(c.loaded), old_sram.mid(c.loaded));
}

INSTANTIATE_TEST_SUITE_P(Sram, WriteSram, ::testing::ValuesIn(write_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A file that is not a save is refused before the device is reached. A FIFO is not opened at
// all: the open would wait for a writer for ever.
TEST_F(Sram, WriteOfAFileThatIsNoSaveSendsNothing) {
    struct Bad {
        const char *name;
        std::function<bool()> make;
        QString reason;
    };
    const Bad cases[] = {
        {"missing", [&] { return true; }, QStringLiteral("it does not exist")},
        {"empty", [&] { return write_file(save_path, QByteArray()); },
         QStringLiteral("it is empty")},
        {"sixty_four_kb", [&] { return write_file(save_path, pattern(64 * 1024, 3)); },
         QStringLiteral("it has 65536 bytes; a save is 32768")},
        {"one_byte_over", [&] { return write_file(save_path, pattern(32769, 3)); },
         QStringLiteral("it has 32769 bytes; a save is 32768")},
        {"folder", [&] { return QDir().mkdir(save_path); }, QStringLiteral("it is a folder")},
        {"fifo", [&] { return ::mkfifo(QFile::encodeName(save_path).constData(), 0600) == 0; },
         QStringLiteral("it is not a regular file")},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(save_path);
        QDir().rmdir(save_path);
        ASSERT_TRUE(c.make());
        ASSERT_NO_FATAL_FAILURE(run(OP_WRITE_SRAM));

        EXPECT_EQ(lines,
                  (QStringList{QStringLiteral("msg:Write sram from: ") + save_shown,
                               QStringLiteral("err:Load sram file error: the save file (%1) cannot "
                                              "be used: %2.")
                                   .arg(save_shown, c.reason),
                               QStringLiteral("err:Nothing was written; the save memory is as it "
                                              "was.")}));
        EXPECT_EQ(log.verdict(), 0);
        EXPECT_TRUE(starting_with(trace, "cmd ").empty());
        EXPECT_EQ(sram_after, old_sram);
    }
    QFile::remove(save_path);
}

// The read-back finds the first byte that did not take: two bits of the save memory keep the
// opposite of what the file has there.
TEST_F(Sram, WriteThatDoesNotReadBackFails) {
    const QByteArray file = pattern(SRAM, 24);
    ASSERT_TRUE(write_file(save_path, file));
    auto stuck = [&](int offset, int bit) {
        const int value = ((uchar(file[offset]) >> bit) & 1) ^ 1;
        char arg[32];
        std::snprintf(arg, sizeof arg, "%06X:%d:%d", sram_address(uint32_t(offset)), bit, value);
        return std::string(arg);
    };
    ASSERT_NO_FATAL_FAILURE(
        run(OP_WRITE_SRAM, {"--stuck-bit", stuck(0x5432, 6), "--stuck-bit", stuck(0x2001, 0)}));

    const uchar wrote = uchar(file[0x2001]);
    EXPECT_EQ(lines.mid(lines.size() - 4),
              (kept_lines(backup) + QStringList{
                           QString::asprintf("err:Check sram error: the save memory differs from "
                                             "the file at offset 8193: wrote 0x%02X, read 0x%02X.",
                                             wrote, wrote ^ 1),
                           QStringLiteral("err:The save memory does not hold the save file; "
                                          "write the backup %1 to put it back.")
                               .arg(backup)}));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(written_chunks(trace), whole(all_chunks));
}

// A backup that cannot be kept stops the write before anything is written; with none asked
// for, nothing is read for it.
TEST_F(Sram, BackupThatCannotBeKeptStopsTheWrite) {
    ASSERT_TRUE(write_file(save_path, pattern(SRAM, 25)));
    // A file stands where the folder would have to be made.
    backup_folder = dir.path() + QStringLiteral("/blocked/backups");
    ASSERT_TRUE(write_file(dir.path() + QStringLiteral("/blocked"), QByteArray("x")));
    ASSERT_NO_FATAL_FAILURE(run(OP_WRITE_SRAM));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("err:Cannot back up the save memory: ")))
        << lines.last().toStdString();
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_TRUE(starting_with(trace, "cmd 0F0A ").empty());
    EXPECT_EQ(sram_after, old_sram);

    backup_folder.clear();
    ASSERT_NO_FATAL_FAILURE(run(OP_WRITE_SRAM));
    EXPECT_EQ(log.verdict(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(starting_with(trace, "cmd 0F09 ").size(), all_chunks.size()) << "the read-back only";
    EXPECT_EQ(sram_after, pattern(SRAM, 25));
}

TEST_F(Sram, ReadSavesTheWholeMemoryAndItsCrc) {
    // Tuned so the CRC's top digit is 0: the line shows it without leading zeros.
    uint32_t crc = 0;
    for (int tweak = 0;; ++tweak) {
        old_sram[0] = char(tweak);
        old_sram[1] = char(tweak >> 8);
        crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(old_sram.constData()), SRAM));
        if (crc < 0x10000000)
            break;
    }
    ASSERT_NO_FATAL_FAILURE(run(OP_READ_SRAM));

    EXPECT_EQ(lines,
              (init_lines() +
               QStringList{QStringLiteral("msg:Dump sram to: ") + save_shown,
                           QStringLiteral("msg:Save file success.") + save_shown,
                           QStringLiteral("msg:File CRC: 0x") + QString::asprintf("%x", crc)}));
    EXPECT_EQ(log.verdict(), 1);
    EXPECT_EQ(read_file(save_path), old_sram);

    std::vector<std::pair<int, int>> progress = {{0, 1}};
    for (int done = 2048; done <= SRAM; done += 2048)
        progress.emplace_back(done, SRAM);
    EXPECT_EQ(log.progress(), progress);

    std::vector<std::string> reads, expected_reads;
    for (const std::string &line : starting_with(trace, "cmd 0F09 "))
        reads.push_back(line);
    // Each chunk twice: the two reads agree, so no third is made.
    for (uint32_t a : all_chunks) {
        char want[64];
        std::snprintf(want, sizeof want, "cmd 0F09 bus_read_long addr=%08X len=2048", a);
        expected_reads.push_back(want);
        expected_reads.push_back(want);
    }
    EXPECT_EQ(reads, expected_reads);
}

struct FailureCase {
    const char *name;
    int op;
    const char *file; // relative to the test's directory
    std::vector<std::string> sim_args;
    QString last_line_starts; // %1: the file's path as shown
};
void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

const FailureCase failure_cases[] = {
    {"read_into_unwritable_path",
     OP_READ_SRAM,
     "no/such/dir/save.srm",
     {},
     QStringLiteral("err:Save file error: %1")},
    // The initialisation takes a few dozen sectors; the reads after it find the device gone.
    {"read_device_gone",
     OP_READ_SRAM,
     "save.srm",
     {"--unplug-after", "30"},
     QStringLiteral("err:Read sram failed at ")},
    // Past the initialisation, the 14 reads of what the cassette holds (signature, 7 slots, 2
    // header places of each of 3 games) and the backup's 32 reads: the writes find the device
    // gone.
    {"write_device_gone",
     OP_WRITE_SRAM,
     "save.srm",
     {"--unplug-after", "84"},
     QStringLiteral("err:Write sram failed at ")},
};

class SramFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SramFailure, RedLineFailureAndNoFileThatLooksGood) {
    VANTLE_REQUIRE_FUSE();
    const FailureCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + QLatin1String(c.file);
    if (c.op == OP_WRITE_SRAM) {
        ASSERT_TRUE(write_file(path, pattern(SRAM, 23)));
    }
    SimCassette cassette;
    ASSERT_TRUE(cassette.start(c.sim_args)) << cassette.sim.error();
    const RunLog log = cassette.run(c.op, path);

    const QStringList lines = log.lines();
    ASSERT_TRUE(lines.contains(QStringLiteral("ok:Initial menu success.")))
        << lines.join('\n').toStdString();
    const QString want = c.last_line_starts.contains(QStringLiteral("%1"))
                             ? c.last_line_starts.arg(path)
                             : c.last_line_starts;
    EXPECT_TRUE(log.reason().startsWith(want.mid(want.indexOf(QLatin1Char(':')) + 1)))
        << log.reason().toStdString();
    EXPECT_EQ(log.verdict(), 0);
    if (c.op == OP_READ_SRAM) {
        EXPECT_FALSE(QFile::exists(path));
    } else {
        EXPECT_FALSE(starting_with(cassette.sim.trace_lines(), "cmd 0F0A ").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Sram, SramFailure, ::testing::ValuesIn(failure_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
