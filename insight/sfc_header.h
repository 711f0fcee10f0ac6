// The game header an SFC ROM carries in its first bank: title, mapping, chips, sizes, region,
// version and a checksum of the whole image. It sits at 0x7FC0 of the image for LoROM games
// and at 0xFFC0 for HiROM games; nothing says which, so both places are scored and the more
// plausible one is taken.
//
// Header layout, from the start of the 64-byte block (multi-byte values little-endian):
//   0x00-0x14  title, 21 bytes of JIS X 0201, padded with blanks
//   0x15       map mode: 0x20 | speed (0x10) | mapping (0 LoROM, 1 HiROM, 3 SA-1, 5 ExHiROM)
//   0x16       chip set: low nibble what the cartridge holds, high nibble which co-processor
//   0x17       ROM size, 1 KB << n
//   0x18       SRAM size, 1 KB << n, 0 for none
//   0x19       region (destination code)
//   0x1A       developer id
//   0x1B       version, shown as 1.n
//   0x1C-0x1D  checksum complement
//   0x1E-0x1F  checksum
//   0x3C-0x3D  reset vector (emulation mode), an address in bank 0x00
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace insight {

constexpr uint32_t LOROM_HEADER = 0x7FC0;
constexpr uint32_t HIROM_HEADER = 0xFFC0;
constexpr size_t TITLE_LENGTH = 21;

enum class Mapping { LoROM, HiROM };

struct SfcHeader {
    uint32_t offset = 0; // LOROM_HEADER or HIROM_HEADER
    Mapping mapping = Mapping::LoROM;
    QString title;
    uint8_t map_mode = 0;
    uint8_t chip_set = 0;
    uint8_t custom_chip = 0; // the byte before the header, for chip set 0xF_
    uint8_t rom_size_code = 0;
    uint8_t sram_size_code = 0;
    uint8_t region = 0;
    uint8_t version = 0;
    uint16_t checksum = 0;   // as the header states it
    uint16_t complement = 0; // as the header states it
    uint16_t computed = 0;   // the image's own sum (image_checksum)

    bool checksum_ok() const { return checksum == computed; }
    // "LoROM" or "HiROM".
    QString mapping_name() const;
    // The co-processor the chip set byte names ("SA-1", "Super FX", ...), or empty when the
    // cartridge holds none.
    QString enhancement_chip() const;
    // The declared sizes in KB; 0 for no SRAM, or for a size code no cartridge could have.
    uint32_t rom_kb() const;
    uint32_t sram_kb() const;
    // "Japan", "North America", ...; "region 0x%02X" for a code not known here.
    QString region_name() const;
    // "1.0", "1.1", ...
    QString version_text() const;
};

// The 16-bit sum of every byte of the image. An image whose size is not a power of two is
// summed as the console's address decoding sees it: the part past the largest power of two
// is mirrored until it fills that much again (1.5 MB: 1 MB + 2 x 512 KB; 3 MB: 2 MB + 2 x 1 MB).
uint16_t image_checksum(const uint8_t *data, size_t length);

// The title as the console shows it: ASCII, and half-width katakana for 0xA1-0xDF; blanks and
// NUL padding at the end are dropped. Other bytes become U+FFFD.
QString decode_title(const uint8_t *bytes, size_t length);

// The header of a game image (no copier header in front), or nothing when neither place holds
// a plausible one.
std::optional<SfcHeader> find_header(const uint8_t *data, size_t length);

} // namespace insight
