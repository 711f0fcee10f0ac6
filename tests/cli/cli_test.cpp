// vantle-cli as a script sees it: its stdout, its exit status, its usage errors.
#include "tests/support/fake_drive.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Result {
    int exit_code;
    QString out;
    QString err;
};

Result run_cli(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(VANTLE_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(Cli, OldFirmwareIsRefusedWithPlainLines) {
    FakeDrive drive(QByteArray("SFC_KVB05_FW306") + '\0');
    const Result r = run_cli(
        {QStringLiteral("--drive"), QString::fromStdString(drive.path()), QStringLiteral("init")});
    EXPECT_EQ(r.out, QStringLiteral("Device: SFC_KVB05_FW306\n"
                                    "Need at least SFC_KVB05_FW307.\n"
                                    ">Failure!\n"));
    EXPECT_EQ(r.exit_code, 1);
}

TEST(Cli, NoDevice) {
    QTemporaryDir empty;
    const Result r = run_cli({QStringLiteral("--drive"), empty.path(), QStringLiteral("init")});
    EXPECT_EQ(r.out, QStringLiteral("No device.\n>Failure!\n"));
    EXPECT_EQ(r.exit_code, 1);
}

TEST(Cli, SuccessExitsZeroAndMarkupReadsAsText) {
    // '*' replies make initialisation pass; the identity carries markup characters.
    FakeDrive drive(QByteArray("<b>&KVB05_FW1") + '\0', '*');
    const Result r = run_cli(
        {QStringLiteral("--drive"), QString::fromStdString(drive.path()), QStringLiteral("init")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Device: <b>&KVB05_FW1\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Initial menu success.\n>Success!\n")));
    EXPECT_FALSE(r.out.contains(QLatin1Char('\033'))) << "no colours into a pipe";
    EXPECT_EQ(r.exit_code, 0);
}

TEST(Cli, WrongUsageExitsTwoWithoutTouchingTheDevice) {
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
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage:"))) << args.join(' ').toStdString();
    }
}

TEST(Cli, VersionAndHelp) {
    Result r = run_cli({QStringLiteral("--version")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("vantle-cli "))) << r.out.toStdString();
    r = run_cli({QStringLiteral("--help")});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("write-sram FILE")));
}

} // namespace
