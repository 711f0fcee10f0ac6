#include "insight/dat.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace insight {
namespace {

// The texts' context in the translation catalogues.
struct DatText {
    Q_DECLARE_TR_FUNCTIONS(DatText)
};

bool is_hex(const QString &text, int digits) {
    if (text.size() != digits)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

} // namespace

QString DatFiles::unreadable(const QString &name, const QString &why) {
    return DatText::tr("%1: cannot read it: %2").arg(name, why);
}

bool DatFiles::load(const QByteArray &bytes, const QString &name, QString *error) {
    QXmlStreamReader xml(bytes);
    std::vector<Rom> found;
    auto fail = [&](const QString &what) {
        *error = DatText::tr("%1: line %2, column %3: %4")
                     .arg(name)
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber())
                     .arg(what);
        return false;
    };

    if (!xml.readNextStartElement())
        return fail(xml.hasError() ? xml.errorString()
                                   : DatText::tr("the file holds no XML element"));
    if (xml.name() != QLatin1String("datafile"))
        return fail(
            DatText::tr("not a Logiqx DAT file: the outermost element is <%1>, not <datafile>")
                .arg(xml.name()));

    while (xml.readNextStartElement()) {
        // Newer DAT files from arcade tools call their games machines.
        if (xml.name() != QLatin1String("game") && xml.name() != QLatin1String("machine")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString game = xml.attributes().value(QLatin1String("name")).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("rom")) {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = xml.attributes();
            const QString size = a.value(QLatin1String("size")).toString();
            const QString crc = a.value(QLatin1String("crc")).toString();
            const QString sha1 = a.value(QLatin1String("sha1")).toString();
            const QString sha256 = a.value(QLatin1String("sha256")).toString();
            const QString md5 = a.value(QLatin1String("md5")).toString();
            // A ROM nobody has dumped yet is listed without hashes: nothing can match it.
            if (crc.isEmpty() && sha1.isEmpty()) {
                xml.skipCurrentElement();
                continue;
            }
            Rom rom;
            rom.game = game;
            bool size_ok = false;
            rom.size = size.toULongLong(&size_ok, 10);
            if (!size_ok)
                return fail(DatText::tr("game \"%1\": a rom without a valid size").arg(game));
            if (!crc.isEmpty()) {
                if (!is_hex(crc, 8))
                    return fail(
                        DatText::tr("game \"%1\": crc \"%2\" is not 8 hex digits").arg(game, crc));
                rom.has_crc = true;
                rom.crc = crc.toUInt(nullptr, 16);
            }
            if (!sha1.isEmpty()) {
                if (!is_hex(sha1, 40))
                    return fail(DatText::tr("game \"%1\": sha1 \"%2\" is not 40 hex digits")
                                    .arg(game, sha1));
                rom.sha1 = sha1.toLatin1().toLower();
            }
            if (!sha256.isEmpty()) {
                if (!is_hex(sha256, 64))
                    return fail(DatText::tr("game \"%1\": sha256 \"%2\" is not 64 hex digits")
                                    .arg(game, sha256));
                rom.sha256 = sha256.toLatin1().toLower();
            }
            if (!md5.isEmpty()) {
                if (!is_hex(md5, 32))
                    return fail(
                        DatText::tr("game \"%1\": md5 \"%2\" is not 32 hex digits").arg(game, md5));
                rom.md5 = md5.toLatin1().toLower();
            }
            found.push_back(rom);
            xml.skipCurrentElement();
        }
    }
    // Read to the end: a missing end tag or junk after the last game is an error too.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return fail(xml.errorString());

    for (Rom &rom : found) {
        const size_t i = roms_.size();
        // The same ROM in two DAT files: the first one named it.
        if (!rom.sha1.isEmpty() && !by_sha1_.contains(rom.sha1))
            by_sha1_.insert(rom.sha1, i);
        if (rom.has_crc)
            by_crc_.insert(rom.crc, i);
        roms_.push_back(std::move(rom));
    }
    return true;
}

QString DatFiles::match(const Hashes &hashes, uint64_t size) const {
    // A SHA-256 or an MD5 the DAT gives must agree as well.
    auto agrees = [&](const Rom &rom) {
        return (rom.sha256.isEmpty() || rom.sha256 == hashes.sha256) &&
               (rom.md5.isEmpty() || rom.md5 == hashes.md5);
    };
    for (auto it = by_sha1_.constFind(hashes.sha1);
         it != by_sha1_.cend() && it.key() == hashes.sha1; ++it) {
        const Rom &rom = roms_[it.value()];
        if (agrees(rom))
            return rom.game;
    }
    // The CRC-32 and size stand in for the SHA-1 only where the DAT gives none: an entry whose
    // SHA-1 differs is another ROM, however its CRC-32 came out.
    for (auto it = by_crc_.constFind(hashes.crc32);
         it != by_crc_.cend() && it.key() == hashes.crc32; ++it) {
        const Rom &rom = roms_[it.value()];
        if (rom.sha1.isEmpty() && rom.size == size && agrees(rom))
            return rom.game;
    }
    return QString();
}

} // namespace insight
