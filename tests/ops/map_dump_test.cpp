// Dump Map against the simulated device: the 512-byte file, the write unlock and its retries,
// the chip id check, and the runs that must fail without a map file.
#include "tests/support/sim_cassette.h"

namespace {

std::vector<uint8_t> known_map() {
    std::vector<uint8_t> map(512);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 13 + 1);
    return map;
}

// Start a device whose map areas hold known_map().
void start_with_map(SimCassette &device, const std::vector<std::string> &options = {}) {
    ASSERT_TRUE(device.set_map(known_map()));
    ASSERT_TRUE(device.start(options)) << device.sim.error();
}

struct SavedCase {
    const char *name;
    std::vector<std::string> options;
    const char *file;  // saved exactly under this name
    const char *shown; // how the log shows it
    int write_enable_commands;
};

const SavedCase saved_cases[] = {
    {"no_extension", {}, "cart", "cart", 1},
    // Nothing may come between the unlock lines, however many tries it took; the name's
    // markup characters show as typed.
    {"unlocks_on_third_try", {"--write-enable-after", "3"}, "m<a>&p.bak", "m<a>&p.bak", 3},
};

class MapSaved : public ::testing::TestWithParam<SavedCase> {};

TEST_P(MapSaved, FileHoldsBothMapAreas) {
    VANTLE_REQUIRE_FUSE();
    const SavedCase &c = GetParam();
    SimCassette device;
    start_with_map(device, c.options);
    QTemporaryDir out;
    const QString file = out.path() + QLatin1Char('/') + QLatin1String(c.file);
    const QString shown = out.path() + QLatin1Char('/') + QLatin1String(c.shown);

    const RunLog log = device.run(OP_DUMP_MAP, QString(), file);
    EXPECT_EQ(log.lines(), init_lines() << QStringLiteral("msg:Dump map to: ") + shown
                                        << QStringLiteral("msg:Unlock write...")
                                        << QStringLiteral("ok:Unlock write success")
                                        << QStringLiteral("msg:Check flash id...")
                                        << QStringLiteral("ok:Flash id supported.")
                                        << QStringLiteral("msg:Save file to:") + shown);
    EXPECT_TRUE(log.progress().empty());
    EXPECT_EQ(log.verdict(), 1);
    EXPECT_EQ(files_in(out.path()), QStringList{QLatin1String(c.file)});
    EXPECT_TRUE(read_bytes(file) == known_map());
    EXPECT_EQ(count_trace(device.sim, "addr=002400 value=02"), c.write_enable_commands);
    // Read twice; the two agree, so no third read.
    EXPECT_EQ(count_trace(device.sim, "cmd 0F02 bus_read addr=C0FF00"), 2);
    EXPECT_EQ(count_trace(device.sim, "cmd 0F02 bus_read addr=E0FF00"), 2);
}

INSTANTIATE_TEST_SUITE_P(Ops, MapSaved, ::testing::ValuesIn(saved_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    std::vector<std::string> options;
    const char *id0, *id1; // as the initialisation logs them
    QStringList tail;      // after "Unlock write..."
    int chip1_id_reads;    // the initialisation's one, and the check's if it got that far
};

const RefusedCase refused_cases[] = {
    {"write_never_enabled",
     {"--write-enable-mode", "never"},
     "c2f3",
     "c2f3",
     {QStringLiteral("err:Unlock write error")},
     1},
    // Chip 1 is not asked once chip 0 is wrong.
    {"chip0_unsupported",
     {"--flash-id", "0=C2F1"},
     "c2f1",
     "c2f3",
     {QStringLiteral("ok:Unlock write success"), QStringLiteral("msg:Check flash id..."),
      QStringLiteral("err:Flash id not support:c2f1")},
     1},
    {"chip1_unsupported",
     {"--flash-id", "1=00FF"},
     "c2f3",
     "ff",
     {QStringLiteral("ok:Unlock write success"), QStringLiteral("msg:Check flash id..."),
      QStringLiteral("err:Flash id not support:ff")},
     2},
};

class MapRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MapRefused, NoFileAndFailure) {
    VANTLE_REQUIRE_FUSE();
    const RefusedCase &c = GetParam();
    SimCassette device;
    start_with_map(device, c.options);
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/cart.map");

    const RunLog log = device.run(OP_DUMP_MAP, QString(), file);
    EXPECT_EQ(log.lines(), (init_lines(c.id0, c.id1) << QStringLiteral("msg:Dump map to: ") + file
                                                     << QStringLiteral("msg:Unlock write...")) +
                               c.tail);
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(files_in(out.path()), QStringList());
    EXPECT_EQ(count_trace(device.sim, "addr=E0AAAA value=90"), c.chip1_id_reads);
    EXPECT_EQ(count_trace(device.sim, "addr=C0FF00"), 0) << "the map areas are not read";
}

INSTANTIATE_TEST_SUITE_P(Ops, MapRefused, ::testing::ValuesIn(refused_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Map, UnwritablePathFails) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    start_with_map(device);
    QTemporaryDir out;
    // A plain file where the directory should be stops root as well.
    const QString blocker = out.path() + QStringLiteral("/blocker");
    ASSERT_TRUE(write_file(blocker, std::vector<uint8_t>{1}));
    const QString file = blocker + QStringLiteral("/cart.map");

    const RunLog log = device.run(OP_DUMP_MAP, QString(), file);
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("err:Cannot write file %1 (Not a directory).").arg(file));
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Save file to:")).isEmpty());
    EXPECT_EQ(log.verdict(), 0);
}

// The device takes the request for the first map area and vanishes before its reply: the buffer's
// older bytes must not end up in a map file that Flash would write back.
TEST(Map, DeviceGoneDuringReadFailsWithoutFile) {
    VANTLE_REQUIRE_FUSE();
    const std::string first_map_read = "cmd 0F02 bus_read addr=C0FF00";
    int sectors = -1;
    {
        SimCassette clean;
        start_with_map(clean);
        QTemporaryDir out;
        ASSERT_EQ(clean.run(OP_DUMP_MAP, QString(), out.path() + QStringLiteral("/m")).verdict(),
                  1);
        sectors = int(sectors_through(clean.sim.trace_lines(), first_map_read));
    }
    ASSERT_GT(sectors, 0);
    SimCassette device;
    start_with_map(device, {"--unplug-after", std::to_string(sectors)});
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/cart.map");

    const RunLog log = device.run(OP_DUMP_MAP, QString(), file);
    EXPECT_EQ(log.lines().last(),
              QStringLiteral("err:Read error in the map areas: the device did not answer (No such "
                             "device). "
                             "Nothing was saved."));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(files_in(out.path()), QStringList());
}

// Gone in the resets after the last read: both reads agreed, so the file is whole and stays,
// and is said to be; the chips never left map-read mode, so the run is no success.
TEST(Map, DeviceGoneInTheClosingResetsIsNoSuccess) {
    VANTLE_REQUIRE_FUSE();
    long sectors = -1;
    {
        SimCassette clean;
        start_with_map(clean);
        QTemporaryDir out;
        ASSERT_EQ(clean.run(OP_DUMP_MAP, QString(), out.path() + QStringLiteral("/m")).verdict(),
                  1);
        sectors = sectors_total(clean.sim.trace_lines());
    }
    SimCassette device;
    start_with_map(device, {"--unplug-after", std::to_string(sectors - 1)});
    QTemporaryDir out;
    const QString file = out.path() + QStringLiteral("/cart.map");

    const RunLog log = device.run(OP_DUMP_MAP, QString(), file);
    const QString reason =
        QStringLiteral("The device did not answer the resets after the map areas were read (No "
                       "such device). The map file %1 is whole: both reads agreed.")
            .arg(file);
    EXPECT_EQ(log.lines().last(), QStringLiteral("err:") + reason);
    EXPECT_EQ(log.reason(), reason);
    EXPECT_EQ(log.verdict(), 0);
    const std::vector<uint8_t> map = known_map();
    EXPECT_EQ(read_file(file), QByteArray(reinterpret_cast<const char *>(map.data()), 512));
}

} // namespace
