// DAT files: the Logiqx XML lists of verified dumps (datafile/game/rom, with each ROM's size,
// crc, md5, sha1 and, in newer files, sha256). A saved image is known when a DAT lists its
// SHA-1, or, for entries without one, its CRC-32 and size; an MD5 or SHA-256 listed as well
// must agree.
#pragma once

#include "insight/hashes.h"

#include <QHash>
#include <QMultiHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace insight {

class DatFiles {
public:
    // Adds every ROM of one DAT file, whose bytes the caller has read (by the name the link
    // uses); `name` stands for the file in messages. On one that is not a well-formed Logiqx
    // DAT, nothing of it is added and `error` says what is wrong and where.
    bool load(const QByteArray &bytes, const QString &name, QString *error);
    // The error for a DAT file that could not be read at all, `why` in the system's words.
    static QString unreadable(const QString &name, const QString &why);

    // The name of the game the image belongs to, or a null string when no DAT lists it.
    QString match(const Hashes &hashes, uint64_t size) const;

    bool empty() const { return roms_.empty(); }
    size_t rom_count() const { return roms_.size(); }

private:
    struct Rom {
        QString game;
        uint64_t size = 0;
        bool has_crc = false;
        uint32_t crc = 0;
        QByteArray sha1;   // lower-case hex, or empty
        QByteArray sha256; // lower-case hex, or empty
        QByteArray md5;    // lower-case hex, or empty
    };
    std::vector<Rom> roms_;
    QHash<QByteArray, size_t> by_sha1_;
    QMultiHash<uint32_t, size_t> by_crc_;
};

} // namespace insight
