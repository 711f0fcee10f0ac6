// A failed run's reason is the step that failed and why: never the closing line after it, a
// Cancel that was refused, or a map error when no map was touched. Past a point of no return
// the verdict also says what the run left and how to put it back. The gone device at each
// step of every operation is in tests/reliability/fault_matrix_test.cpp.
#include "firmware/firmware_data.h"
#include "tests/support/sim_cassette.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int KB = 1024;

struct Files {
    QString dir, rom, map, save, not_a_folder;
};

struct VerdictCase {
    const char *name;
    int op;
    std::vector<std::string> sim_args;
    // Puts the files in place, sets up the worker; returns the reason the run must give.
    std::function<QString(const Files &, SimCassette &)> prepare;
    // What the run must say it left (empty: nothing), when known beforehand.
    QString left;
    // Pressed once this line has been logged; empty: no Cancel.
    QString cancel_after;
};
void PrintTo(const VerdictCase &c, std::ostream *os) {
    *os << c.name;
}

std::string bank_stuck(int bank) {
    // Bit 0 of the bank's first byte holds the opposite of what the image needs there.
    const int needed = firmware_image[bank * FIRMWARE_BANK_SIZE] & 1;
    char text[32];
    std::snprintf(text, sizeof text, "%08X:0:%d", FIRMWARE_ADDRESS + uint32_t(bank) * 1024,
                  1 - needed);
    return text;
}

const VerdictCase verdict_cases[] = {
    {"map_file_of_511_bytes",
     OP_FLASH,
     {},
     [](const Files &f, SimCassette &) {
         EXPECT_TRUE(write_file(f.rom, game_rom(512 * KB, 3)));
         EXPECT_TRUE(write_file(f.map, pattern(511, 4)));
         return QStringLiteral("Load rom file error: the map file (%1) cannot be used: it has "
                               "511 bytes; a map file has exactly 512.")
             .arg(f.map);
     },
     QString(),
     QString()},
    // The backup cannot be kept (a file stands where its folder would be made; a read-only
    // folder does not stop root): nothing is erased, and no map error is claimed.
    {"backup_folder_unusable",
     OP_FLASH,
     {},
     [](const Files &f, SimCassette &device) {
         EXPECT_TRUE(write_file(f.rom, game_rom(512 * KB, 3)));
         EXPECT_TRUE(write_file(f.map, pattern(512, 4)));
         EXPECT_TRUE(write_file(f.not_a_folder, QByteArray("x")));
         device.backup_folder = f.not_a_folder + QStringLiteral("/backups");
         return QStringLiteral("Cannot back up the map areas: ");
     },
     QString(),
     QString()},
    {"unsupported_chip_id",
     OP_FLASH,
     {"--flash-id", "1=C2F1"},
     [](const Files &f, SimCassette &) {
         EXPECT_TRUE(write_file(f.rom, game_rom(512 * KB, 3)));
         EXPECT_TRUE(write_file(f.map, pattern(512, 4)));
         return QStringLiteral("Flash id not support:c2f1");
     },
     QString(),
     QString()},
    // The Cancel comes after the point of no return and is refused; the bank that then fails
    // is the reason, and the verdict says which banks hold what.
    {"cancel_refused_then_a_bank_fails",
     OP_UPDATE_FIRMWARE,
     {"--in-boot-loader", "--device-stuck-bit", bank_stuck(20)},
     [](const Files &, SimCassette &) { return QStringLiteral("Error Write Firmware: 20"); },
     QStringLiteral("The device is in its boot loader; banks 21-35 hold the new firmware, bank 0 "
                    "is erased: run Update again."),
     QStringLiteral("Updating...")},
    // The save memory's check finds a byte that did not take: the save file is in the
    // cassette but for that byte, and the backup puts it back.
    {"save_memory_does_not_read_back",
     OP_WRITE_SRAM,
     {"--stuck-bit", "306010:0:1"},
     [](const Files &f, SimCassette &) {
         EXPECT_TRUE(write_file(f.save, QByteArray(32 * KB, '\0')));
         return QStringLiteral("Check sram error: the save memory differs from the file at "
                               "offset 16: wrote 0x00, read 0x01.");
     },
     QString(),
     QString()},
};

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, ReasonIsTheCauseAndLeftSaysWhatIsLeft) {
    VANTLE_REQUIRE_FUSE();
    const VerdictCase &c = GetParam();
    QTemporaryDir dir;
    const Files files{dir.path(), dir.filePath(QStringLiteral("game.sfc")),
                      dir.filePath(QStringLiteral("game.map")),
                      dir.filePath(QStringLiteral("game.srm")),
                      dir.filePath(QStringLiteral("not-a-folder"))};
    SimCassette device;
    QTemporaryDir backups;
    device.backup_folder = backups.path();
    const QString reason = c.prepare(files, device);
    ASSERT_TRUE(device.start(c.sim_args)) << device.sim.error();
    const QString file = c.op == OP_WRITE_SRAM ? files.save : files.rom;
    bool pressed = false;
    const RunLog log =
        device.run_watched(c.op, file, files.map, [&](DumpThread &worker, const RunEvent &e) {
            if (!pressed && !c.cancel_after.isEmpty() && e.text == c.cancel_after) {
                pressed = true;
                worker.canceled();
            }
        });
    ASSERT_TRUE(device.finish());
    const QStringList lines = log.lines();
    const std::string shown = lines.join('\n').toStdString();

    EXPECT_EQ(log.verdict(), 0) << shown;
    EXPECT_EQ(log.failed_count(), 1) << shown;
    if (reason.endsWith(QLatin1Char(' '))) { // the system's own words follow
        EXPECT_TRUE(log.reason().startsWith(reason)) << log.reason().toStdString();
    } else {
        EXPECT_EQ(log.reason(), reason) << shown;
    }
    if (!c.cancel_after.isEmpty()) {
        ASSERT_TRUE(pressed) << shown;
        EXPECT_EQ(lines.filter(QStringLiteral("Cannot cancel")).size(), 1) << shown;
    }
    if (c.op == OP_WRITE_SRAM) {
        const QString backup = QDir(backups.path()).entryList(QDir::Files).value(0);
        ASSERT_FALSE(backup.isEmpty());
        EXPECT_EQ(log.left(), QStringLiteral("The save memory does not hold the save file; write "
                                             "the backup %1 to put it back.")
                                  .arg(backups.filePath(backup)));
    } else {
        EXPECT_EQ(log.left(), c.left) << shown;
    }
    // What is left is the log's last line, said once.
    if (!log.left().isEmpty()) {
        EXPECT_EQ(lines.last(), QStringLiteral("err:") + log.left());
    }
    if (c.op == OP_FLASH) {
        EXPECT_FALSE(lines.contains(QStringLiteral("err:Write Map error."))) << shown;
        EXPECT_FALSE(lines.contains(QStringLiteral("msg:Write Map file."))) << shown;
        EXPECT_EQ(lines.last(),
                  QStringLiteral("err:Nothing was written; the cassette is as it was."))
            << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Verdict, ::testing::ValuesIn(verdict_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
