// A plain directory that looks like the device's drive: T-DRIVER.DMP holds an identity record
// at 0x8000 and whatever reply a test puts at offset 0; CMD.CMD (empty at first) is left for the
// test to read back. Nothing answers requests, so it serves tests that need only files: the
// drive scan, the gates before any device work, and exactly what one request wrote.
#pragma once

#include "link/drive.h"
#include "platform/volumes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class FakeDrive {
public:
    // `identity` is written as given (add the '\0' the device writes, or leave it out to see
    // a record without one); every byte of the reply area is `reply_byte`.
    explicit FakeDrive(const QByteArray &identity = QByteArray("SFC_KVB05_FW307"),
                       char reply_byte = 0) {
        QByteArray dmp(0x10000, '\0');
        dmp[0] = reply_byte;
        dmp.replace(int(IDENTITY_OFFSET), identity.size(), identity);
        QFile f(file("T-DRIVER.DMP"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(dmp) == dmp.size());
        // The device's drive always carries its request file; requests never create one.
        write("CMD.CMD", {});
    }
    ~FakeDrive() {
        if (current_)
            platform::set_drive_override({});
    }
    FakeDrive(const FakeDrive &) = delete;
    FakeDrive &operator=(const FakeDrive &) = delete;

    // Makes this the only drive and the device the link talks to, for tests that call the link
    // directly; undone by the destructor.
    void make_current() {
        platform::set_drive_override({path()});
        current_ = true;
        EXPECT_TRUE(find_device());
    }

    std::string path() const { return dir_.path().toStdString(); }
    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    std::vector<uint8_t> read(const char *name) const {
        QFile f(file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        return std::vector<uint8_t>(data.begin(), data.end());
    }
    void write(const char *name, const std::vector<uint8_t> &data) const {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(data.data()), qint64(data.size())),
                  qint64(data.size()));
    }

    // The reply to the next request; the identity further on stays as it is.
    void set_reply(const std::vector<uint8_t> &reply) const {
        QFile f(file("T-DRIVER.DMP"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(reply.data()), qint64(reply.size())),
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
    bool current_ = false;
};
