// A plain directory that looks like the device's drive to the scan: a T-DRIVER.DMP holding an
// identity record at 0x8000 and a fixed reply at offset 0, and an empty CMD.CMD. It executes
// nothing, so it only serves runs that end before real device work (gates, the scan) or that need
// every reply to be the same byte.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <string>

class FakeDrive {
public:
    explicit FakeDrive(const QByteArray &identity, char reply_byte = 0) {
        QByteArray dmp(0x10000, '\0');
        dmp[0] = reply_byte;
        dmp.replace(0x8000, identity.size(), identity);
        QFile f(dir.path() + QStringLiteral("/T-DRIVER.DMP"));
        if (f.open(QIODevice::WriteOnly))
            f.write(dmp);
        // The device's drive always carries its request file; requests never create one.
        QFile request(dir.path() + QStringLiteral("/CMD.CMD"));
        if (request.open(QIODevice::WriteOnly)) {
        }
    }
    std::string path() const { return dir.path().toStdString(); }
    QString file(const char *name) const { return dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir;
};
