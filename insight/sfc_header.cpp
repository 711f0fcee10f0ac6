#include "insight/sfc_header.h"

#include <QCoreApplication>

namespace insight {
namespace {

constexpr uint32_t MAP_MODE = 0x15;
constexpr uint32_t CHIP_SET = 0x16;
constexpr uint32_t ROM_SIZE = 0x17;
constexpr uint32_t SRAM_SIZE = 0x18;
constexpr uint32_t REGION = 0x19;
constexpr uint32_t VERSION = 0x1B;
constexpr uint32_t COMPLEMENT = 0x1C;
constexpr uint32_t CHECKSUM = 0x1E;
constexpr uint32_t RESET_VECTOR = 0x3C;
constexpr uint32_t HEADER_SPAN = 0x40;
// The extended header's last byte, just before the header, tells custom chips apart.
constexpr uint32_t CUSTOM_CHIP = 1;

// How much each sign of a real header counts. The checksum pair alone could be chance (one in
// 65536), and so could a fitting map mode with a code-like reset vector; a printable title of
// 21 bytes hardly ever is. A header needs two signs, one of them strong, to be believed.
constexpr int SCORE_COMPLEMENT = 4;
constexpr int SCORE_TITLE = 3;
constexpr int SCORE_MAP_MODE = 2;
constexpr int SCORE_RESET_VECTOR = 1;
constexpr int SCORE_NEEDED = 5;

// The texts' context in the translation catalogues.
struct SfcHeaderText {
    Q_DECLARE_TR_FUNCTIONS(SfcHeaderText)
};

uint16_t read16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool is_jis_x0201(uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// The title's length once the blanks and NULs that pad it are dropped.
size_t title_length(const uint8_t *bytes, size_t length) {
    while (length > 0 && (bytes[length - 1] == 0x20 || bytes[length - 1] == 0x00))
        --length;
    return length;
}

bool printable_title(const uint8_t *bytes) {
    const size_t length = title_length(bytes, TITLE_LENGTH);
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!is_jis_x0201(bytes[i]))
            return false;
    }
    return true;
}

bool map_mode_fits(uint8_t map_mode, Mapping mapping) {
    if ((map_mode & 0xE0) != 0x20)
        return false;
    const uint8_t kind = map_mode & 0x0F;
    if (mapping == Mapping::LoROM)
        return kind == 0x0 || kind == 0x2 || kind == 0x3;
    return kind == 0x1 || kind == 0x5;
}

uint32_t plain_sum(const uint8_t *data, size_t length) {
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return sum;
}

size_t largest_power_of_two_in(size_t n) {
    size_t p = 1;
    while (p <= n / 2)
        p *= 2;
    return p;
}

// The sum over the image as mirrored up to the next power of two; `covered` receives that
// size. Kept in 32 bits: only the low 16 matter, and they wrap the same way.
uint32_t mirrored_sum(const uint8_t *data, size_t length, size_t &covered) {
    if (length == 0) {
        covered = 0;
        return 0;
    }
    const size_t base = largest_power_of_two_in(length);
    uint32_t sum = plain_sum(data, base);
    if (length == base) {
        covered = base;
        return sum;
    }
    size_t rest_covered = 0;
    const uint32_t rest = mirrored_sum(data + base, length - base, rest_covered);
    sum += rest * uint32_t(base / rest_covered);
    covered = 2 * base;
    return sum;
}

struct Candidate {
    SfcHeader header;
    int score = 0;
};

Candidate read_candidate(const uint8_t *data, uint32_t offset, Mapping mapping) {
    const uint8_t *h = data + offset;
    Candidate c;
    c.header.offset = offset;
    c.header.mapping = mapping;
    c.header.title = decode_title(h, TITLE_LENGTH);
    c.header.map_mode = h[MAP_MODE];
    c.header.chip_set = h[CHIP_SET];
    c.header.custom_chip = data[offset - CUSTOM_CHIP];
    c.header.rom_size_code = h[ROM_SIZE];
    c.header.sram_size_code = h[SRAM_SIZE];
    c.header.region = h[REGION];
    c.header.version = h[VERSION];
    c.header.complement = read16(h + COMPLEMENT);
    c.header.checksum = read16(h + CHECKSUM);
    if (uint16_t(c.header.checksum + c.header.complement) == 0xFFFF)
        c.score += SCORE_COMPLEMENT;
    if (printable_title(h))
        c.score += SCORE_TITLE;
    if (map_mode_fits(c.header.map_mode, mapping))
        c.score += SCORE_MAP_MODE;
    // Bank 0x00 maps ROM only from 0x8000 up; the reset code must lie there.
    if (read16(h + RESET_VECTOR) >= 0x8000)
        c.score += SCORE_RESET_VECTOR;
    return c;
}

} // namespace

QString SfcHeader::mapping_name() const {
    return mapping == Mapping::LoROM ? QStringLiteral("LoROM") : QStringLiteral("HiROM");
}

QString SfcHeader::enhancement_chip() const {
    // Low nibbles 3 to 6 are the cartridges with a co-processor; below that, ROM and RAM only.
    const uint8_t contents = chip_set & 0x0F;
    if (contents < 0x3 || contents > 0x6)
        return QString();
    switch (chip_set >> 4) {
    case 0x0:
        return QStringLiteral("DSP");
    case 0x1:
        return QStringLiteral("Super FX");
    case 0x2:
        return QStringLiteral("OBC1");
    case 0x3:
        return QStringLiteral("SA-1");
    case 0x4:
        return QStringLiteral("S-DD1");
    case 0x5:
        return QStringLiteral("S-RTC");
    case 0xE:
        return SfcHeaderText::tr("other chip");
    case 0xF:
        switch (custom_chip) {
        case 0x00:
            return QStringLiteral("SPC7110");
        case 0x01:
            return QStringLiteral("ST010/ST011");
        case 0x02:
            return QStringLiteral("ST018");
        case 0x10:
            return QStringLiteral("Cx4");
        default:
            return SfcHeaderText::tr("custom chip");
        }
    default:
        return SfcHeaderText::tr("chip 0x%1").arg(chip_set >> 4, 1, 16, QLatin1Char('0')).toUpper();
    }
}

uint32_t SfcHeader::rom_kb() const {
    // 1 KB << 13 is 8 MB, past anything the console can map.
    return rom_size_code <= 13 ? 1u << rom_size_code : 0;
}

uint32_t SfcHeader::sram_kb() const {
    return sram_size_code >= 1 && sram_size_code <= 10 ? 1u << sram_size_code : 0;
}

QString SfcHeader::region_name() const {
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("SfcHeaderText", "Japan"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "North America"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Europe"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Sweden"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Finland"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Denmark"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "France"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Netherlands"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Spain"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Germany"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Italy"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "China"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Indonesia"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "South Korea"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "International"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Canada"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Brazil"),
        QT_TRANSLATE_NOOP("SfcHeaderText", "Australia"),
    };
    if (region < sizeof names / sizeof names[0])
        return SfcHeaderText::tr(names[region]);
    return SfcHeaderText::tr("region 0x%1").arg(region, 2, 16, QLatin1Char('0'));
}

QString SfcHeader::version_text() const {
    return QStringLiteral("1.%1").arg(version);
}

uint16_t image_checksum(const uint8_t *data, size_t length) {
    size_t covered = 0;
    return uint16_t(mirrored_sum(data, length, covered));
}

QString decode_title(const uint8_t *bytes, size_t length) {
    length = title_length(bytes, length);
    QString title;
    title.reserve(int(length));
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0x20 && b <= 0x7E)
            title += QChar(b);
        else if (b >= 0xA1 && b <= 0xDF)
            title += QChar(0xFF61 + (b - 0xA1)); // half-width katakana block
        else
            title += QChar(QChar::ReplacementCharacter);
    }
    return title;
}

std::optional<SfcHeader> find_header(const uint8_t *data, size_t length) {
    std::optional<Candidate> best;
    for (const auto &[offset, mapping] :
         {std::pair{LOROM_HEADER, Mapping::LoROM}, std::pair{HIROM_HEADER, Mapping::HiROM}}) {
        if (length < size_t(offset) + HEADER_SPAN)
            continue;
        Candidate c = read_candidate(data, offset, mapping);
        if (c.score < SCORE_NEEDED)
            continue;
        // On equal scores the candidate whose checksum matches wins: the sum is the same for
        // both, so it is computed once, here, only when there is a tie to break.
        if (best && c.score == best->score) {
            const uint16_t sum = image_checksum(data, length);
            if (c.header.checksum != sum || best->header.checksum == sum)
                continue;
        } else if (best && c.score < best->score) {
            continue;
        }
        best = c;
    }
    if (!best)
        return std::nullopt;
    best->header.computed = image_checksum(data, length);
    return best->header;
}

} // namespace insight
