// The worker's run: device scan, identity line, firmware gates and dispatch, with the one
// verdict that must end every run.
#include "tests/support/fake_drive.h"
#include "tests/support/run_recorder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct GateCase {
    const char *name;
    const char *identity; // nullptr: no device at all
    char reply;           // every reply byte of the fake device
    int op;
    QStringList lines;
    int verdict;
};

// A static reply of '*' reads as an unlocked port, so the firmware gate is passed and the
// unlock too, and the ids read as 2a2a: a folder, not the device, and said so; any other reply
// is found out as soon as the port does not read unlocked.
QString not_the_device(const FakeDrive *drive) {
    return QStringLiteral("err:D: (%1) is not the device: its replies do not change with the "
                          "requests (a copy of the device's files?).")
        .arg(QString::fromStdString(drive->path()));
}
QStringList init_in(const FakeDrive *drive) {
    return {QStringLiteral("msg: Initial menu, please wait..."),
            QStringLiteral("ok:Flash0 id:2a2a"), QStringLiteral("ok:Flash1 id:2a2a"),
            not_the_device(drive)};
}
const QStringList init_ok = {QStringLiteral("{init}")};
const char BOOT_LOADER[] =
    "err:The device is in its boot loader: run Update to finish the firmware update.";
QString unknown(const char *shown) {
    return QStringLiteral("err:Unknown device firmware \"%1\": this program works with "
                          "SFC_KVB05_FW and GEN_KVB05_FW firmware only.")
        .arg(QLatin1String(shown));
}

QStringList device(const char *identity) {
    return {QStringLiteral("msg:Device: ") + identity};
}

const GateCase gate_cases[] = {
    {"no_device", nullptr, 0, OP_DUMP_ALL, {QStringLiteral("err:No device.")}, 0},
    {"sfc_306_refused", "SFC_KVB05_FW306", '*', OP_DUMP_ALL,
     device("SFC_KVB05_FW306") << QStringLiteral("err:Need at least SFC_KVB05_FW307."), 0},
    {"sfc_307_passes", "SFC_KVB05_FW307", '*', OP_INIT, device("SFC_KVB05_FW307") + init_ok, 0},
    {"sfc_4_digit_version_passes", "SFC_KVB05_FW3079", '*', OP_DUMP_4MB,
     device("SFC_KVB05_FW3079") + init_ok, 0},
    {"gen_312_refused", "GEN_KVB05_FW312", '*', OP_READ_SRAM,
     device("GEN_KVB05_FW312") << QStringLiteral("err:Need at least GEN_KVB05_FW313."), 0},
    {"gen_313_passes", "GEN_KVB05_FW313", '*', OP_INIT, device("GEN_KVB05_FW313") + init_ok, 0},
    // Every cassette operation, Init included, refuses what is not a known application
    // firmware, before its first request; Update alone may talk to a boot loader.
    {"boot_loader_refused", "BOOT_GEN301", '*', OP_INIT,
     device("BOOT_GEN301") << QLatin1String(BOOT_LOADER), 0},
    {"boot_loader_v2_refused_for_dump_map", "BOOT_GEN_V2_400", '*', OP_DUMP_MAP,
     device("BOOT_GEN_V2_400") << QLatin1String(BOOT_LOADER), 0},
    {"unknown_family_refused", "SFC_KVB06_FW400", '*', OP_DUMP_4MB,
     device("SFC_KVB06_FW400") << unknown("SFC_KVB06_FW400"), 0},
    {"unknown_kind_refused", "XYZ_KVB05_FW400", '*', OP_READ_SRAM,
     device("XYZ_KVB05_FW400") << unknown("XYZ_KVB05_FW400"), 0},
    {"empty_identity_refused", "", '*', OP_DUMP_ALL, device("") << unknown(""), 0},
    {"update_not_needed", "GEN_KVB05_FW316", '*', OP_UPDATE_FIRMWARE,
     device("GEN_KVB05_FW316") << QStringLiteral("ok:Do not need update firmware"), 1},
    {"update_not_supported", "SFC_KVB05_FW307", '*', OP_UPDATE_FIRMWARE,
     device("SFC_KVB05_FW307") << QStringLiteral("err:Not support update firmware for this device"),
     0},
    {"failed_init_skips_operation", "SFC_KVB05_FW307", '\xFF', OP_DUMP_ALL,
     device("SFC_KVB05_FW307") << QStringLiteral("msg: Initial menu, please wait...")
                               << QStringLiteral("{not_the_device}"),
     0},
    // The identity is the device's text, shown as it is, in both lines that show it.
    {"identity_as_is", "<b>&KVB05_FW1", '*', OP_INIT,
     QStringList{QStringLiteral("msg:Device: <b>&KVB05_FW1")} << unknown("<b>&KVB05_FW1"), 0},
    // Its control bytes never reach a terminal or a log as such.
    {"identity_control_bytes_escaped", "\x1b]0;x\x07KVB05\\FW1", '*', OP_INIT,
     QStringList{QStringLiteral("msg:Device: \\x1B]0;x\\x07KVB05\\x5CFW1")}
         << unknown("\\x1B]0;x\\x07KVB05\\x5CFW1"),
     0},
};

class Gates : public ::testing::TestWithParam<GateCase> {};

TEST_P(Gates, LinesAndVerdict) {
    const GateCase &c = GetParam();
    QTemporaryDir empty;
    std::unique_ptr<FakeDrive> drive;
    if (c.identity) {
        drive = std::make_unique<FakeDrive>(QByteArray(c.identity) + '\0', c.reply);
        use_drives({drive->path()});
    } else {
        use_drives({empty.path().toStdString()});
    }
    DumpThread worker;
    worker.inputs.op = c.op;
    worker.inputs.file_name = empty.path() + QStringLiteral("/out.sfc");
    const RunLog log = run_operation(worker);
    QStringList expected;
    for (const QString &line : c.lines) {
        if (line == QLatin1String("{init}"))
            expected << init_in(drive.get());
        else if (line == QLatin1String("{not_the_device}"))
            expected << not_the_device(drive.get());
        else
            expected << line;
    }
    if (!c.identity) // "No device." says what was looked at
        expected << QStringLiteral("msg:D: (%1): no T-DRIVER.DMP, passed over.").arg(empty.path());
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(log.verdict(), c.verdict);
    use_drives({});
}

INSTANTIATE_TEST_SUITE_P(Worker, Gates, ::testing::ValuesIn(gate_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Worker, NewRunClearsCancelFlagAndScansAgain) {
    FakeDrive first(QByteArray("SFC_KVB05_FW306") + '\0');
    FakeDrive second(QByteArray("GEN_KVB05_FW312") + '\0');
    DumpThread worker;
    worker.inputs.op = OP_INIT;

    use_drives({first.path()});
    worker.cancel_flag = 1;
    RunLog log = run_operation(worker);
    EXPECT_EQ(worker.cancel_flag.load(), 0);
    EXPECT_EQ(log.texts().value(0), QStringLiteral("Device: SFC_KVB05_FW306"));

    // The same worker, started again, finds the device that is there now.
    use_drives({second.path()});
    log = run_operation(worker);
    EXPECT_EQ(log.texts().value(0), QStringLiteral("Device: GEN_KVB05_FW312"));
    EXPECT_EQ(log.verdict(), 0);
    use_drives({});
}

// Open descriptors of this process that name `root` itself (`below` false: a folder held), or
// also anything below it.
int open_under(const QString &root, bool below = true) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int n = 0;
    for (const QString &fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        n += target == root || (below && target.startsWith(root + QLatin1Char('/')));
    }
    return n;
}

// An operation holds the drive's folder from its scan to its end, and lets go of it then: a
// drive left open could not be unmounted while the window stays up. A firmware update holds
// no folder, since the device comes back from its restart as a new drive. (The device's lock,
// on its T-DRIVER.DMP, is held by both, and let go of at the end too.)
TEST(Worker, HoldsTheDriveFolderOnlyWhileAnOperationRuns) {
    const struct {
        const char *identity;
        int op;
        int held;
        int verdict; // a folder is no device: Init finds that out, Update has nothing to do
    } cases[] = {{"SFC_KVB05_FW307", OP_INIT, 1, 0}, {"GEN_KVB05_FW316", OP_UPDATE_FIRMWARE, 0, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.identity);
        FakeDrive drive(QByteArray(c.identity) + '\0', '*');
        const QString root = QDir(QString::fromStdString(drive.path())).canonicalPath();
        use_drives({drive.path()});
        DumpThread worker;
        worker.inputs.op = c.op;
        int held_at_last_line = -1;
        QObject::connect(
            &worker, &DumpThread::msg, &worker,
            [&](const QString &) { held_at_last_line = open_under(root, false); },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &DumpThread::ok, &worker,
            [&](const QString &) { held_at_last_line = open_under(root, false); },
            Qt::DirectConnection);
        const RunLog log = run_operation(worker);
        ASSERT_TRUE(log.finished);
        EXPECT_EQ(log.verdict(), c.verdict);
        EXPECT_EQ(held_at_last_line, c.held);
        EXPECT_EQ(open_under(root), 0);
        use_drives({});
    }
}

} // namespace
