// What the log and the JSON summary say about an image: its game header and checksum, its
// hashes, whether the DAT files know it, and for a whole-cassette image the games its menu
// lists. The dumps, Flash and `vantle-cli info` all describe images through here, so they say
// the same things in the same words.
//
// Log texts are plain text, as the worker's log lines are: titles and paths as they are.
#pragma once

#include "insight/hashes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace insight {

class DatFiles;

struct Line {
    enum Kind { Msg, Ok, Err } kind;
    QString text;
};

struct Description {
    std::vector<Line> lines;
    QJsonObject json; // path, size, kind, crc32, sha1, sha256, header fields, dat_name, ...
};

// A file the run saved or is about to write, held whole in memory. `dat` may be null (no DAT
// files given): then no DAT line and no dat_name. `known`: the image's hashes, when the caller
// has taken them already (a dump names its file by the CRC-32); they are used as given.
Description describe_image(const QString &path, const uint8_t *data, size_t length,
                           const DatFiles *dat, const Hashes *known = nullptr);

// `vantle-cli info`: describes a file by what it holds (`bytes`, all of it, read by the caller
// by the name the link uses): a whole-cassette image, a ROM (a copier header in front is
// skipped), a 512-byte map file, or anything else.
void describe_file(const QString &path, const QByteArray &bytes, const DatFiles *dat,
                   Description &out);
// The same for a file that could not be read: `why` says why, in the system's words.
void describe_unreadable(const QString &path, const QString &why, Description &out);

// What an image offered for flashing is, judged before anything is erased: a whole-cassette
// image (the menu program's signature), one game (a plausible game header), or neither. For
// neither, `looks_like` says what it resembles, in the words `info` uses.
enum class FlashImage { Cassette, Game, Unrecognised };
FlashImage judge_flash_image(const uint8_t *data, size_t length, QString *looks_like);

} // namespace insight
