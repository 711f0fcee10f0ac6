/*
 * Turns the bytes of an image into log lines and a JSON object that are filled side by side in one
 * Description. A cassette gets its hashes, the DAT verdict and then its directory, while a ROM or
 * unknown image gets its header first, then hashes and verdict. The header step serves both a
 * whole image and one game inside a cassette, writing its fields into whichever JSON object it is
 * handed. The entry points differ in the headline they put in front and in how they tell the kinds
 * apart. Image bytes are only borrowed from the caller.
 */
#include "insight/describe.h"

#include "insight/copier_header.h"
#include "insight/dat.h"
#include "insight/hashes.h"
#include "insight/sfc_header.h"
#include "link/menu_directory.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <cstring>

namespace insight {
namespace {

// The texts' context in the translation catalogues.
struct Insight {
    Q_DECLARE_TR_FUNCTIONS(Insight)
};

// A whole-cassette image: 4 MB with the menu program's signature in its header.
// In an image, the cassette's bus addresses less ROM_BASE.
constexpr size_t CASSETTE_SIZE = ROM_SIZE;
constexpr size_t MENU_SIGNATURE_OFFSET = menu::SIGNATURE_ADDRESS - ROM_BASE;
constexpr size_t MENU_DIRECTORY = menu::DIRECTORY - ROM_BASE;

// Upper-casing the digits also turns the prefix into "0X", so the last step puts it back: 0xAB
// goes from "0x00ab" through "0X00AB" to "0x00AB".
QString hex16(uint16_t value) {
    return QStringLiteral("0x%1")
        .arg(value, 4, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

// The length is compared first, so memcmp never runs on a shorter buffer. Code that relies on this
// test may then index the menu directory without checks of its own.
bool is_cassette(const uint8_t *data, size_t length) {
    return length == CASSETTE_SIZE &&
           std::memcmp(data + MENU_SIGNATURE_OFFSET, menu::SIGNATURE, menu::SIGNATURE_LENGTH) == 0;
}

// The header lines of one game's image, and its fields into `fields`. False when it has none.
bool add_game(const uint8_t *data, size_t length, std::vector<Line> &lines, QJsonObject &fields) {
    // On no header, one line is added and `fields` stays untouched, so the caller's JSON simply
    // lacks the header keys.
    const std::optional<SfcHeader> header = find_header(data, length);
    if (!header) {
        lines.push_back({Line::Msg, Insight::tr("No game header found.")});
        return false;
    }
    const QString chip = header->enhancement_chip();
    const QString mapping = chip.isEmpty() ? header->mapping_name()
                                           : header->mapping_name() + QStringLiteral(" + ") + chip;
    // All values go into one arg() call, which fills the markers in a single pass. With chained
    // calls a title containing "%2" would have the next value put inside it. That is why the
    // numbers are made strings first.
    lines.push_back(
        {Line::Msg, Insight::tr("Title: \"%1\", %2, ROM %3 KB, SRAM %4 KB, %5, version %6")
                        .arg(header->title, mapping, QString::number(header->rom_kb()),
                             QString::number(header->sram_kb()), header->region_name(),
                             header->version_text())});
    // A stale checksum is common in translations and hacks: worth a warning, not a failure.
    if (header->checksum_ok())
        lines.push_back({Line::Ok, Insight::tr("checksum OK")});
    else
        lines.push_back(
            {Line::Err, Insight::tr("Warning: the header's checksum is %1, the image's is %2.")
                            .arg(hex16(header->checksum), hex16(header->computed))});

    fields.insert(QStringLiteral("title"), header->title);
    // The JSON keeps mapping and chip apart, whereas the log line joins them as in "LoROM + DSP".
    // Without a chip the key is still there, holding null.
    fields.insert(QStringLiteral("mapping"), header->mapping_name());
    fields.insert(QStringLiteral("chip"), chip.isEmpty() ? QJsonValue() : QJsonValue(chip));
    // QJsonValue has no unsigned constructor, so a uint32_t would be ambiguous without the cast.
    fields.insert(QStringLiteral("rom_kb"), qint64(header->rom_kb()));
    fields.insert(QStringLiteral("sram_kb"), qint64(header->sram_kb()));
    fields.insert(QStringLiteral("region"), header->region_name());
    fields.insert(QStringLiteral("version"), header->version_text());
    // The checksums are plain numbers here; only the log shows them in hex.
    fields.insert(QStringLiteral("checksum_header"), header->checksum);
    fields.insert(QStringLiteral("checksum_computed"), header->computed);
    fields.insert(QStringLiteral("checksum_ok"), header->checksum_ok());
    return true;
}

// Hashes passed in `known` spare a second pass over the data and are not checked against it. The
// result is returned so that add_dat() can look up the same values that were logged.
Hashes add_hashes(const uint8_t *data, size_t length, const Hashes *known, Description &out) {
    const Hashes h = known ? *known : hash_image(data, length);
    out.lines.push_back(
        {Line::Msg, Insight::tr("CRC-32 %1, MD5 %2, SHA-1 %3, SHA-256 %4")
                        .arg(QString::fromLatin1(h.crc32_hex()), QString::fromLatin1(h.md5),
                             QString::fromLatin1(h.sha1), QString::fromLatin1(h.sha256))});
    out.json.insert(QStringLiteral("crc32"), QString::fromLatin1(h.crc32_hex()));
    out.json.insert(QStringLiteral("md5"), QString::fromLatin1(h.md5));
    out.json.insert(QStringLiteral("sha1"), QString::fromLatin1(h.sha1));
    out.json.insert(QStringLiteral("sha256"), QString::fromLatin1(h.sha256));
    return h;
}

// `length` must be the size of the bytes that were hashed: match() compares it when it falls back
// to the CRC-32.
void add_dat(const DatFiles *dat, const Hashes &h, size_t length, Description &out) {
    if (!dat)
        return;
    const QString name = dat->match(h, length);
    // A null string is how match() reports that nothing fits. The key is then written as null,
    // which differs from a missing key: that means no DAT files were given.
    if (name.isNull()) {
        out.lines.push_back({Line::Msg, Insight::tr("Not in the DAT files")});
        out.json.insert(QStringLiteral("dat_name"), QJsonValue());
    } else {
        out.lines.push_back({Line::Ok, Insight::tr("Matches %1").arg(name)});
        out.json.insert(QStringLiteral("dat_name"), name);
    }
}

// The games the image's menu directory lists, read as Dump All reads them from the cassette.
void add_menu_entries(const uint8_t *data, Description &out) {
    uint8_t index[menu::SLOTS];
    for (int k = 0; k < menu::SLOTS; ++k)
        index[k] = data[MENU_DIRECTORY + k * menu::SLOT_STRIDE + menu::SLOT_INDEX];
    // The count includes one entry that is not announced as a game, yet the loop below lists it
    // too: a count of 8 announces 7 games and gives slots 0 to 7. The max() keeps a count of 0
    // from being announced as -1.
    const int count = menu::count_entries(index);
    out.lines.push_back(
        {Line::Msg, Insight::tr("The menu lists %n games.", nullptr, std::max(count - 1, 0))});

    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        const uint8_t *slot = data + MENU_DIRECTORY + i * menu::SLOT_STRIDE;
        const menu::EntryPlan plan =
            menu::plan_entry(i, slot[menu::SLOT_START], slot[menu::SLOT_SIZE]);
        // Only the upper five bits are the save value: a byte of 0x1B gives 3.
        const int save = slot[menu::SLOT_SAVE] >> 3;
        out.lines.push_back({Line::Msg, Insight::tr("Slot %1: index %2, bank %3, %4 KB, save %5")
                                            .arg(i)
                                            .arg(slot[menu::SLOT_INDEX])
                                            .arg(plan.bank)
                                            .arg(plan.size_kb)
                                            .arg(save)});
        QJsonObject entry;
        entry.insert(QStringLiteral("slot"), i);
        entry.insert(QStringLiteral("index"), slot[menu::SLOT_INDEX]);
        entry.insert(QStringLiteral("first_bank"), int(plan.bank));
        entry.insert(QStringLiteral("size_kb"), plan.size_kb);
        entry.insert(QStringLiteral("save"), save);
        // The key is written only when true, so its absence means the entry fits.
        if (plan.outside || plan.clamped) {
            out.lines.push_back(
                {Line::Err, Insight::tr("Slot %1 reaches past the end of the cassette.").arg(i)});
            entry.insert(QStringLiteral("past_the_end"), true);
        }
        // An entry that starts outside the cassette has no bytes to read, so its header is not
        // looked for.
        if (!plan.outside) {
            // Banks are 64 KB each, counted from the first ROM bank: three banks further on is
            // offset 196608. The length read comes from dump_kb, while the log and JSON report
            // size_kb.
            const size_t first = size_t(plan.bank - menu::FIRST_ROM_BANK) * 65536;
            add_game(data + first, size_t(plan.dump_kb) * 1024, out.lines, entry);
        }
        entries.append(entry);
    }
    out.json.insert(QStringLiteral("entries"), entries);
}

// `say_no_header` decides only whether a failed header search is logged; callers whose headline
// already covers that pass false. The JSON is the same either way.
void describe_bytes(const uint8_t *data, size_t length, const DatFiles *dat, const Hashes *known,
                    bool say_no_header, Description &out) {
    out.json.insert(QStringLiteral("size"), qint64(length));
    if (is_cassette(data, length)) {
        out.json.insert(QStringLiteral("kind"), QStringLiteral("cassette"));
        add_dat(dat, add_hashes(data, length, known, out), length, out);
        add_menu_entries(data, out);
        return;
    }
    // Header lines are held back until the search has succeeded or failed, because a failure may
    // have to stay silent.
    std::vector<Line> header_lines;
    const bool header = add_game(data, length, header_lines, out.json);
    out.json.insert(QStringLiteral("kind"),
                    header ? QStringLiteral("rom") : QStringLiteral("other"));
    if (header || say_no_header)
        out.lines.insert(out.lines.end(), header_lines.begin(), header_lines.end());
    add_dat(dat, add_hashes(data, length, known, out), length, out);
}

// `data` must hold MAP_FILE_SIZE bytes. Each area gets its own CRC-32 inside "areas"; the
// top-level hashes cover the whole file. No DAT lookup is made for maps.
void describe_map(const uint8_t *data, Description &out) {
    out.json.insert(QStringLiteral("size"), qint64(MAP_FILE_SIZE));
    out.json.insert(QStringLiteral("kind"), QStringLiteral("map"));
    QJsonArray areas;
    for (size_t chip = 0; chip < MAP_FILE_SIZE / MAP_AREA_SIZE; ++chip) {
        const uint8_t *area = data + chip * MAP_AREA_SIZE;
        // 0xFF counts as unused, so a zero byte counts as used.
        const int used =
            int(std::count_if(area, area + MAP_AREA_SIZE, [](uint8_t b) { return b != 0xFF; }));
        const Hashes h = hash_image(area, MAP_AREA_SIZE);
        out.lines.push_back(
            {Line::Msg,
             used == 0
                 ? Insight::tr("Map area of chip %1: blank (every byte 0xFF).").arg(chip)
                 : Insight::tr("Map area of chip %1: %2 of 256 bytes other than 0xFF, CRC-32 %3.")
                       .arg(chip)
                       .arg(used)
                       .arg(QString::fromLatin1(h.crc32_hex()))});
        QJsonObject a;
        a.insert(QStringLiteral("chip"), int(chip));
        a.insert(QStringLiteral("bytes_used"), used);
        a.insert(QStringLiteral("crc32"), QString::fromLatin1(h.crc32_hex()));
        areas.append(a);
    }
    out.json.insert(QStringLiteral("areas"), areas);
    add_hashes(data, MAP_FILE_SIZE, nullptr, out);
}

} // namespace

Description describe_image(const QString &path, const uint8_t *data, size_t length,
                           const DatFiles *dat, const Hashes *known) {
    Description out;
    out.json.insert(QStringLiteral("path"), path);
    describe_bytes(data, length, dat, known, true, out);
    return out;
}

// Unlike is_cassette(), this accepts the signature at any length that reaches past it. The
// signature is tested before the game header, so an image with both is a Cassette. `looks_like` is
// written only for Unrecognised.
FlashImage judge_flash_image(const uint8_t *data, size_t length, QString *looks_like) {
    const size_t signature_end = MENU_SIGNATURE_OFFSET + menu::SIGNATURE_LENGTH;
    if (length >= signature_end &&
        std::memcmp(data + MENU_SIGNATURE_OFFSET, menu::SIGNATURE, menu::SIGNATURE_LENGTH) == 0)
        return FlashImage::Cassette;
    if (find_header(data, length))
        return FlashImage::Game;
    // The sizes a save file comes in: the likeliest wrong pick in the ROM dialog.
    if (length == MAP_FILE_SIZE)
        *looks_like = Insight::tr("a map file");
    else if (length <= 128 * 1024 && (length & (length - 1)) == 0)
        *looks_like = Insight::tr("the size of a save file");
    else
        *looks_like = Insight::tr("neither a cassette image, a ROM nor a map file");
    // The save-size test is for a power of two: 8192 & 8191 is 0 and passes, while 12288 & 12287
    // is 8192 and does not.
    return FlashImage::Unrecognised;
}

void describe_unreadable(const QString &path, const QString &why, Description &out) {
    out = Description();
    out.json.insert(QStringLiteral("path"), path);
    out.lines.push_back({Line::Err, Insight::tr("Cannot read %1: %2").arg(path, why)});
    out.json.insert(QStringLiteral("error"), why);
}

void describe_file(const QString &path, const QByteArray &bytes, const DatFiles *dat,
                   Description &out) {
    // Whatever the caller left in `out` is dropped, so one Description can be reused from file to
    // file.
    out = Description();
    out.json.insert(QStringLiteral("path"), path);
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t length = size_t(bytes.size());
    const QString shown = path;

    if (length == MAP_FILE_SIZE) {
        out.lines.push_back(
            {Line::Msg, Insight::tr("%1: map file, %2 bytes").arg(shown, QString::number(length))});
        describe_map(data, out);
        return;
    }
    if (is_cassette(data, length)) {
        out.lines.push_back(
            {Line::Msg,
             Insight::tr("%1: cassette image, %2 bytes").arg(shown, QString::number(length))});
        describe_bytes(data, length, dat, nullptr, true, out);
        return;
    }
    // One arg() call each: a "%2" in a file's name must show as it is.
    // As Flash does: a copier header is not part of the game, and no DAT lists it.
    const uint32_t skip = copier_header_size(length);
    // The size alone is not enough: a game header must also be found behind the skipped bytes,
    // otherwise the file is described whole.
    if (skip > 0 && find_header(data + skip, length - skip)) {
        out.lines.push_back(
            {Line::Msg, Insight::tr("%1: ROM image, %2 bytes behind a copier header of %3 bytes "
                                    "(the hashes are the image's, without it)")
                            .arg(shown, QString::number(length - skip), QString::number(skip))});
        out.json.insert(QStringLiteral("copier_header"), int(skip));
        // Size, hashes and DAT lookup all start after the copier header, so "size" in the JSON is
        // smaller than the file by `skip`.
        describe_bytes(data + skip, length - skip, dat, nullptr, false, out);
        return;
    }
    // The headline depends on the kind, which is known only once the bytes are described. They are
    // therefore described into a separate object, whose lines are appended after the headline.
    Description probe;
    describe_bytes(data, length, dat, nullptr, false, probe);
    const bool rom = probe.json.value(QStringLiteral("kind")).toString() == QLatin1String("rom");
    out.lines.push_back(
        {Line::Msg,
         rom ? Insight::tr("%1: ROM image, %2 bytes").arg(shown, QString::number(length))
             : Insight::tr("%1: %2 bytes, neither a cassette image, a ROM nor a map file")
                   .arg(shown, QString::number(length))});
    out.lines.insert(out.lines.end(), probe.lines.begin(), probe.lines.end());
    // The merge cannot overwrite "path", since describe_bytes() does not set it.
    for (auto it = probe.json.begin(); it != probe.json.end(); ++it)
        out.json.insert(it.key(), it.value());
    return;
}

} // namespace insight
