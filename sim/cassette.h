// The memory cassette as the device's cartridge bus sees it: two 2 MB flash chips with their
// command cycles and hidden map areas, the control port at 0x2400/0x2401 and 32 KB of SRAM.
//
// It is stateful on purpose: erased flash reads 0xFF, programming can only clear bits,
// nothing is erased or programmed unless writing was enabled through the port, a wrong
// command cycle or port sequence leaves everything as it was, and the id and map-read modes
// last until a reset cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr uint32_t kRomBase = 0xC00000;
constexpr size_t kRomSize = 4 * 1024 * 1024;
constexpr size_t kChipSize = 2 * 1024 * 1024;
constexpr size_t kMapAreaSize = 256;
constexpr size_t kMapSize = 2 * kMapAreaSize;
constexpr size_t kSramSize = 32 * 1024;
constexpr uint32_t kPortAnswer = 0x2400;
constexpr uint32_t kPortEnable = 0x2401;
constexpr uint16_t kDefaultFlashId = 0xC2F3;

// How the control port answers 0x2400 and whether a port command 4 unlocks it.
enum class PortMode {
    Unlocked,    // reads '*' from power-up
    Locked,      // the Nth correct port command 4 unlocks it
    Needs7D,     // like Locked, but the wake-up read gives '}' and only the 06/39 form works
    Never,       // never unlocks; answers neither '*' nor 0xFF
    PowerLocked, // 0x2400 always reads 0xFF
};

// Whether a port command 2 enables writing (0x2401 then reads 0x04).
enum class WriteEnableMode {
    Enabled, // enabled from power-up
    Locked,  // the Nth correct port command 2 enables it
    Never,
};

enum class ChipMode { Array, Id, MapRead };

struct StuckBit {
    uint32_t address; // cassette bus address: ROM 0xC00000..0xFFFFFF or a save-memory window
    int bit;          // 0..7
    int value;        // 0 or 1
};

// A ROM byte whose chip erase does not reach the bits of `mask`: they keep what they held.
struct StaleErase {
    uint32_t address; // 0xC00000..0xFFFFFF
    uint8_t mask;
};

class Cassette {
public:
    Cassette();

    // One byte over the cartridge bus (commands 0F 02, 0F 09, 14 03). Reads never change state.
    uint8_t read(uint32_t address) const;
    // One byte over the cartridge bus (commands 0F 03, 0F 0A): port, flash cycles, SRAM.
    void write(uint32_t address, uint8_t value);
    // Status byte of the chip a bank names (command 14 07); bit 7 set = ready. Each call is
    // one poll and counts towards the end of a running erase.
    uint8_t poll_status(uint8_t chip_bank);
    // Command 14 05: bytes outside the named chip are ignored.
    void program(uint8_t chip_bank, uint32_t address, const uint8_t *data, size_t length);
    // Command 14 06: offsets 0xFF00..0xFFFF of a bank in the chip program its map area,
    // other offsets program the array as 14 05 does.
    void program_map(uint8_t chip_bank, uint32_t address, const uint8_t *data, size_t length);

    void set_port_mode(PortMode mode, int attempts_needed = 1);
    void set_write_enable_mode(WriteEnableMode mode, int attempts_needed = 1);
    void set_flash_id(int chip, uint16_t id) { chips_[chip].id = id; }
    // Polls after an erase until the status shows ready (1 = the first poll does).
    void set_erase_polls(int polls) { erase_polls_ = polls < 1 ? 1 : polls; }
    void set_erase_never_ready(bool never) { erase_never_ready_ = never; }
    void add_stuck_bit(const StuckBit &stuck) { stuck_bits_.push_back(stuck); }
    void add_stale_erase(const StaleErase &stale) { stale_erases_.push_back(stale); }

    bool unlocked() const { return unlocked_; }
    bool write_enabled() const { return write_enabled_; }
    ChipMode chip_mode(int chip) const { return chips_[chip].mode; }
    uint16_t flash_id(int chip) const { return chips_[chip].id; }

    // Contents as stored: ROM byte k at bus address 0xC00000 + k, chip 0's map then chip 1's,
    // SRAM byte i at the address the windows give it.
    std::vector<uint8_t> &rom() { return rom_; }
    const std::vector<uint8_t> &rom() const { return rom_; }
    std::vector<uint8_t> &map() { return map_; }
    const std::vector<uint8_t> &map() const { return map_; }
    std::vector<uint8_t> &sram() { return sram_; }
    const std::vector<uint8_t> &sram() const { return sram_; }

    // Bumped by every change of ROM, map or SRAM contents.
    uint64_t changes() const { return changes_; }

    // -1 when the address is not in a flash chip, else 0 or 1.
    static int chip_of_bank(uint32_t bank);
    // -1 when the address is not in an SRAM window, else the SRAM offset.
    static long sram_offset(uint32_t address);

private:
    enum class PortStep { Idle, Woken, Got28, Armed, Got06, Armed39 };

    struct Chip {
        uint16_t id = kDefaultFlashId;
        ChipMode mode = ChipMode::Array;
        int cycle = 0;         // position in an AA/55/... command cycle
        int map_read_step = 0; // position in the 38/D0/71/72/75 sequence
        int polls_left = 0;    // status polls until a running erase shows ready
        bool never_ready = false;
    };

    uint8_t port_read(uint32_t address) const;
    void port_write(uint32_t address, uint8_t value);
    void port_command(uint8_t value);
    bool port_wants_7d() const;
    void chip_write(int chip, uint32_t address, uint8_t value);
    void chip_cycle(int chip, uint32_t address, uint8_t value);
    void start_erase(Chip &chip);
    uint8_t rom_byte(uint32_t address) const;
    // `value` as the stuck bits at `address` (ROM or save memory) let it read.
    uint8_t with_stuck_bits(uint32_t address, uint8_t value) const;

    std::vector<uint8_t> rom_;
    std::vector<uint8_t> map_;
    std::vector<uint8_t> sram_;
    std::array<Chip, 2> chips_;
    std::vector<StuckBit> stuck_bits_;
    std::vector<StaleErase> stale_erases_;
    int erase_polls_ = 1;
    bool erase_never_ready_ = false;

    PortMode port_mode_ = PortMode::Unlocked;
    int unlock_needed_ = 1;
    int unlock_attempts_ = 0;
    bool unlocked_ = true;
    WriteEnableMode write_enable_mode_ = WriteEnableMode::Locked;
    int write_enable_needed_ = 1;
    int write_enable_attempts_ = 0;
    bool write_enabled_ = false;
    PortStep port_step_ = PortStep::Idle;

    uint64_t changes_ = 0;
};

} // namespace sim
