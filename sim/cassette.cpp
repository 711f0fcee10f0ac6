/*
 * Simulates the cassette as seen from its bus, where an address leads to a flash chip, the control
 * port or the save memory. Reads go through read() and change no state; writes step the port and
 * chip sequences, which in turn set the chip mode, enable writing and start erases. Flash data
 * goes in through program() and program_map() instead, and both drop it while writing is not
 * enabled. After an erase, calls to poll_status() count the chip towards ready. changes_ counts
 * the operations that touch stored contents.
 */
#include "sim/cassette.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint32_t kCycleA = 0xAAAA;
constexpr uint32_t kCycleB = 0x5554;
constexpr uint32_t kMapOffset = 0xFF00;
constexpr uint8_t kPortUnlockedAnswer = 0x2A;
constexpr uint8_t kPortWakeAnswer = 0x7D;
constexpr uint8_t kPortPowerLockedAnswer = 0xFF;
constexpr uint8_t kPortLockedAnswer = 0x00;
constexpr uint8_t kWriteEnabledAnswer = 0x04;
constexpr uint8_t kStatusReady = 0x80;
constexpr uint8_t kMapReadSequence[] = {0x38, 0xD0, 0x71, 0x72, 0x75};

uint32_t chip_first_bank(int chip) {
    return chip == 0 ? 0xC0 : 0xE0;
}

} // namespace

// Flash and map start erased at 0xFF, so they can be programmed without an erase first; the save
// memory starts at zero.
Cassette::Cassette() : rom_(kRomSize, 0xFF), map_(kMapSize, 0xFF), sram_(kSramSize, 0x00) {}

int Cassette::chip_of_bank(uint32_t bank) {
    if (bank >= 0xC0 && bank <= 0xDF)
        return 0;
    if (bank >= 0xE0 && bank <= 0xFF)
        return 1;
    return -1;
}

// Joins the four 8 KB windows into one run: 0x316005 is byte 5 of the second window, so 8192 + 5 =
// 8197. Outside the windows the answer is -1, which callers test before indexing.
long Cassette::sram_offset(uint32_t address) {
    const uint32_t bank = address >> 16;
    const uint32_t offset = address & 0xFFFF;
    if (bank < 0x30 || bank > 0x33 || offset < 0x6000 || offset > 0x7FFF)
        return -1;
    return static_cast<long>(((bank - 0x30) << 13) | (offset & 0x1FFF));
}

// Starts the mode afresh: earlier attempts are forgotten, a half-sent sequence is dropped, and
// fewer than one needed attempt counts as one.
void Cassette::set_port_mode(PortMode mode, int attempts_needed) {
    port_mode_ = mode;
    unlock_needed_ = attempts_needed < 1 ? 1 : attempts_needed;
    unlock_attempts_ = 0;
    unlocked_ = mode == PortMode::Unlocked;
    port_step_ = PortStep::Idle;
}

void Cassette::set_write_enable_mode(WriteEnableMode mode, int attempts_needed) {
    write_enable_mode_ = mode;
    write_enable_needed_ = attempts_needed < 1 ? 1 : attempts_needed;
    write_enable_attempts_ = 0;
    write_enabled_ = mode == WriteEnableMode::Enabled;
}

uint8_t Cassette::rom_byte(uint32_t address) const {
    return with_stuck_bits(address, rom_[address - kRomBase]);
}

// Stuck bits are laid over the value on its way out and the stored byte stays as it was. Bit 3
// stuck at 0 gives mask 0x08, so a stored 0xFF reads as 0xF7.
uint8_t Cassette::with_stuck_bits(uint32_t address, uint8_t value) const {
    for (const StuckBit &stuck : stuck_bits_) {
        if (stuck.address != address)
            continue;
        const uint8_t mask = static_cast<uint8_t>(1u << stuck.bit);
        value = static_cast<uint8_t>(stuck.value ? value | mask : value & ~mask);
    }
    return value;
}

uint8_t Cassette::read(uint32_t address) const {
    address &= 0xFFFFFF;
    const uint32_t bank = address >> 16;
    const uint32_t offset = address & 0xFFFF;
    const int chip = chip_of_bank(bank);
    if (chip >= 0) {
        const Chip &c = chips_[chip];
        // In Id mode the chip's data is hidden in all its banks: offset 0 gives the high byte of
        // the id, offset 2 the low byte.
        if (c.mode == ChipMode::Id) {
            if (offset == 0)
                return static_cast<uint8_t>(c.id >> 8);
            if (offset == 2)
                return static_cast<uint8_t>(c.id & 0xFF);
            return 0x00;
        }
        // The map shows through only at the top of the chip's first bank; other addresses still
        // read flash while this mode is on.
        if (c.mode == ChipMode::MapRead && bank == chip_first_bank(chip) && offset >= kMapOffset)
            return map_[chip * kMapAreaSize + (offset - kMapOffset)];
        return rom_byte(address);
    }
    if (address == kPortAnswer || address == kPortEnable)
        return port_read(address);
    const long sram = sram_offset(address);
    if (sram >= 0)
        return with_stuck_bits(address, sram_[static_cast<size_t>(sram)]);
    return 0x00;
}

void Cassette::write(uint32_t address, uint8_t value) {
    address &= 0xFFFFFF;
    if (address == kPortAnswer || address == kPortEnable) {
        port_write(address, value);
        return;
    }
    // The port only takes its sequence as an unbroken run of port writes.
    port_step_ = PortStep::Idle;
    const int chip = chip_of_bank(address >> 16);
    // A bus write to flash is a command byte and stores nothing by itself.
    if (chip >= 0) {
        chip_write(chip, address, value);
        return;
    }
    const long sram = sram_offset(address);
    // Rewriting the same value is not a change. Save memory needs no write enabling, unlike flash.
    if (sram >= 0 && sram_[static_cast<size_t>(sram)] != value) {
        sram_[static_cast<size_t>(sram)] = value;
        ++changes_;
    }
}

// ---- control port --------------------------------------------------------------------------
//
// A port command is: 0x09 to 0x2400, (a read of 0x2400), 0x28 and 0x84 to 0x2401, then the
// command value to 0x2400. While the port answers the wake-up with 0x7D, it wants 0x06 and
// 0x39 to 0x2400 before the value and refuses the short form; otherwise 0x06 right after
// 0x84 is taken as the (unknown) command value 6. Any other write breaks the sequence.

bool Cassette::port_wants_7d() const {
    return port_mode_ == PortMode::Needs7D && !unlocked_;
}

uint8_t Cassette::port_read(uint32_t address) const {
    if (address == kPortEnable)
        return write_enabled_ ? kWriteEnabledAnswer : 0x00;
    if (port_mode_ == PortMode::PowerLocked)
        return kPortPowerLockedAnswer;
    if (unlocked_)
        return kPortUnlockedAnswer;
    // 0x7D is answered only straight after the wake-up; once 0x28 has moved the step on, the port
    // answers 0x00.
    if (port_wants_7d() && port_step_ == PortStep::Woken)
        return kPortWakeAnswer;
    return kPortLockedAnswer;
}

void Cassette::port_write(uint32_t address, uint8_t value) {
    // When the port is waiting for the command value, 0x09 is that value and not a new wake-up. At
    // other steps it restarts the sequence.
    if (address == kPortAnswer && value == 0x09 && port_step_ != PortStep::Armed &&
        port_step_ != PortStep::Armed39) {
        port_step_ = PortStep::Woken;
        return;
    }
    const PortStep step = port_step_;
    // Idle is set before the byte is judged, so a branch that does not recognise it leaves the
    // sequence broken.
    port_step_ = PortStep::Idle;
    if (address == kPortEnable) {
        if (step == PortStep::Woken && value == 0x28)
            port_step_ = PortStep::Got28;
        else if (step == PortStep::Got28 && value == 0x84)
            port_step_ = PortStep::Armed;
        return;
    }
    switch (step) {
    case PortStep::Armed:
        if (port_wants_7d()) {
            if (value == 0x06)
                port_step_ = PortStep::Got06;
            return;
        }
        port_command(value);
        return;
    case PortStep::Got06:
        if (value == 0x39)
            port_step_ = PortStep::Armed39;
        return;
    case PortStep::Armed39:
        port_command(value);
        return;
    default:
        return;
    }
}

void Cassette::port_command(uint8_t value) {
    if (value == 4 && !unlocked_ &&
        (port_mode_ == PortMode::Locked || port_mode_ == PortMode::Needs7D)) {
        // With three attempts needed, the first two commands leave the port locked and the third
        // opens it. In PowerLocked mode no attempt is counted.
        if (++unlock_attempts_ >= unlock_needed_)
            unlocked_ = true;
    }
    if (value == 2 && !write_enabled_ && write_enable_mode_ == WriteEnableMode::Locked) {
        if (++write_enable_attempts_ >= write_enable_needed_)
            write_enabled_ = true;
    }
}

// ---- flash chips ---------------------------------------------------------------------------

void Cassette::chip_write(int chip, uint32_t address, uint8_t value) {
    Chip &c = chips_[chip];
    const bool at_base = address == chip_first_bank(chip) << 16;
    // The map-read bytes must all go to the first address of the chip, in order. Each match also
    // drops any open command cycle.
    if (at_base && value == kMapReadSequence[c.map_read_step]) {
        if (++c.map_read_step == static_cast<int>(sizeof kMapReadSequence)) {
            c.map_read_step = 0;
            c.mode = ChipMode::MapRead;
        }
        c.cycle = 0;
        return;
    }
    // A wrong byte may itself be the first of a new run: after 0x38, 0xD0, 0x38 the step is 1, not
    // 0. The byte then goes on to the command cycles as well.
    c.map_read_step = at_base && value == kMapReadSequence[0] ? 1 : 0;
    chip_cycle(chip, address, value);
}

// c.cycle is the number of the step reached: AA, 55, 80, AA, 55 lead through 1 to 5, and 10 then
// erases the chip; 77 in place of 80 leads through 6 to 8, where E0 erases the map area. Only the
// offset is compared, so any bank of the chip will do.
void Cassette::chip_cycle(int chip, uint32_t address, uint8_t value) {
    Chip &c = chips_[chip];
    const uint32_t offset = address & 0xFFFF;
    const bool at_a = offset == kCycleA;
    const bool at_b = offset == kCycleB;
    const int step = c.cycle;
    // Cleared first, so each command that completes or fails ends the cycle; only the branches
    // that go on set it again.
    c.cycle = 0;
    switch (step) {
    case 1:
    case 4:
    case 7:
        if (at_b && value == 0x55) {
            c.cycle = step + 1;
            return;
        }
        break;
    case 2:
        // Besides returning to flash reads, a reset ends the busy state, so the next poll reports
        // ready even after an erase set never to finish.
        if (at_a && value == 0xF0) {
            c.mode = ChipMode::Array;
            c.polls_left = 0;
            c.never_ready = false;
            return;
        }
        if (at_a && value == 0x90) {
            c.mode = ChipMode::Id;
            return;
        }
        if (at_a && value == 0x80) {
            c.cycle = 3;
            return;
        }
        if (at_a && value == 0x77) {
            c.cycle = 6;
            return;
        }
        break;
    case 3:
    case 6:
        if (at_a && value == 0xAA) {
            c.cycle = step + 1;
            return;
        }
        break;
    case 5:
        if (at_a && value == 0x10) {
            c.mode = ChipMode::Array;
            // Without write enabling the chip still returns to flash reads, but its contents stay
            // and no busy time starts.
            if (write_enabled_) {
                // A worn cell keeps the bits the erase did not reach: what it held before.
                std::vector<std::pair<uint32_t, uint8_t>> stale;
                for (const StaleErase &s : stale_erases_) {
                    const uint32_t at = s.address - kRomBase;
                    // Worked out before the fill, which destroys the old bytes. Bits in the mask
                    // keep their value and the rest become 1: 0x50 with mask 0xF0 leaves 0x5F.
                    if (at / kChipSize == static_cast<uint32_t>(chip))
                        stale.emplace_back(at, static_cast<uint8_t>(rom_[at] | ~s.mask));
                }
                std::fill(rom_.begin() + chip * kChipSize, rom_.begin() + (chip + 1) * kChipSize,
                          0xFF);
                for (const auto &[at, value] : stale)
                    rom_[at] = value;
                ++changes_;
                start_erase(c);
            }
            return;
        }
        break;
    case 8:
        if (at_a && value == 0xE0) {
            c.mode = ChipMode::Array;
            if (write_enabled_) {
                std::fill(map_.begin() + chip * kMapAreaSize,
                          map_.begin() + (chip + 1) * kMapAreaSize, 0xFF);
                ++changes_;
                start_erase(c);
            }
            return;
        }
        break;
    default:
        break;
    }
    // A broken cycle is dropped; an AA at A may still open the next one.
    if (at_a && value == 0xAA)
        c.cycle = 1;
}

// The contents are already erased by now; only the polling plays out the time it takes. The
// settings are copied into the chip, so changing them later does not affect an erase under way.
void Cassette::start_erase(Chip &chip) {
    chip.polls_left = erase_polls_;
    chip.never_ready = erase_never_ready_;
}

uint8_t Cassette::poll_status(uint8_t chip_bank) {
    const int chip = chip_of_bank(chip_bank);
    if (chip < 0)
        return 0x00;
    Chip &c = chips_[chip];
    if (c.never_ready)
        return 0x00;
    // The poll that brings the count to zero already reports ready: a count of 3 gives two busy
    // answers, then ready. A count of 0 or 1 is ready at once.
    if (c.polls_left > 0)
        --c.polls_left;
    return c.polls_left == 0 ? kStatusReady : 0x00;
}

void Cassette::program(uint8_t chip_bank, uint32_t address, const uint8_t *data, size_t length) {
    const int chip = chip_of_bank(chip_bank);
    if (chip < 0 || !write_enabled_)
        return;
    bool changed = false;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t a = (address + static_cast<uint32_t>(i)) & 0xFFFFFF;
        // Bytes that fall outside the named chip are skipped one by one, and the rest of the data
        // is still programmed.
        if (chip_of_bank(a >> 16) != chip)
            continue;
        uint8_t &cell = rom_[a - kRomBase];
        // Programming can only clear bits: 0x3C over 0xF0 leaves 0x30. Getting a 1 back takes an
        // erase.
        const uint8_t programmed = cell & data[i];
        changed = changed || programmed != cell;
        cell = programmed;
    }
    // One call adds at most one change, however many bytes it alters, and none when every cell
    // already held the result.
    if (changed)
        ++changes_;
}

void Cassette::program_map(uint8_t chip_bank, uint32_t address, const uint8_t *data,
                           size_t length) {
    const int chip = chip_of_bank(chip_bank);
    // Both the named bank and the address must belong to the same chip, or the whole call is
    // dropped.
    if (chip < 0 || chip_of_bank((address >> 16) & 0xFF) != chip)
        return;
    const uint32_t offset = address & 0xFFFF;
    // Below the map area the same request programs ordinary flash.
    if (offset < kMapOffset) {
        program(chip_bank, address, data, length);
        return;
    }
    if (!write_enabled_)
        return;
    bool changed = false;
    // Data running past the end of this chip's map area is cut off, so it cannot spill into the
    // other chip's area.
    for (size_t i = 0; i < length && offset - kMapOffset + i < kMapAreaSize; ++i) {
        uint8_t &cell = map_[chip * kMapAreaSize + (offset - kMapOffset) + i];
        const uint8_t programmed = cell & data[i];
        changed = changed || programmed != cell;
        cell = programmed;
    }
    if (changed)
        ++changes_;
}

} // namespace sim
