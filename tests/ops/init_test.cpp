// Cassette initialisation against the simulated device: the port's unlock paths with their
// progress, the power-locked and never-unlocking cassettes, and the chips' ids and order.
#include "link/commands.h"
#include "link/drive.h"
#include "link/sequences.h"
#include "tests/support/fake_drive.h"
#include "tests/support/run_recorder.h"
#include "tests/support/sim_cassette.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>

namespace {

using Progress = std::vector<std::pair<int, int>>;

const QString POWER_LOCKED =
    QStringLiteral("err:Power Cassette locked,please reinsert cassette or usb cable.");

struct InitCase {
    const char *name;
    std::vector<std::string> options;
    Progress progress;
    QStringList lines; // after " Initial menu, please wait..."
    int verdict;
};

QStringList ids(const char *id0, const char *id1) {
    return init_lines(id0, id1).mid(2);
}

const InitCase init_cases[] = {
    {"already_unlocked", {}, {}, ids("c2f3", "c2f3"), 1},
    // Two port commands are spent inside the unlock test; the third is the locked path's first.
    {"unlocks_on_first_try_of_locked_path",
     {"--unlock-after", "3"},
     {{0, 1}},
     ids("c2f3", "c2f3"),
     1},
    {"port_wants_two_extra_wakeup_writes", {"--port-mode", "needs-7d"}, {}, ids("c2f3", "c2f3"), 1},
    {"port_wants_extra_wakeup_writes_on_the_locked_path",
     {"--port-mode", "needs-7d", "--unlock-after", "3"},
     {{0, 1}},
     ids("c2f3", "c2f3"),
     1},
    {"power_locked_on_first_try",
     {"--port-mode", "power-locked"},
     {{0, 1}, {1, 63}},
     {POWER_LOCKED},
     0},
    // A serial that is the port's answer followed by the zeros after it: the serial's reply
    // window is the port's own, and a real device is still no copy of its files.
    {"locked_with_a_serial_like_the_port_answer",
     {"--unlock-after", "3", "--serial", "0000000000000000"},
     {{0, 1}},
     ids("c2f3", "c2f3"),
     1},
    {"power_locked_with_a_serial_like_the_port_answer",
     {"--port-mode", "power-locked", "--serial", "FF00000000000000"},
     {{0, 1}, {1, 63}},
     {POWER_LOCKED},
     0},
    // Said once, before the ids; the run goes on as usual.
    {"drive_refuses_uncached_reads",
     {"--refuse-direct-io"},
     {},
     QStringList{QStringLiteral("msg:The drive does not support uncached reads; each reply is "
                                "read after dropping its cached copy.")} +
         ids("c2f3", "c2f3"),
     1},
    // Ids in hex without leading zeros or prefix.
    {"ids_without_leading_zeros",
     {"--flash-id", "0=00C2", "--flash-id", "1=0ABC"},
     {},
     ids("c2", "abc"),
     1},
    // Ids no chip gives: the data lines pulled low, or floating high, on either chip. Nothing
    // that follows would be the cassette's.
    {"no_chip_answers_low",
     {"--flash-id", "0=0000", "--flash-id", "1=0000"},
     {},
     {QStringLiteral("ok:Flash0 id:0"), QStringLiteral("ok:Flash1 id:0"),
      QStringLiteral("err:The cassette does not answer (flash ids 0000 and 0000): is it "
                     "inserted?")},
     0},
    {"no_chip_answers_high",
     {"--flash-id", "0=FFFF", "--flash-id", "1=FFFF"},
     {},
     {QStringLiteral("ok:Flash0 id:ffff"), QStringLiteral("ok:Flash1 id:ffff"),
      QStringLiteral("err:The cassette does not answer (flash ids ffff and ffff): is it "
                     "inserted?")},
     0},
    {"second_chip_silent",
     {"--flash-id", "1=0000"},
     {},
     {QStringLiteral("ok:Flash0 id:c2f3"), QStringLiteral("ok:Flash1 id:0"),
      QStringLiteral("err:The cassette does not answer (flash ids c2f3 and 0000): is it "
                     "inserted?")},
     0},
    // One chip whose id echoes the port's '*' is an odd chip, not a drive that answers
    // everything alike: the other chip's id differs.
    {"one_chip_id_like_the_port_answer", {"--flash-id", "0=2A2A"}, {}, ids("2a2a", "c2f3"), 1},
};

class Init : public ::testing::TestWithParam<InitCase> {};

TEST_P(Init, LinesProgressAndVerdict) {
    VANTLE_REQUIRE_FUSE();
    const InitCase &c = GetParam();
    SimCassette device;
    ASSERT_TRUE(device.start(c.options)) << device.sim.error();

    const RunLog log = device.run(OP_INIT);
    EXPECT_EQ(log.lines(), init_lines().mid(0, 2) + c.lines);
    EXPECT_EQ(log.progress(), c.progress);
    EXPECT_EQ(log.verdict(), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Ops, Init, ::testing::ValuesIn(init_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The one slow case: 63 tries about 19 s apart in all.
TEST(Init, PortThatNeverUnlocksGivesUpAfter63Tries) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    ASSERT_TRUE(device.start({"--port-mode", "never"})) << device.sim.error();

    const RunLog log = device.run(OP_INIT);
    Progress expected = {{0, 1}};
    for (int n = 1; n <= 63; ++n)
        expected.push_back({n, 63});
    EXPECT_EQ(log.progress(), expected);
    EXPECT_EQ(log.lines(), init_lines().mid(0, 2)
                               << QStringLiteral("err:Initial menu failed. please try agian."));
    EXPECT_EQ(log.verdict(), 0);
    // Two port commands 4 in the unlock test, the locked path's first, then 62 retries: none
    // after the 63rd pause.
    EXPECT_EQ(count_trace(device.sim, "addr=002400 value=04"), 65);
}

// A device unplugged while the port is being unlocked is reported gone at once, not after
// the 19 s of tries that a locked port gets.
TEST(Init, DeviceGoneInTheUnlockLoopEndsItAtOnce) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    // 14 01, the unlock test (13 sectors), the serial read that tells it from a copy, the locked
    // path's first try and three retries of 6 sectors each: gone in the middle of the fourth
    // retry, the last one begun.
    ASSERT_TRUE(device.start({"--port-mode", "never", "--unplug-after", "41"}))
        << device.sim.error();

    QElapsedTimer clock;
    clock.start();
    const RunLog log = device.run(OP_INIT);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(log.lines(), init_lines().mid(0, 2) << QStringLiteral("err:The device did not answer (%1).").arg(QString::fromLatin1(strerror(ENODEV))));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(log.progress(), (Progress{{0, 1}, {1, 63}, {2, 63}, {3, 63}, {4, 63}}));
}

// A folder (or a stick) holding copies of the device's two files passes the scan: its
// T-DRIVER.DMP carries the identity record. Its replies never change, so whatever the last reply
// held answers every request. Copied when that was the port's '*', it passes the unlock too
// (copied at any other moment, the unlock fails); it is told apart before anything is saved.
TEST(Init, FolderOfTheDevicesFilesIsNotTheDevice) {
    VANTLE_REQUIRE_FUSE();
    QTemporaryDir copies;
    {
        SimCassette device;
        ASSERT_TRUE(device.start()) << device.sim.error();
        QTemporaryDir out;
        ASSERT_EQ(device.run(OP_DUMP_4MB, out.path() + QStringLiteral("/x.bin")).verdict(), 1);
        ASSERT_TRUE(find_device());
        LinkStatus why;
        ASSERT_EQ(bus_read_byte(0x2400, &why), PORT_UNLOCKED);
        ASSERT_TRUE(why.ok());
        for (const char *name : {"T-DRIVER.DMP", "CMD.CMD"}) {
            ASSERT_TRUE(QFile::copy(QString::fromStdString(device.sim.path(name)),
                                    copies.filePath(QLatin1String(name))));
        }
    }
    use_drives({copies.path().toStdString()});
    for (const int op : {OP_INIT, OP_DUMP_4MB, OP_DUMP_ALL}) {
        QTemporaryDir out;
        DumpThread worker;
        worker.inputs.op = op;
        worker.inputs.file_name = out.path() + QStringLiteral("/whole.bin");
        const RunLog log = run_operation(worker);
        ASSERT_TRUE(log.finished);
        EXPECT_EQ(log.lines().last(),
                  QStringLiteral("err:D: (%1) is not the device: its replies do not change with "
                                 "the requests (a copy of the device's files?).")
                      .arg(copies.path()))
            << op;
        EXPECT_EQ(log.verdict(), 0) << op;
        EXPECT_EQ(files_in(out.path()), QStringList()) << op;
    }
    use_drives({});
}

// Copies of the device's files made at any moment: whatever the copied reply began with, the
// drive is found out before anything is saved, and before the unlock's 19 s of tries (it would
// end them as a locked or power-locked cassette).
class FolderOfCopies : public ::testing::TestWithParam<uint8_t> {};

TEST_P(FolderOfCopies, IsNotTheDeviceWhateverItsReplyBeganWith) {
    FakeDrive drive(QByteArray("GEN_KVB05_FW313") + '\0');
    // Copied after a chunk of a dump: the reply's window is full, not just its first byte.
    std::vector<uint8_t> reply(READ_CHUNK);
    for (size_t i = 0; i < reply.size(); ++i)
        reply[i] = uint8_t(i * 37 + 11);
    reply[0] = GetParam();
    drive.set_reply(reply);
    use_drives({drive.path()});
    QTemporaryDir out;
    DumpThread worker;
    worker.inputs.op = OP_DUMP_4MB;
    worker.inputs.file_name = out.path() + QStringLiteral("/whole.bin");
    const RunLog log = run_operation(worker);
    use_drives({});

    ASSERT_TRUE(log.finished);
    QStringList expected = {QStringLiteral("msg:Device: GEN_KVB05_FW313"),
                            QStringLiteral("msg: Initial menu, please wait...")};
    // Past the unlock, only the ids give a copy away (as the port's '*' twice).
    if (GetParam() == PORT_UNLOCKED)
        expected << QStringLiteral("ok:Flash0 id:2a2a") << QStringLiteral("ok:Flash1 id:2a2a");
    expected << QStringLiteral("err:D: (%1) is not the device: its replies do not change with the "
                               "requests (a copy of the device's files?).")
                    .arg(QString::fromStdString(drive.path()));
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(log.progress(), Progress());
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(files_in(out.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Ops, FolderOfCopies,
                         ::testing::Values(PORT_UNLOCKED, 0x00, PORT_NEEDS_WAKEUP, 0xFF, 'X'),
                         [](const auto &info) { return "byte_" + std::to_string(info.param); });

// The flash command cycles, read back from what the device saw, as "reset C0", "id E0", ...
std::vector<std::string> chip_sequences(const SimMount &sim) {
    std::vector<std::string> out;
    for (const sim::TraceCommand &c : commands(sim.trace_lines(), 0x0F03)) {
        const uint32_t chip = c.field("addr") >> 16;
        const uint32_t value = c.field("value");
        if ((c.field("addr") & 0xFFFF) == 0xAAAA && (chip == 0xC0 || chip == 0xE0) &&
            (value == 0xF0 || value == 0x90))
            out.push_back(std::string(value == 0xF0 ? "reset " : "id ") +
                          (chip == 0xC0 ? "C0" : "E0"));
    }
    return out;
}

TEST(Init, ChipsAreResetThenIdentifiedThenResetInOrder) {
    VANTLE_REQUIRE_FUSE();
    SimCassette device;
    ASSERT_TRUE(device.start()) << device.sim.error();

    const RunLog log = device.run(OP_INIT);
    ASSERT_EQ(log.verdict(), 1);
    EXPECT_EQ(chip_sequences(device.sim),
              (std::vector<std::string>{"reset C0", "reset E0", "id C0", "id E0", "reset C0",
                                        "reset E0"}));
    // The session opens with 14 01 before anything else reaches the device.
    const std::vector<std::string> commands = device.sim.trace_lines("cmd ");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "cmd 1401 cassette_begin");
}

} // namespace
