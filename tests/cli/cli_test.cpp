// vantle-cli as a script sees it: its stdout, its exit status, its usage errors.
#include "platform/volumes.h"
#include "tests/support/fake_drive.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Result {
    int exit_code;
    QString out;
    QString err;
};

// Runs the built vantle-cli to its end and hands back all it printed, for the tests to compare. It
// passes no environment of its own, so the child inherits this process's; the locale test needs
// another one and therefore sets up its own QProcess.
Result run_cli(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(VANTLE_CLI_PATH), args);
    p.waitForFinished(60000);
    // A crash becomes -1, which no test here expects, so it cannot pass for one of the program's
    // own exit codes 0, 1 or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(Cli, OldFirmwareIsRefusedWithPlainLines) {
    // QByteArray takes a literal only up to its terminator, so the NUL that ends the identity is
    // appended by hand: 15 characters and one NUL, 16 bytes.
    FakeDrive drive(QByteArray("SFC_KVB05_FW306") + '\0');
    const Result r = run_cli(
        {QStringLiteral("--drive"), QString::fromStdString(drive.path()), QStringLiteral("init")});
    EXPECT_EQ(r.out, QStringLiteral("Device: SFC_KVB05_FW306\n"
                                    "Need at least SFC_KVB05_FW307.\n"
                                    ">Failure!\n"));
    // A refused device is a failed run, 1; status 2 is kept for a wrong command line.
    EXPECT_EQ(r.exit_code, 1);
}

// Scripts read vantle-cli: whatever the user's language, it speaks English. The window's
// catalogues have every one of these texts.
TEST(Cli, StaysEnglishUnderAJapaneseOrChineseSystem) {
    FakeDrive drive(QByteArray("SFC_KVB05_FW306") + '\0');
    for (const char *locale : {"ja_JP.UTF-8", "zh_CN.UTF-8"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
        env.insert(QStringLiteral("LANG"), QLatin1String(locale));
        // LANGUAGE outranks LC_ALL and LANG when message languages are chosen, so a value
        // inherited from the developer's desktop could hide the locale under test.
        env.remove(QStringLiteral("LANGUAGE"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VANTLE_CLI_PATH),
                {QStringLiteral("--drive"), QString::fromStdString(drive.path()),
                 QStringLiteral("init")});
        ASSERT_TRUE(p.waitForFinished(60000));
        // Decoded as UTF-8 because the child ran under a UTF-8 locale, whatever the locale of the
        // test itself is.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
                  QStringLiteral("Device: SFC_KVB05_FW306\n"
                                 "Need at least SFC_KVB05_FW307.\n"
                                 ">Failure!\n"))
            << locale;
    }
}

// "No device." and `devices` say what each drive is; the drives are given with --drive, the
// last case uses the system's (and runs only where it has no removable drive).
TEST(Cli, NoDeviceAndDevicesSayWhatWasSeen) {
    // An empty folder stands for a removable drive that is not the device: it has no T-DRIVER.DMP.
    QTemporaryDir stick;
    FakeDrive device(QByteArray("SFC_KVB05_FW306") + '\0');
    const QString stick_path = stick.path();
    const QString device_path = QString::fromStdString(device.path());
    const QString hint = QStringLiteral(
        "No removable drive is mounted. Plug in the device and mount its drive (a desktop usually "
        "does this by itself); for a device in an unusual place, name its folder with --drive "
        "DIR.\n");
    // One set of drives and what both commands make of it. Only `devices` has an exit status per
    // case: it succeeds once a device is seen, while `init` fails in all three, the device found
    // being refused for its firmware 306.
    struct Case {
        const char *name;
        QStringList drives;
        QString init_out;
        QString devices_out;
        int devices_exit;
    };
    // Drive letters follow the order of the --drive options, the first being D: and the second E:.
    // Once a device is found, `init` no longer mentions the drive it passed over; `devices` still
    // lists both.
    const Case cases[] = {
        {"a removable drive without T-DRIVER.DMP",
         {stick_path},
         QStringLiteral("No device.\nD: (%1): no T-DRIVER.DMP, passed over.\n>Failure!\n")
             .arg(stick_path),
         QStringLiteral("D: %1  T-DRIVER.DMP: no\nNo device.\n").arg(stick_path),
         1},
        {"two drives, the second is the device",
         {stick_path, device_path},
         QStringLiteral("Device: SFC_KVB05_FW306\nNeed at least SFC_KVB05_FW307.\n>Failure!\n"),
         QStringLiteral("D: %1  T-DRIVER.DMP: no\nE: %2  T-DRIVER.DMP: yes  identity: "
                        "SFC_KVB05_FW306\n")
             .arg(stick_path, device_path),
         0},
        {"no drives",
         {},
         QStringLiteral("No device.\n") + hint + QStringLiteral(">Failure!\n"),
         QStringLiteral("No device.\n") + hint,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With no --drive the program looks at the machine's own drives, so a plugged-in stick
        // would change the expected text. Skipping just this case keeps the results of the others.
        if (c.drives.isEmpty() && !platform::drive_table().empty()) {
            std::printf("skipped \"%s\": this machine has removable drives\n", c.name);
            continue;
        }
        // Each folder gets its own --drive, and the options come before the command: the second
        // case runs `--drive STICK --drive DEVICE init`.
        QStringList options;
        for (const QString &d : c.drives)
            options << QStringLiteral("--drive") << d;
        Result r = run_cli(options + QStringList{QStringLiteral("init")});
        EXPECT_EQ(r.out, c.init_out);
        EXPECT_EQ(r.exit_code, 1);
        r = run_cli(options + QStringList{QStringLiteral("devices")});
        EXPECT_EQ(r.out, c.devices_out);
        EXPECT_EQ(r.exit_code, c.devices_exit);
    }
}

TEST(Cli, LogFileHoldsWhatStdoutShows) {
    FakeDrive drive(QByteArray("SFC_KVB05_FW306") + '\0');
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    const Result r = run_cli({QStringLiteral("--log"), log, QStringLiteral("--drive"),
                              QString::fromStdString(drive.path()), QStringLiteral("init")});
    EXPECT_EQ(r.exit_code, 1);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole text is compared, so a line missing from the log, or an extra one, fails too.
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), r.out);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral(">Failure!\n"))) << r.out.toStdString();

    // A log that cannot be written stops the run before it touches the device.
    const Result bad = run_cli({QStringLiteral("--log"), dir.filePath(QStringLiteral("no/run.log")),
                                QStringLiteral("--drive"), QString::fromStdString(drive.path()),
                                QStringLiteral("init")});
    EXPECT_EQ(bad.exit_code, 1);
    // Not even the "Device:" line was printed: the folder "no" does not exist, and the failure to
    // open the log came first.
    EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("cannot write the log"))) << bad.err.toStdString();

    // A log named in no encoding at all (Latin-1 bytes where the locale reads UTF-8) is written
    // under those very bytes. Run by the shell: QProcess takes its arguments as text.
    const std::string latin1 =
        QFile::encodeName(dir.path()).toStdString() + "/journal \xe9t\xe9.log";
    // The single quotes keep the blank in the file name from splitting it into two arguments. In
    // UTF-8 the byte E9 must be followed by continuation bytes, which "t" is not, so a round trip
    // through decoded text could not be relied on to keep this name.
    const std::string command = std::string("'") + VANTLE_CLI_PATH + "' --log '" + latin1 +
                                "' --drive '" + drive.path() + "' init >/dev/null 2>&1";
    // Only a shell that could not be started gives -1. The run itself is expected to fail on
    // firmware 306, so its status is not compared with 0.
    EXPECT_NE(std::system(command.c_str()), -1);
    // Opened with the raw bytes, without Qt's file name conversion, so the file is found only
    // under exactly the name given.
    std::ifstream written(latin1);
    std::string first_line;
    EXPECT_TRUE(std::getline(written, first_line)) << "no log under the name given";
    EXPECT_EQ(first_line, "Device: SFC_KVB05_FW306");
}

TEST(Cli, MarkupReadsAsText) {
    // The identity carries markup characters; it is no firmware the client knows, so the run
    // stops at the gate, naming it. (A success's exit code: cli_ops_test, against the simulator.)
    FakeDrive drive(QByteArray("<b>&KVB05_FW1") + '\0', '*');
    const Result r = run_cli(
        {QStringLiteral("--drive"), QString::fromStdString(drive.path()), QStringLiteral("init")});
    // The identity appears twice, after "Device:" and inside the quotes, and both must keep "<b>"
    // and "&" as they are, neither dropped as a tag nor turned into an entity.
    EXPECT_EQ(r.out, QStringLiteral("Device: <b>&KVB05_FW1\nUnknown device firmware "
                                    "\"<b>&KVB05_FW1\": this program works with SFC_KVB05_FW and "
                                    "GEN_KVB05_FW firmware only.\n>Failure!\n"));
    EXPECT_FALSE(r.out.contains(QLatin1Char('\033'))) << "no colours into a pipe";
    EXPECT_EQ(r.exit_code, 1);
}

// The device's control bytes reach neither the terminal nor a script: escaped in the log
// lines and in the JSON of `devices`.
TEST(Cli, ControlBytesOfTheIdentityAreEscaped) {
    // ESC ]0;x BEL is the sequence that sets a terminal's window title to "x"; printed raw, the
    // device would be steering the user's terminal.
    FakeDrive drive(QByteArray("\x1b]0;x\x07KVB05_FW1") + '\0', '*');
    const QString folder = QString::fromStdString(drive.path());
    Result r = run_cli({QStringLiteral("--drive"), folder, QStringLiteral("init")});
    // Only the start is compared: the escaping matters here, not the wording of the refusal after
    // it.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Device: \\x1B]0;x\\x07KVB05_FW1\n")))
        << r.out.toStdString();
    r = run_cli(
        {QStringLiteral("--drive"), folder, QStringLiteral("--json"), QStringLiteral("devices")});
    // JSON escapes the backslash once more, so the log's \x1B is \\x1B in the raw output, and a
    // JSON parser gives back the same text as the log line.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"identity\":\"\\\\x1B]0;x\\\\x07KVB05_FW1\"")))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1Char('\033')) || r.err.contains(QLatin1Char('\033')));
}

TEST(Cli, WrongUsageExitsTwoWithoutTouchingTheDevice) {
    // In order: no command, an unknown command, a missing file, one file too few, one argument too
    // many, an unknown option.
    const QStringList cases[] = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("dump-all")},
        {QStringLiteral("flash"), QStringLiteral("rom.sfc")},
        {QStringLiteral("init"), QStringLiteral("extra")},
        {QStringLiteral("--no-such-option"), QStringLiteral("init")},
    };
    for (const QStringList &args : cases) {
        const Result r = run_cli(args);
        EXPECT_EQ(r.exit_code, 2) << args.join(' ').toStdString();
        // Usage errors go to stderr alone, so a script that captures stdout never takes one for a
        // result.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        // The line before the hint depends on the mistake, so only the common ending is compared.
        EXPECT_TRUE(r.err.endsWith(QStringLiteral("\nTry 'vantle-cli --help'.\n")))
            << args.join(' ').toStdString();
    }
}

// Asked for by the user, these texts go to stdout with status 0, unlike the usage errors above.
// The version number is left out of the comparison so that a release does not break the test.
TEST(Cli, VersionAndHelp) {
    Result r = run_cli({QStringLiteral("--version")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("vantle-cli "))) << r.out.toStdString();
    r = run_cli({QStringLiteral("--help")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("write-sram FILE")));
}

} // namespace
