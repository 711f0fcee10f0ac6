// The firmware update against the simulated device: which devices it refuses and why, the
// boot-loader check, the restart into the boot loader and back, the bank-by-bank writing with
// its re-checks, and the image that must come back in its stored form every time.
#include "firmware/firmware_data.h"
#include "link/drive.h"
#include "sim/images.h"
#include "tests/support/fake_drive.h"
#include "tests/support/sim_cassette.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

std::string hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string checksum_cmd(uint32_t address) {
    return "cmd F0E2 device_block_checksum addr=" + hex8(address);
}
std::string erase_cmd(uint32_t address) {
    return "cmd F0E0 device_erase_block addr=" + hex8(address);
}
std::string boot_mode_cmd(int flag) {
    return flag ? "cmd F007 device_set_boot_mode flag=01" : "cmd F007 device_set_boot_mode flag=00";
}
const std::string reboot_cmd = "cmd F0FF device_reboot";

uint32_t bank_address(int bank) {
    return FIRMWARE_ADDRESS + uint32_t(bank) * FIRMWARE_BANK_SIZE;
}

// Every command an update sends when it rewrites `rewritten` and, if `failing` is one of them,
// stops at that bank's re-check.
std::vector<std::string> update_commands(bool restart, const std::vector<int> &rewritten,
                                         int failing = -1) {
    // The serial is read until two reads agree.
    std::vector<std::string> out = {"cmd F004 device_read_serial", "cmd F004 device_read_serial"};
    for (uint32_t k = 0; k < BOOT_LOADER_PAGES; ++k)
        out.push_back(checksum_cmd(BOOT_LOADER_ADDRESS + k * FIRMWARE_BANK_SIZE));
    if (restart) {
        out.push_back(boot_mode_cmd(1));
        out.push_back(reboot_cmd);
    }
    out.push_back("cmd F00A device_begin_update");
    out.push_back(erase_cmd(FIRMWARE_ADDRESS));
    for (int bank = 35; bank >= 0; --bank) {
        const uint32_t a = bank_address(bank);
        out.push_back(checksum_cmd(a));
        if (std::find(rewritten.begin(), rewritten.end(), bank) == rewritten.end())
            continue;
        out.push_back(erase_cmd(a));
        for (uint32_t piece = 0; piece < 4; ++piece)
            out.push_back("cmd F0E4 device_write_data addr=" + hex8(a + piece * 256) + " len=256");
        out.push_back(checksum_cmd(a));
        if (bank == failing)
            return out;
    }
    out.push_back(boot_mode_cmd(0));
    out.push_back(reboot_cmd);
    return out;
}

QStringList msgs(const QStringList &texts) {
    QStringList out;
    for (const QString &t : texts)
        out << QStringLiteral("msg:") + t;
    return out;
}

QStringList bank_lines(const std::vector<int> &banks) {
    QStringList out;
    for (int bank : banks)
        out << QStringLiteral("Update success for bank: %1").arg(bank);
    return out;
}

// The banks the simulator's old firmware differs in, from the top, and bank 0, which the
// update erases before it looks at any bank.
const std::vector<int> old_banks_and_zero = {35, 20, 7, 1, 0};

// What run() and then a successful update log for a device already in its boot loader.
QStringList boot_loader_update_lines(const QString &identity, const std::vector<int> &banks) {
    return msgs(QStringList{QStringLiteral("Device: ") + identity,
                            QStringLiteral("Start Update firmware."),
                            QStringLiteral("Start update firmware."), QStringLiteral("Updating...")}
                << bank_lines(banks))
           << QStringLiteral("ok:The device is back: GEN_KVB05_FW316")
           << QStringLiteral("msg:Update firmware successful.");
}

std::vector<std::pair<int, int>> bank_progress(int banks_done) {
    std::vector<std::pair<int, int>> out;
    for (int n = 1; n <= banks_done; ++n)
        out.emplace_back(n, 36);
    return out;
}

std::vector<std::pair<int, int>> success_progress() {
    std::vector<std::pair<int, int>> out = bank_progress(36);
    out.emplace_back(100, 100);
    return out;
}

std::vector<uint8_t> stored_image() {
    return std::vector<uint8_t>(firmware_image, firmware_image + FIRMWARE_IMAGE_SIZE);
}

// Device flash as --state keeps it: four boot-loader pages, then the firmware banks.
std::vector<uint8_t> device_flash(const std::vector<uint8_t> &pages,
                                  const std::vector<uint8_t> &firmware) {
    std::vector<uint8_t> flash(sim::kDeviceFlashSize, 0xFF);
    std::copy(pages.begin(), pages.end(), flash.begin());
    std::copy(firmware.begin(), firmware.end(),
              flash.begin() + (FIRMWARE_ADDRESS - BOOT_LOADER_ADDRESS));
    return flash;
}

std::vector<uint8_t> boot_pages(const sim::BootBuild (&builds)[4]) {
    std::vector<uint8_t> pages;
    for (size_t k = 0; k < 4; ++k) {
        const std::vector<uint8_t> image = sim::boot_loader_image(builds[k]);
        pages.insert(pages.end(), image.begin() + long(k * 1024),
                     image.begin() + long(k * 1024 + 1024));
    }
    return pages;
}

std::vector<uint8_t> firmware_part(const std::vector<uint8_t> &flash) {
    const size_t at = FIRMWARE_ADDRESS - BOOT_LOADER_ADDRESS;
    if (flash.size() < at + FIRMWARE_IMAGE_SIZE)
        return {};
    return std::vector<uint8_t>(flash.begin() + long(at),
                                flash.begin() + long(at + FIRMWARE_IMAGE_SIZE));
}

// The device's lock is an flock on its T-DRIVER.DMP: that file as the kernel lists its locks
// ("00:1f:5678"), for the drive mounted at `root` now.
std::string lock_id_of(const std::string &root) {
    struct stat st;
    if (::stat((root + "/T-DRIVER.DMP").c_str(), &st) != 0)
        return std::string();
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return id;
}

// Whether this process holds an flock on the file `id` names, as the kernel lists it.
bool this_process_holds(const std::string &id) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:1f:5678 0 EOF"
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (fields >> number >> kind >> mode >> access >> pid >> where && kind == "FLOCK" &&
            pid == std::to_string(::getpid()) && where == id)
            return true;
    }
    return false;
}

// The identity the started cassette's device shows now, as the next scan would find it.
std::string identity_now() {
    return find_device() ? device_identity_text() : std::string("(no device)");
}

// ---- refusals before any change -------------------------------------------------------------

enum class Fixture { Simulator, RequestsRefused };

struct RefusalCase {
    const char *name;
    Fixture fixture;
    const char *identity;
    QStringList lines; // after the "Device: " line
    int verdict;
};

const QString NOT_SUPPORTED = QStringLiteral("err:Not support update firmware for this device");

// One gate, on the identity the scan read: only the application's 3xx versions up to 315 and the
// two boot loaders it knows are updated; a newer application needs nothing.
const RefusalCase refusal_cases[] = {
    {"already_316",
     Fixture::Simulator,
     "GEN_KVB05_FW316",
     {QStringLiteral("ok:Do not need update firmware")},
     1},
    {"gen_2xx", Fixture::Simulator, "GEN_KVB05_FW250", {NOT_SUPPORTED}, 0},
    // A new version alone is not enough: the prefix must be the application's.
    {"other_product_316", Fixture::Simulator, "GEN_KVB06_FW316", {NOT_SUPPORTED}, 0},
    {"unknown_boot_loader", Fixture::Simulator, "BOOT_GEN302", {NOT_SUPPORTED}, 0},
    {"sfc_firmware", Fixture::Simulator, "SFC_KVB05_FW307", {NOT_SUPPORTED}, 0},
    {"serial_not_read", Fixture::RequestsRefused, "GEN_KVB05_FW313",
     msgs({QStringLiteral("Start Update firmware."), QStringLiteral("read serial number error.")}),
     0},
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, EndBeforeTheDeviceIsChanged) {
    const RefusalCase &c = GetParam();
    const std::vector<uint8_t> before = stored_image();
    SimCassette cassette;
    std::unique_ptr<FakeDrive> fake;
    DumpThread worker;
    RunLog log;
    if (c.fixture == Fixture::Simulator) {
        VANTLE_REQUIRE_FUSE();
        ASSERT_TRUE(cassette.start({"--identity", c.identity})) << cassette.sim.error();
        log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
        EXPECT_EQ(cassette.sim.trace_lines("cmd "), std::vector<std::string>{})
            << "no command is sent";
    } else {
        // CMD.CMD cannot be written where a directory of that name stands.
        fake = std::make_unique<FakeDrive>(QByteArray(c.identity) + '\0');
        QFile::remove(fake->file("CMD.CMD"));
        ASSERT_TRUE(QDir().mkdir(fake->file("CMD.CMD")));
        use_drives({fake->path()});
        worker.inputs.op = OP_UPDATE_FIRMWARE;
        log = run_operation(worker);
    }
    use_drives({});
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("msg:Device: ") + c.identity} + c.lines);
    EXPECT_EQ(log.progress(), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(log.verdict(), c.verdict);
    EXPECT_EQ(stored_image(), before);
}

INSTANTIATE_TEST_SUITE_P(Update, Refusals, ::testing::ValuesIn(refusal_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the gate lets these through to the procedure ----------------------------------------------

TEST(Update, GatePassesOldApplicationsAndBootLoadersOnly) {
    // The fake drive answers every checksum with 0, which no supported boot loader has: the
    // procedure itself stops at its boot-loader check.
    for (const char *identity : {"GEN_KVB05_FW315", "BOOT_GEN301"}) {
        FakeDrive drive(QByteArray(identity) + '\0');
        use_drives({drive.path()});
        DumpThread worker;
        worker.inputs.op = OP_UPDATE_FIRMWARE;
        const RunLog log = run_operation(worker);
        use_drives({});
        EXPECT_EQ(log.lines(), msgs({QStringLiteral("Device: ") + identity,
                                     QStringLiteral("Start Update firmware."),
                                     QStringLiteral("Bootloader not support")}))
            << identity;
        EXPECT_EQ(log.verdict(), 0) << identity;
    }
}

// ---- whole updates ------------------------------------------------------------------------------

TEST(Update, ApplicationIsRestartedIntoTheBootLoaderUpdatedAndRestarted) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> stored = stored_image();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start({"--identity", "GEN_KVB05_FW313"})) << cassette.sim.error();

    DumpThread worker;
    const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);

    const QStringList expected =
        msgs(QStringList{
                 QStringLiteral("Device: GEN_KVB05_FW313"),
                 QStringLiteral("Start Update firmware."),
                 QStringLiteral("Try reboot to bootloader please wait...."),
                 QStringLiteral("System reboot, please wait 5 s...."),
                 QStringLiteral("System reboot....4s"), QStringLiteral("System reboot....3s"),
                 QStringLiteral("System reboot....2s"), QStringLiteral("System reboot....1s"),
                 QStringLiteral("System reboot....0s"), QStringLiteral("Start update firmware."),
                 QStringLiteral("Updating...")}
             << bank_lines(old_banks_and_zero))
        << QStringLiteral("ok:The device is back: GEN_KVB05_FW316")
        << QStringLiteral("msg:Update firmware successful.");
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(log.progress(), success_progress());
    EXPECT_EQ(log.verdict(), 1);
    EXPECT_EQ(cassette.sim.trace_lines("cmd "), update_commands(true, old_banks_and_zero));

    EXPECT_EQ(identity_now(), "GEN_KVB05_FW316");
    EXPECT_EQ(stored_image(), stored) << "the image is back in its stored form";
    ASSERT_TRUE(cassette.finish());
    EXPECT_EQ(firmware_part(read_bytes(cassette.state("devflash.bin"))), stored)
        << "the device holds the image as the package stores it";
}

// A real device comes back from its restart as a newly attached drive (a new file system under
// the same mount point): it is looked for again in the same place, and every later request goes
// to the drive as it now is.
//
// The device's lock goes with it: let go as the device leaves, and taken again on the drive
// where it comes back.
TEST(Update, DeviceThatComesBackAsANewDriveIsUpdated) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start({"--identity", "GEN_KVB05_FW313", "--restart-remounts"}))
        << cassette.sim.error();
    const std::string mountpoint = cassette.sim.mountpoint();
    const std::string before_restart = lock_id_of(mountpoint);
    ASSERT_FALSE(before_restart.empty());
    // Looked at from the worker's thread, at the very moment each line is said.
    bool held_in_the_countdown = true, held_once_back = false;
    DumpThread worker;
    QObject::connect(
        &worker, &DumpThread::msg, &worker,
        [&](const QString &line) {
            if (line == QStringLiteral("System reboot....2s"))
                held_in_the_countdown = this_process_holds(before_restart);
            if (line == QStringLiteral("Start update firmware."))
                held_once_back = this_process_holds(lock_id_of(mountpoint));
        },
        Qt::DirectConnection);
    const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
    EXPECT_FALSE(held_in_the_countdown);
    EXPECT_TRUE(held_once_back);
    const QStringList lines = log.lines();
    EXPECT_EQ(log.verdict(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{QStringLiteral("ok:The device is back: GEN_KVB05_FW316"),
                           QStringLiteral("msg:Update firmware successful.")}));
    EXPECT_EQ(cassette.sim.trace_lines("cmd "), update_commands(true, old_banks_and_zero));
    EXPECT_EQ(identity_now(), "GEN_KVB05_FW316");
}

// A device that comes back somewhere else is not written to: the run says where it looked, and
// wherever the device can be found it is sent back to its application.
TEST(Update, DeviceThatComesBackElsewhereIsSentBackUnchanged) {
    VANTLE_REQUIRE_FUSE();
    for (const bool elsewhere_known : {false, true}) {
        SCOPED_TRACE(elsewhere_known ? "the other place is one of the drives" : "it is not");
        QTemporaryDir elsewhere;
        SimCassette cassette;
        ASSERT_TRUE(cassette.start({"--identity", "GEN_KVB05_FW313", "--restart-elsewhere",
                                    elsewhere.path().toStdString()}))
            << cassette.sim.error();
        const std::string first = cassette.sim.mountpoint();
        if (elsewhere_known)
            use_drives({first, elsewhere.path().toStdString()});
        DumpThread worker;
        const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
        const QStringList lines = log.lines();
        EXPECT_EQ(log.verdict(), 0);
        EXPECT_TRUE(lines.contains(
            QStringLiteral("err:The device did not come back at D: (%1) within 15 s of its "
                           "restart.")
                .arg(QString::fromStdString(first))))
            << lines.join('\n').toStdString();
        if (elsewhere_known) {
            EXPECT_EQ(lines.last(),
                      QStringLiteral("err:It showed up at E: (%1) instead, and was sent back to "
                                     "its application. Nothing was changed.")
                          .arg(elsewhere.path()));
        } else {
            EXPECT_EQ(lines.last(),
                      QStringLiteral("err:Nothing was changed, but the device may still be in its "
                                     "boot loader: unplug it and plug it in again."));
        }
        // Nothing erased or written.
        EXPECT_TRUE(cassette.sim.trace_lines("cmd F0E0").empty());
        EXPECT_TRUE(cassette.sim.trace_lines("cmd F00A").empty());
        if (elsewhere_known) {
            const std::vector<std::string> tail = cassette.sim.trace_lines("cmd ");
            ASSERT_GE(tail.size(), 2u);
            EXPECT_EQ(tail[tail.size() - 2], boot_mode_cmd(0));
            EXPECT_EQ(tail.back(), reboot_cmd);
        }
        cassette.finish();
    }
}

// An application that ignores the restart request would take the erase and write commands
// meant for the boot loader: the identity read after the countdown stops the run first.
TEST(Update, ApplicationThatDoesNotRestartIsLeftAsItWas) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start({"--identity", "GEN_KVB05_FW313", "--ignore-restart"}))
        << cassette.sim.error();

    DumpThread worker;
    const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);

    QStringList expected = msgs(QStringList{
        QStringLiteral("Device: GEN_KVB05_FW313"), QStringLiteral("Start Update firmware."),
        QStringLiteral("Try reboot to bootloader please wait...."),
        QStringLiteral("System reboot, please wait 5 s...."), QStringLiteral("System reboot....4s"),
        QStringLiteral("System reboot....3s"), QStringLiteral("System reboot....2s"),
        QStringLiteral("System reboot....1s"), QStringLiteral("System reboot....0s")});
    expected << QStringLiteral(
        "err:The device did not restart into its boot loader; nothing was changed.");
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(log.progress(), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(log.verdict(), 0);
    // The countdown says it is alive, from its start to its end.
    QStringList busy;
    for (int s = 0; s <= 4; ++s)
        busy << QStringLiteral("Waiting for the device to restart:%1").arg(s);
    // Then the look for it, in its place, until the 15 s a restart may take are over.
    for (int s = 0; s <= 14; ++s)
        busy << QStringLiteral("Waiting for the device to come back:%1").arg(s);
    EXPECT_EQ(log.busy(), busy);
    // No erase, no write; the boot flag is set back so that no later power-up starts the
    // boot loader.
    std::vector<std::string> commands = update_commands(true, {});
    commands.resize(2 + BOOT_LOADER_PAGES + 2);
    commands.push_back(boot_mode_cmd(0));
    EXPECT_EQ(cassette.sim.trace_lines("cmd "), commands);
    EXPECT_EQ(identity_now(), "GEN_KVB05_FW313");
}

TEST(Update, BootLoaderCheckUsesOneSetChosenByTheFirstPage) {
    VANTLE_REQUIRE_FUSE();
    using sim::BootBuild;
    const BootBuild mixed[4] = {BootBuild::B, BootBuild::B, BootBuild::A, BootBuild::B};
    const BootBuild all_b[4] = {BootBuild::B, BootBuild::B, BootBuild::B, BootBuild::B};
    struct Row {
        const char *name;
        const char *identity;
        std::vector<uint8_t> pages;
        bool goes_on;
    };
    const Row rows[] = {
        {"page 2 of the other build", "BOOT_GEN301", boot_pages(mixed), false},
        {"build B throughout", "BOOT_GEN301", boot_pages(all_b), true},
        // The V2 boot loader is taken whatever its pages hold.
        {"V2 matching neither set", "BOOT_GEN_V2_400", std::vector<uint8_t>(4096, 0x00), true},
    };
    for (const Row &row : rows) {
        SimCassette cassette;
        ASSERT_TRUE(write_file(cassette.state("devflash.bin"),
                               device_flash(row.pages, sim::old_firmware_image())));
        ASSERT_TRUE(cassette.start({"--in-boot-loader", "--boot-identity", row.identity}))
            << cassette.sim.error();
        DumpThread worker;
        const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
        const QString identity = QLatin1String(row.identity);
        if (row.goes_on) {
            EXPECT_EQ(log.lines(), boot_loader_update_lines(identity, old_banks_and_zero))
                << row.name;
            EXPECT_EQ(cassette.sim.trace_lines("cmd "), update_commands(false, old_banks_and_zero))
                << row.name;
            EXPECT_EQ(log.verdict(), 1) << row.name;
            EXPECT_EQ(identity_now(), "GEN_KVB05_FW316") << row.name;
        } else {
            const QString device = QStringLiteral("Device: ") + identity;
            EXPECT_EQ(log.lines(), msgs({device, QStringLiteral("Start Update firmware."),
                                         QStringLiteral("Bootloader not support")}))
                << row.name;
            EXPECT_EQ(log.progress(), (std::vector<std::pair<int, int>>{{1, 1}})) << row.name;
            std::vector<std::string> checks = update_commands(false, {});
            checks.resize(2 + BOOT_LOADER_PAGES);
            EXPECT_EQ(cassette.sim.trace_lines("cmd "), checks) << row.name;
            EXPECT_EQ(log.verdict(), 0) << row.name;
        }
    }
}

TEST(Update, CorrectBanksAreLeftAloneButBankZeroIsRewritten) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    using sim::BootBuild;
    const BootBuild all_a[4] = {BootBuild::A, BootBuild::A, BootBuild::A, BootBuild::A};
    ASSERT_TRUE(write_file(cassette.state("devflash.bin"),
                           device_flash(boot_pages(all_a), stored_image())));
    ASSERT_TRUE(cassette.start({"--in-boot-loader"})) << cassette.sim.error();

    DumpThread worker;
    const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
    EXPECT_EQ(log.lines(), boot_loader_update_lines(QStringLiteral("BOOT_GEN301"), {0}));
    EXPECT_EQ(log.progress(), success_progress());
    EXPECT_EQ(log.verdict(), 1);
    EXPECT_EQ(cassette.sim.trace_lines("cmd "), update_commands(false, {0}));
}

TEST(Update, FailedBankStopsTheUpdateInTheBootLoader) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> stored = stored_image();
    // Bit 0 of bank 20's first byte holds the opposite of what the image needs there.
    const int needed = stored[20 * 1024] & 1;
    const std::string stuck = hex8(bank_address(20)) + ":0:" + std::to_string(1 - needed);
    SimCassette cassette;
    ASSERT_TRUE(cassette.start({"--in-boot-loader", "--device-stuck-bit", stuck}))
        << cassette.sim.error();

    DumpThread worker;
    const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
    EXPECT_EQ(log.lines(),
              msgs(QStringList{
                  QStringLiteral("Device: BOOT_GEN301"), QStringLiteral("Start Update firmware."),
                  QStringLiteral("Start update firmware."), QStringLiteral("Updating..."),
                  QStringLiteral("Update success for bank: 35"),
                  QStringLiteral("Error Write Firmware: 20"),
                  QStringLiteral("Upgrade firmware failed!")}) +
                  QStringList{QStringLiteral("err:The device is in its boot loader; banks 21-35 "
                                             "hold the new firmware, bank 0 is erased: run Update "
                                             "again.")});
    EXPECT_EQ(log.reason(), QStringLiteral("Error Write Firmware: 20"));
    EXPECT_EQ(log.left(), log.lines().last().mid(4));
    std::vector<std::pair<int, int>> progress = bank_progress(15);
    progress.emplace_back(1, 1);
    EXPECT_EQ(log.progress(), progress);
    EXPECT_EQ(log.verdict(), 0);
    // Nothing after bank 20's re-check: no bank below it, no restart.
    EXPECT_EQ(cassette.sim.trace_lines("cmd "), update_commands(false, old_banks_and_zero, 20));
    EXPECT_EQ(stored_image(), stored) << "the image is back in its stored form";
    EXPECT_EQ(identity_now(), "BOOT_GEN301") << "the device stays in its boot loader";

    ASSERT_TRUE(cassette.finish());
    const std::vector<uint8_t> flash = firmware_part(read_bytes(cassette.state("devflash.bin")));
    ASSERT_EQ(flash.size(), size_t(FIRMWARE_IMAGE_SIZE));
    const std::vector<uint8_t> old = sim::old_firmware_image();
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 1024, [](uint8_t b) {
        return b == 0xFF;
    })) << "bank 0 stays erased";
    EXPECT_TRUE(std::equal(flash.begin() + 1024, flash.begin() + 20 * 1024, old.begin() + 1024))
        << "banks 1-19 untouched";
    EXPECT_TRUE(std::equal(flash.begin() + 21 * 1024, flash.end(), stored.begin() + 21 * 1024))
        << "banks 21-35 updated";
}

TEST(Update, SecondRunInTheSameProcessStartsFromTheStoredImage) {
    VANTLE_REQUIRE_FUSE();
    // The stored form is the same for every serial; a second device with another serial shows
    // that the first run left the image as it found it.
    const char *serials[] = {"3A915C07E428B67F", "0123456789ABCDEF"};
    DumpThread worker;
    for (const char *serial : serials) {
        SimCassette cassette;
        ASSERT_TRUE(cassette.start({"--in-boot-loader", "--serial", serial}))
            << cassette.sim.error();
        const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
        EXPECT_EQ(log.lines(),
                  boot_loader_update_lines(QStringLiteral("BOOT_GEN301"), old_banks_and_zero))
            << serial;
        EXPECT_EQ(log.verdict(), 1) << serial;
        EXPECT_EQ(identity_now(), "GEN_KVB05_FW316") << serial;
    }
}

// A checksum that cannot be read is no checksum: a device gone in the boot-loader check ends
// the run at once, under its own name, even for the V2 boot loader whose check does not count.
TEST(Update, DeviceGoneInTheChecksIsSaidToBeGone) {
    VANTLE_REQUIRE_FUSE();
    const std::vector<uint8_t> stored = stored_image();
    SimCassette cassette;
    // The serial read and four checksum requests are taken; the last answer is lost.
    ASSERT_TRUE(cassette.start(
        {"--in-boot-loader", "--boot-identity", "BOOT_GEN_V2_400", "--unplug-after", "5"}))
        << cassette.sim.error();
    DumpThread worker;
    const RunLog log = cassette.run_on(worker, OP_UPDATE_FIRMWARE);
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("msg:Device: BOOT_GEN_V2_400"),
                                        QStringLiteral("msg:Start Update firmware."),
                                        QStringLiteral("err:The device did not answer (%1).")
                                            .arg(QString::fromLatin1(strerror(ENODEV)))}));
    EXPECT_EQ(log.progress(), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(log.verdict(), 0);
    EXPECT_EQ(stored_image(), stored);
    EXPECT_EQ(cassette.sim.trace_lines("cmd F00A"), std::vector<std::string>{});
}

TEST(Update, CommandLineUpdatesTheDevice) {
    VANTLE_REQUIRE_FUSE();
    SimCassette cassette;
    ASSERT_TRUE(cassette.start({"--identity", "GEN_KVB05_FW313"})) << cassette.sim.error();
    QProcess cli;
    cli.start(QStringLiteral(VANTLE_CLI_PATH),
              {QStringLiteral("--drive"), QString::fromStdString(cassette.sim.mountpoint()),
               QStringLiteral("update-firmware")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    EXPECT_EQ(cli.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Device: GEN_KVB05_FW313\n"
                                              "Start Update firmware.\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("System reboot....0s\nStart update firmware.\n")))
        << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("Update success for bank: 0\n"
                                            "The device is back: GEN_KVB05_FW316\n"
                                            "Update firmware successful.\n>Success!\n")))
        << out.toStdString();
    EXPECT_EQ(identity_now(), "GEN_KVB05_FW316");
}

} // namespace
