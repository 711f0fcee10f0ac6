// The firmware package: what the build embeds, how the build refuses a bad package, the tool
// that makes one, and the scrambling that keys the image to a device.
#include "firmware/firmware_data.h"
#include "tests/support/test_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// An exit_code of -1 stands for a run with no usable exit code: the program did not start,
// crashed, or ran past the time limit.
struct Result {
    int exit_code;
    QString output; // stdout and stderr
};

Result run(const QString &program, const QStringList &args) {
    QProcess p;
    // With both channels merged, the one readAll below also returns what the program wrote to
    // stderr, where error messages usually go.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // The wait is also false when the program could not be started, so a wrong path gives this
    // same result.
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish")};
    // After a crash exitCode() means nothing, so -1 takes its place and a crash cannot pass for
    // success.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

// Reads a little-endian value: bytes A7 BC give 0xBCA7. The uint8_t casts stop a byte of 0x80 or
// more from being sign-extended into the high half. The caller must make sure that at + 1 is
// inside the data.
uint16_t u16_at(const QByteArray &data, int at) {
    return static_cast<uint16_t>(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
}

const QString default_package = QStringLiteral(VANTLE_SOURCE_DIR "/firmware/package.bin");

TEST(FirmwarePackage, EmbeddedDataIsThePackageFile) {
    const QByteArray package = read_file(QStringLiteral(VANTLE_EMBEDDED_PACKAGE));
    // This has to stop the test on a mismatch, because the memcmp and the u16_at calls below read
    // at fixed offsets without checking the length.
    ASSERT_EQ(package.size(), int(FIRMWARE_PACKAGE_SIZE));
    // 36864 image bytes + 36 bank checksums of 2 bytes (72) + two sets of 4 boot-loader checksums
    // (16) = 36952.
    ASSERT_EQ(FIRMWARE_PACKAGE_SIZE, 36952u);

    EXPECT_EQ(std::memcmp(firmware_image, package.constData(), FIRMWARE_IMAGE_SIZE), 0);
    const int checksums_at = int(FIRMWARE_IMAGE_SIZE);
    for (int i = 0; i < int(FIRMWARE_BANKS); ++i)
        EXPECT_EQ(bank_checksums[i], u16_at(package, checksums_at + 2 * i)) << "bank " << i;
    // 36864 + 72 = 36936. Set A fills 36936-36943 and set B 36944-36951; the literal 8 below is
    // the length of set A, so it depends on there being four pages.
    const int boot_at = checksums_at + 2 * int(FIRMWARE_BANKS);
    for (int k = 0; k < int(BOOT_LOADER_PAGES); ++k) {
        EXPECT_EQ(boot_checksums_a[k], u16_at(package, boot_at + 2 * k)) << "A page " << k;
        EXPECT_EQ(boot_checksums_b[k], u16_at(package, boot_at + 8 + 2 * k)) << "B page " << k;
    }
}

// The committed package must be what the tools make from the simulator's images, or the
// update tests would pass against a package nobody can rebuild.
TEST(FirmwarePackage, DefaultPackageIsRebuiltFromTheSimulator) {
    // The tool writes into a temporary directory, so the committed package is only read.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("package.bin"));
    const Result r = run(QStringLiteral(VANTLE_SOURCE_DIR "/firmware/tools/make-default-package"),
                         {QStringLiteral(VANTLE_BINARY_DIR), out});
    ASSERT_EQ(r.exit_code, 0) << r.output.toStdString();
    const QByteArray rebuilt = read_file(out);
    EXPECT_EQ(rebuilt.size(), int(FIRMWARE_PACKAGE_SIZE));
    EXPECT_TRUE(rebuilt == read_file(default_package))
        << "firmware/package.bin differs from the simulator's; run "
           "firmware/tools/make-default-package";
}

// Each row damages a fresh copy of the committed package, runs the embedding script on it alone,
// and checks both the message and whether a source file was produced.
TEST(FirmwarePackage, BuildRefusesAMalformedPackage) {
    const QByteArray good = read_file(default_package);
    ASSERT_EQ(good.size(), int(FIRMWARE_PACKAGE_SIZE));
    struct Row {
        const char *name;
        std::function<void(QByteArray &)> spoil;
        const char *message; // empty: the package is taken
    };
    const int checksum_at = int(FIRMWARE_IMAGE_SIZE);
    const Row rows[] = {
        {"good", [](QByteArray &) {}, ""},
        {"one byte short", [](QByteArray &p) { p.chop(1); }, "36951 bytes; a package has 36952"},
        {"one byte long", [](QByteArray &p) { p.append('\0'); },
         "36953 bytes; a package has 36952"},
        {"image byte changed",
         [](QByteArray &p) { p[5 * 1024 + 17] = char(p[5 * 1024 + 17] ^ 0x10); },
         "bank 5 checksum"},
        {"checksums big-endian",
         [&](QByteArray &p) {
             // The swap spoils the checksum only if its two bytes differ, so this row relies on
             // the committed package for that.
             const char low = p[checksum_at];
             p[checksum_at] = p[checksum_at + 1];
             p[checksum_at + 1] = low;
         },
         "bank 0 checksum"},
        {"last bank checksum changed",
         [&](QByteArray &p) { p[checksum_at + 70] = char(p[checksum_at + 70] + 1); },
         "bank 35 checksum"},
    };
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("package.bin"));
    const QString output = dir.filePath(QStringLiteral("firmware_package.cpp"));
    for (const Row &row : rows) {
        // Changing this copy detaches it from `good`, so damage does not carry over from row to
        // row.
        QByteArray bytes = good;
        row.spoil(bytes);
        ASSERT_TRUE(write_file(package, bytes));
        // The first row leaves a generated file behind; without this removal the later rows would
        // find it and fail their check that none exists.
        QFile::remove(output);
        // CMake takes -D definitions into account only when they come before -P.
        const Result r =
            run(QStringLiteral(VANTLE_CMAKE_COMMAND),
                {QStringLiteral("-DPACKAGE=") + package, QStringLiteral("-DOUTPUT=") + output,
                 QStringLiteral("-DLAYOUT=" VANTLE_SOURCE_DIR "/firmware/firmware_data.h"),
                 QStringLiteral("-P"),
                 QStringLiteral(VANTLE_SOURCE_DIR "/firmware/embed_package.cmake")});
        if (*row.message == '\0') {
            EXPECT_EQ(r.exit_code, 0) << row.name << ": " << r.output.toStdString();
            EXPECT_TRUE(read_file(output).contains("const uint16_t bank_checksums")) << row.name;
        } else {
            // A crash or timeout gives -1 and would pass here too; the message check that follows
            // tells a real refusal apart.
            EXPECT_NE(r.exit_code, 0) << row.name;
            // CMake wraps long messages; compare with the line breaks taken out.
            const QString text = r.output.simplified();
            EXPECT_TRUE(text.contains(QLatin1String(row.message)))
                << row.name << ": " << r.output.toStdString();
            EXPECT_FALSE(QFile::exists(output)) << row.name << ": nothing to compile";
        }
    }
}

TEST(FirmwarePackage, MakePackageRefusesImagesOfTheWrongSize) {
    QTemporaryDir dir;
    // EXPECT is used because ASSERT returns without a value, which this lambda cannot do. The
    // constant fill makes all 1 KB pages equal, so one checksum value serves them all.
    const auto file = [&](const char *name, int size) {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(write_file(path, QByteArray(size, '\x5A')));
        return path;
    };
    const QString fw = file("fw.bin", 36864);
    const QString boot = file("boot.bin", 4096);
    const QString short_fw = file("short-fw.bin", 36863);
    const QString long_boot = file("long-boot.bin", 4097);
    const QString out = dir.filePath(QStringLiteral("out.bin"));
    struct Row {
        QStringList args;
        int exit_code;
        const char *message;
    };
    const Row rows[] = {
        {{short_fw, boot, boot, out}, 1, "short-fw.bin: 36863 bytes, expected 36864"},
        {{fw, boot, long_boot, out}, 1, "long-boot.bin: 4097 bytes, expected 4096"},
        {{fw, boot, boot}, 2, "usage: make_package"},
    };
    for (const Row &row : rows) {
        const Result r = run(QStringLiteral(VANTLE_MAKE_PACKAGE_PATH), row.args);
        EXPECT_EQ(r.exit_code, row.exit_code) << row.message;
        EXPECT_TRUE(r.output.contains(QLatin1String(row.message))) << r.output.toStdString();
        // The rows share one output path that nothing clears, so they must run before the
        // successful call below creates the file.
        EXPECT_FALSE(QFile::exists(out)) << row.message;
    }
    // Every checksum is the CRC-16/XMODEM of its page, little-endian; 1 KB of 0x5A gives 0xBCA7.
    const Result r = run(QStringLiteral(VANTLE_MAKE_PACKAGE_PATH), {fw, boot, boot, out});
    ASSERT_EQ(r.exit_code, 0) << r.output.toStdString();
    const QByteArray package = read_file(out);
    ASSERT_EQ(package.size(), int(FIRMWARE_PACKAGE_SIZE));
    // Walks offsets 36864 to 36950, 44 checksums in all: 36 for the banks and 8 for the two
    // boot-loader images.
    for (int at = int(FIRMWARE_IMAGE_SIZE); at < package.size(); at += 2)
        ASSERT_EQ(u16_at(package, at), 0xBCA7) << "at " << at;
}

TEST(FirmwarePackage, UnscrambledImageIsTheStoredFormKeyedBySerial) {
    const QByteArray stored(reinterpret_cast<const char *>(firmware_image), FIRMWARE_IMAGE_SIZE);
    // The eight bytes all differ, so pairing an image byte with the wrong serial byte shows up as
    // a mismatch.
    const uint8_t serial[DEVICE_SERIAL_SIZE] = {0x3A, 0x91, 0x5C, 0x07, 0xE4, 0x28, 0xB6, 0x7F};

    std::vector<uint8_t> sent(FIRMWARE_IMAGE_SIZE);
    unscramble_image(serial, sent.data());
    // Mismatches are counted so that a wrong key gives one failure, not thousands.
    int wrong = 0;
    // The serial repeats every 8 bytes: byte 9, for example, must be the stored byte XOR
    // serial[1], 0x91.
    for (uint32_t j = 0; j < FIRMWARE_IMAGE_SIZE; ++j)
        wrong += sent[j] != (uint8_t(stored[int(j)]) ^ serial[j % 8]);
    EXPECT_EQ(wrong, 0) << "byte j meets serial byte j mod 8";
}

} // namespace
