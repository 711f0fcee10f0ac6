// The sector stamp and CRCs, and how a request reaches CMD.CMD.
#include "tests/link/sectors.h"

#include "link/transport.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <cerrno>

#include <cstring>
#include <optional>
#include <random>

namespace {

Bytes zero_sector_with(std::initializer_list<uint8_t> head) {
    Bytes s(512, 0);
    std::copy(head.begin(), head.end(), s.begin());
    return s;
}

// CRC-16/XMODEM starts at 0 and feeds no reflection, so leading zeros leave it at 0: a text
// placed at the end of the covered span gets the text's own CRC.
Bytes text_ending_at_509(const char *text) {
    Bytes s(512, 0);
    const size_t n = std::strlen(text);
    std::copy(text, text + n, s.begin() + 510 - n);
    return s;
}

TEST(SectorCrc, KnownValues) {
    struct Case {
        const char *what;
        Bytes sector;
        uint16_t crc;
    };
    Bytes check_with_junk_crc = text_ending_at_509("123456789");
    check_with_junk_crc[510] = 0xDE; // the CRC bytes themselves are not covered
    check_with_junk_crc[511] = 0xAD;
    const Case cases[] = {
        {"5A 14 01 then zeros", zero_sector_with({0x5A, 0x14, 0x01}), 0x3E42},
        {"check value of 123456789", text_ending_at_509("123456789"), 0x31C3},
        {"bytes 510-511 are not covered", check_with_junk_crc, 0x31C3},
        {"all zero", Bytes(512, 0), 0x0000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sector_crc16(c.sector.data()), c.crc) << c.what;
}

TEST(SectorCrc, AgreesWithBitwiseOracleOnRandomSectors) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        Bytes s(512);
        for (uint8_t &b : s)
            b = uint8_t(random());
        ASSERT_EQ(sector_crc16(s.data()), xmodem_bitwise(s.data(), 510)) << "round " << round;
    }
}

TEST(SendCommand, StampsEachSectorAndWritesTheBlockInOnePiece) {
    FakeDrive drive;
    drive.make_current();
    drive.write("CMD.CMD", Bytes(8 * 512, 0xCC)); // an earlier, longer request
    // Garbage where the stamp goes, and distinct sectors so each needs its own CRC.
    Bytes block = pattern_bytes(3 * 512, 0x9D);
    const Bytes before = block;

    ASSERT_EQ(send_command(block.data(), uint32_t(block.size())), 1536u);

    for (size_t i = 0; i < block.size(); ++i) {
        const size_t at = i % 512;
        if (at == 0 || at == 510 || at == 511)
            continue;
        ASSERT_EQ(block[i], before[i]) << "byte " << i << " of the caller's block changed";
    }
    for (size_t s = 0; s < 3; ++s) {
        const uint8_t *sector = block.data() + s * 512;
        EXPECT_EQ(sector[0], 'Z') << "sector " << s;
        const uint16_t crc = xmodem_bitwise(sector, 510);
        EXPECT_EQ(sector[510], crc >> 8) << "sector " << s;
        EXPECT_EQ(sector[511], crc & 0xFF) << "sector " << s;
    }
    EXPECT_EQ(drive.read("CMD.CMD"), block);

    // A shorter request leaves nothing of the longer one behind.
    Bytes one = zero_sector_with({0, 0x14, 0x01});
    ASSERT_EQ(send_command(one.data(), 512), 512u);
    EXPECT_EQ(drive.read("CMD.CMD"), sector({0x5A, 0x14, 0x01}));
}

TEST(SendCommand, RefusesWhatCannotBeARequest) {
    enum class Drive { AsFound, RequestsBlocked, WithoutRequestFile };
    struct Case {
        const char *what;
        uint32_t length;
        Drive drive;
        LinkFault fault; // Gone: the failure means the device is gone
    };
    const Case cases[] = {
        {"no bytes", 0, Drive::AsFound, LinkFault::Failed},
        {"a partial sector", 700, Drive::AsFound, LinkFault::Failed},
        {"CMD.CMD cannot be opened for writing", 512, Drive::RequestsBlocked, LinkFault::Failed},
        // A drive folder without the request file is not the device: nothing is created.
        {"no CMD.CMD on the drive", 512, Drive::WithoutRequestFile, LinkFault::Gone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDrive drive;
        drive.make_current();
        if (c.drive == Drive::RequestsBlocked)
            drive.block_requests();
        if (c.drive == Drive::WithoutRequestFile)
            drive.remove("CMD.CMD");
        Bytes block(1024, 0);
        LinkStatus status;
        EXPECT_EQ(send_command(block.data(), c.length, &status), 0u);
        EXPECT_TRUE(drive.read("CMD.CMD").empty());
        EXPECT_EQ(QFileInfo::exists(drive.file("CMD.CMD")), c.drive != Drive::WithoutRequestFile);
        EXPECT_EQ(status.fault, c.fault);
    }
}

// The device's file system goes away and its mount point now shows another one (here a link
// in its place to a folder on tmpfs) that happens to hold a CMD.CMD: that file is not the
// device's and is left exactly as it was. Without a held folder the request fails and the
// device counts as gone; with one (as the worker holds it for an operation) the request still
// reaches the folder that was checked, wherever it went.
TEST(SendCommand, GoesOnlyToTheFileSystemOfTheScan) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "folder held" : "no folder held");
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("drive"));
        const QString moved = base.filePath(QStringLiteral("unmounted"));
        ASSERT_TRUE(QDir().mkdir(root));
        Bytes dmp(IDENTITY_OFFSET + 2048, 0);
        std::memcpy(dmp.data() + IDENTITY_OFFSET, "SFC_KVB05_FW307", 15);
        for (const char *name : {"T-DRIVER.DMP", "CMD.CMD"}) {
            QFile f(root + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            if (std::strcmp(name, "CMD.CMD") != 0)
                f.write(reinterpret_cast<const char *>(dmp.data()), qint64(dmp.size()));
        }
        platform::set_drive_override({root.toStdString()});
        ASSERT_TRUE(find_device());
        std::optional<DeviceFolderHold> hold;
        if (held)
            hold.emplace();
        Bytes block(512, 0);
        LinkStatus status;
        ASSERT_EQ(send_command(block.data(), 512, &status), 512u);
        EXPECT_TRUE(status.ok());

        QTemporaryDir other(QStringLiteral("/dev/shm/vantle-other-XXXXXX"));
        if (!other.isValid() ||
            QStorageInfo(other.path()).device() == QStorageInfo(root).device()) {
            platform::set_drive_override({});
            GTEST_SKIP() << "no second file system in /dev/shm";
        }
        {
            QFile f(other.filePath(QStringLiteral("CMD.CMD")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("host data");
        }
        ASSERT_TRUE(QDir().rename(root, moved));
        ASSERT_TRUE(QFile::link(other.path(), root));

        block[1] = 0x14;
        EXPECT_EQ(send_command(block.data(), 512, &status), held ? 512u : 0u);
        EXPECT_EQ(status.fault, held ? LinkFault::None : LinkFault::Gone);
        QFile f(other.filePath(QStringLiteral("CMD.CMD")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("host data"));
        QFile request(moved + QStringLiteral("/CMD.CMD"));
        ASSERT_TRUE(request.open(QIODevice::ReadOnly));
        EXPECT_EQ(request.readAll().at(1), held ? '\x14' : '\0');
        platform::set_drive_override({});
    }
}

// A drive pulled out is unmounted under the folder an operation holds, and its files then
// answer EIO rather than ENOENT. A request that fails under a held folder means the device is
// gone when the folder's path no longer leads to the scanned file system, and only then.
TEST(SendCommand, AFailureUnderAHeldFolderWhosePathLeadsElsewhereMeansGone) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "the drive's path leads nowhere now" : "the drive is where it was");
        QTemporaryDir base;
        FakeDrive drive;
        drive.make_current();
        const DeviceFolderHold hold;
        // Fails with an error (EISDIR) that says nothing of the device itself.
        drive.block_requests();
        if (moved) {
            ASSERT_TRUE(QDir().rename(QString::fromStdString(drive.path()),
                                      base.filePath(QStringLiteral("unmounted"))));
        }
        Bytes block(512, 0);
        LinkStatus status;
        EXPECT_EQ(send_command(block.data(), 512, &status), 0u);
        EXPECT_EQ(status.fault, moved ? LinkFault::Gone : LinkFault::Failed);
        EXPECT_EQ(status.error, EISDIR);
    }
}

// Whatever a drive holds is outside data: a CMD.CMD that links to another file must not get
// that file overwritten.
TEST(SendCommand, NeverWritesThroughALink) {
    FakeDrive drive;
    drive.make_current();
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    drive.remove("CMD.CMD");
    ASSERT_TRUE(QFile::link(victim, drive.file("CMD.CMD")));

    Bytes block(512, 0);
    EXPECT_EQ(send_command(block.data(), 512), 0u);
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST(Transport, UnpluggedDeviceFailsBothWays) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "folder held" : "no folder held");
        Bytes block(512, 0);
        uint8_t reply[16];
        std::optional<DeviceFolderHold> hold;
        {
            FakeDrive drive; // found, then gone with its directory
            drive.make_current();
            if (held)
                hold.emplace();
        }
        LinkStatus sent, read;
        EXPECT_EQ(send_command(block.data(), 512, &sent), 0u);
        EXPECT_EQ(read_reply(0, reply, sizeof reply, &read), 0u);
        EXPECT_EQ(sent.fault, LinkFault::Gone);
        EXPECT_EQ(read.fault, LinkFault::Gone);
    }
}

TEST(ReadReply, ShortReadsUseTheWindowLongOnesTheCallersLength) {
    FakeDrive drive;
    drive.make_current();
    const Bytes reply = pattern_bytes(8192, 0x61);
    drive.set_reply(reply);
    struct Case {
        uint32_t offset, length, expected;
    };
    const Case cases[] = {{0, 2, 2}, {0, 1024, 1024}, {0, 8192, 8192}, {1024, 16, 16}};
    for (const Case &c : cases) {
        Bytes got(c.length, 0xEE);
        EXPECT_EQ(read_reply(c.offset, got.data(), c.length), c.expected)
            << c.length << " at " << c.offset;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reply.begin() + c.offset))
            << c.length << " at " << c.offset;
    }
}

} // namespace
