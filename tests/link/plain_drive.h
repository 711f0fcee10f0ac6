// A plain directory as the device's drive: T-DRIVER.DMP holds an identity at 0x8000 and
// whatever reply a test puts at offset 0, and CMD.CMD (empty at first) is left for the test to
// read back.
// Nothing answers requests, so it shows exactly what one request wrote.
#pragma once

#include "link/drive.h"
#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// CRC-16/XMODEM bit by bit: an oracle that shares nothing with the table-driven one.
inline uint16_t xmodem_bitwise(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A complete command sector as it must leave the client: `head` from byte 0, `payload` from
// byte 12, zeros elsewhere, the CRC high byte first in 510..511.
inline Bytes sector(const Bytes &head, const Bytes &payload = {}) {
    Bytes s(512, 0);
    std::copy(head.begin(), head.end(), s.begin());
    std::copy(payload.begin(), payload.end(), s.begin() + 12);
    const uint16_t crc = xmodem_bitwise(s.data(), 510);
    s[510] = uint8_t(crc >> 8);
    s[511] = uint8_t(crc);
    return s;
}

inline Bytes pattern(size_t length, uint8_t seed) {
    Bytes b(length);
    for (size_t i = 0; i < length; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

inline Bytes slice(const Bytes &b, size_t from, size_t length) {
    return Bytes(b.begin() + from, b.begin() + from + length);
}

class PlainDrive {
public:
    static constexpr char IDENTITY[] = "SFC_KVB05_FW307";

    PlainDrive() {
        Bytes dmp(IDENTITY_OFFSET + 2048, 0);
        std::copy(IDENTITY, IDENTITY + sizeof IDENTITY - 1, dmp.begin() + IDENTITY_OFFSET);
        write("T-DRIVER.DMP", dmp);
        // The device's drive always carries its request file; requests never create one.
        write("CMD.CMD", Bytes());
        platform::set_drive_override({root()});
        EXPECT_TRUE(find_device());
    }
    ~PlainDrive() { platform::set_drive_override({}); }

    std::string root() const { return dir_.path().toStdString(); }
    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    Bytes read(const char *name) const {
        QFile f(file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        return Bytes(data.begin(), data.end());
    }
    void write(const char *name, const Bytes &data) const {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(data.data()), data.size()),
                  qint64(data.size()));
    }

    // The reply to the next request; the identity further on stays as it is.
    void set_reply(const Bytes &reply) const {
        QFile f(file("T-DRIVER.DMP"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(reply.data()), reply.size()),
                  qint64(reply.size()));
    }
    // A reply file that ends after `length` bytes (identity included).
    void cut_reply_file(qint64 length) const {
        ASSERT_TRUE(QFile::resize(file("T-DRIVER.DMP"), length));
    }
    void remove(const char *name) const { QFile::remove(file(name)); }
    // CMD.CMD as a directory: no process, root included, can open it for writing.
    void block_requests() const {
        remove("CMD.CMD");
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("CMD.CMD")));
    }

private:
    QTemporaryDir dir_;
};
