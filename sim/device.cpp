/*
 * Turns bytes written to the request file into executed commands and keeps the one reply that a
 * dump read returns. write_request collects bytes until the next 512-byte sector is whole,
 * take_sector checks it, and execute acts on the cassette or on device flash and may store a reply
 * through set_reply. Injected faults sit on that same path: replies are garbled before they are
 * stored, stuck bits are put back after each erase or write command, and unplugging stops further
 * sectors. What runs, and the identity shown, is settled in power_up and stays until the next one.
 */
#include "sim/device.h"

#include "sim/sector.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Data starts at byte 12 and must end before the CRC.
constexpr size_t kMaxSectorData = kCrcSpan - 12;
constexpr size_t kMaxMapData = 256;
// Index of the firmware within device_flash_, whose byte 0 stands for address kDeviceFlashBase.
constexpr size_t kFirmwareOffset = kFirmwareBase - kDeviceFlashBase;

} // namespace

// Flash must hold both images before power_up, which compares the firmware area to pick the
// identity.
Device::Device() : device_flash_(kDeviceFlashSize, 0xFF) {
    const std::vector<uint8_t> boot = boot_loader_image(boot_build_);
    std::copy(boot.begin(), boot.end(), device_flash_.begin());
    const std::vector<uint8_t> firmware = old_firmware_image();
    std::copy(firmware.begin(), firmware.end(), device_flash_.begin() + kFirmwareOffset);
    power_up();
}

void Device::emit(const std::string &line) {
    // While write_request is taking sectors, lines are held back in its local list; otherwise they
    // go straight to the sink.
    if (pending_lines_) {
        pending_lines_->push_back(line);
        return;
    }
    if (trace_)
        trace_(line);
}

// ---- CMD.CMD ---------------------------------------------------------------------------------

void Device::begin_request() {
    // Bytes beyond the last taken sector are an unfinished request. With 700 bytes written, one
    // sector was taken and 700 > 512, so the remainder counts as one bad sector, whatever its
    // length. It does not add to sectors_taken_, so it cannot trigger the unplug fault.
    if (request_.size() > next_sector_ * kSectorSize) {
        ++bad_sectors_;
        if (trace_)
            emit(trace_bad("short"));
    }
    request_.clear();
    written_.clear();
    next_sector_ = 0;
}

size_t Device::write_request(uint64_t offset, const uint8_t *data, size_t length) {
    if (offset >= kMaxRequestFile)
        length = 0;
    else
        length = std::min<uint64_t>(length, kMaxRequestFile - offset);
    const size_t end = static_cast<size_t>(offset) + length;
    // A gap left by writing ahead is zero-filled but marked unwritten, so it does not pass for
    // received data. If bytes 512..1023 arrive first, nothing is taken; when 0..511 follow, that
    // write completes both sectors.
    if (request_.size() < end) {
        request_.resize(end, 0);
        written_.resize(end, false);
    }
    std::copy(data, data + length, request_.begin() + static_cast<long>(offset));
    std::fill(written_.begin() + static_cast<long>(offset),
              written_.begin() + static_cast<long>(end), true);

    // The sectors' lines go after the line of the write that completed them.
    std::vector<std::string> lines;
    pending_lines_ = &lines;
    size_t completed = 0;
    while (!unplugged_ && (next_sector_ + 1) * kSectorSize <= request_.size()) {
        const size_t from = next_sector_ * kSectorSize;
        const auto first = written_.begin() + static_cast<long>(from);
        if (!std::all_of(first, first + kSectorSize, [](bool b) { return b; }))
            break;
        // Moves forward until begin_request resets it, so rewriting the bytes of a sector already
        // taken changes the buffer but does not run the command again.
        ++next_sector_;
        ++completed;
        take_sector(&request_[from]);
    }
    // The list is a local, so the pointer must be cleared before returning; it also lets the emit
    // calls below reach the sink.
    pending_lines_ = nullptr;
    // With an unplug after one sector, a 1024-byte write leaves end at 1024 against 512 taken, so
    // it was cut short. A 512-byte write was taken whole and still succeeds, although the device
    // is now gone.
    last_write_cut_short_ = unplugged_ && end > next_sector_ * kSectorSize;

    if (trace_) {
        emit(trace_write(length, completed));
        for (const std::string &line : lines)
            emit(line);
    }
    return completed;
}

size_t Device::read_request_file(uint64_t offset, uint8_t *out, size_t length) const {
    if (offset >= request_.size())
        return 0;
    const size_t n = std::min<uint64_t>(length, request_.size() - offset);
    std::memcpy(out, &request_[static_cast<size_t>(offset)], n);
    return n;
}

void Device::take_sector(const uint8_t *sector) {
    // Bad sectors count here too, so they bring the unplug nearer. The sector that reaches the
    // limit is still executed in full, because the limit is tested last.
    ++sectors_taken_;
    const SectorCheck check = check_sector(sector);
    if (check != SectorCheck::Ok) {
        ++bad_sectors_;
        if (trace_)
            emit(trace_bad(check_reason(check)));
    } else {
        ++sectors_executed_;
        if (trace_)
            emit(trace_command(sector));
        execute(sector);
    }
    if (unplug_after_ >= 0 && sectors_taken_ >= static_cast<uint64_t>(unplug_after_))
        unplugged_ = true;
}

// ---- T-DRIVER.DMP ----------------------------------------------------------------------------

std::array<uint8_t, kIdentitySize> Device::identity_record() const {
    std::array<uint8_t, kIdentitySize> record{};
    // Longer text is cut at 16 bytes and shorter text is zero-padded: the default identity has 15
    // characters, so byte 15 is 0.
    std::memcpy(record.data(), running_identity_.data(),
                std::min(running_identity_.size(), record.size()));
    return record;
}

void Device::read_dump(uint64_t offset, uint8_t *out, size_t length) {
    if (trace_)
        emit(trace_read(offset, length));
    std::memset(out, 0, length);
    const auto copy_part = [&](uint64_t base, const uint8_t *data, size_t size) {
        // Copies the overlap of the read with one part of the file. A 32-byte read at 0x7FF0
        // overlaps the identity at 0x8000..0x800F, which lands at out + 16.
        const uint64_t from = std::max(offset, base);
        const uint64_t to = std::min<uint64_t>(offset + length, base + size);
        if (from < to)
            std::memcpy(out + (from - offset), data + (from - base), to - from);
    };
    copy_part(0, reply_.data(), reply_.size());
    const std::array<uint8_t, kIdentitySize> record = identity_record();
    copy_part(kIdentityOffset, record.data(), record.size());
}

void Device::set_reply(std::vector<uint8_t> reply) {
    if (reply.size() > kMaxReply)
        reply.resize(kMaxReply);
    // Counts replies over the device's whole life; a new request file does not reset it, and the
    // two fault settings below refer to this number.
    ++replies_;
    if (corrupt_reply_ < 0 || (corrupt_reply_ > 0 && replies_ == uint64_t(corrupt_reply_))) {
        for (uint8_t &b : reply)
            b = static_cast<uint8_t>(~b);
    }
    if (garble_from_ > 0 && replies_ >= uint64_t(garble_from_)) {
        // An odd mask is never zero, so each reply really changes. Reply 1 gets 3, reply 2 gets 5;
        // the masks repeat after 128 replies.
        const uint8_t mask = static_cast<uint8_t>(replies_ * 2 + 1);
        for (uint8_t &b : reply)
            b ^= mask;
    }
    reply_ = std::move(reply);
}

void Device::set_read_reply(uint32_t address, std::vector<uint8_t> data) {
    for (GarbledRead &aim : garbled_reads_) {
        // The first test keeps the unsigned subtraction from wrapping when the aimed address lies
        // below the read.
        if (aim.address < address || aim.address - address >= data.size())
            continue;
        // Counted before the nth test, so reads that pass ungarbled still bring the chosen one
        // nearer. The first hit gives mask 0xFD, the second 0xFB; bit 0 is always set, so the mask
        // is never zero.
        ++aim.hits;
        if (aim.nth != 0 && aim.hits != aim.nth)
            continue;
        // Every bit but one changes, and each hit in its own way.
        const uint8_t mask = static_cast<uint8_t>(~(aim.hits * 2));
        for (uint8_t &b : data)
            b ^= mask;
    }
    set_reply(std::move(data));
}

// ---- commands --------------------------------------------------------------------------------

std::vector<uint8_t> Device::bus_read(uint32_t address, size_t length) const {
    std::vector<uint8_t> data(std::min(length, kMaxReply));
    // Addresses wrap at 24 bits: the byte after 0xFFFFFF comes from 0.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = cassette_.read((address + static_cast<uint32_t>(i)) & 0xFFFFFF);
    return data;
}

void Device::execute(const uint8_t *s) {
    // Bank and 16-bit offset form the bus address: s[4] = 0xC0 with offset 0x1234 gives 0xC01234.
    // Commands that use another layout decode their own fields. A code without a case has no
    // effect, and commands that set no reply leave the previous one readable.
    const uint32_t bank_address = uint32_t(s[4]) << 16 | le16(s + 6);
    switch (static_cast<Code>(sector_code(s))) {
    case Code::CassetteBegin:
        return;
    case Code::CassetteRead:
        set_read_reply(bank_address, bus_read(bank_address, le16(s + 8)));
        return;
    case Code::CassetteProgram:
        cassette_.program(s[3], bank_address, s + 12,
                          std::min<size_t>(le16(s + 8), kMaxSectorData));
        return;
    case Code::CassetteProgramMap:
        cassette_.program_map(s[3], bank_address, s + 12,
                              std::min<size_t>(le16(s + 8), kMaxMapData));
        return;
    case Code::CassetteStatus:
        set_reply_byte(cassette_.poll_status(s[3]));
        return;
    case Code::BusRead:
        set_read_reply(le24(s + 3), bus_read(le24(s + 3), le16(s + 6)));
        return;
    case Code::BusWriteByte:
        cassette_.write(le24(s + 3), s[7]);
        return;
    case Code::BusReadLong: {
        // Only the 24-bit cartridge bus lies behind the 32-bit form.
        const uint32_t address = le32(s + 4);
        std::vector<uint8_t> data = bus_read(address, le16(s + 8));
        // bus_read drops the top byte, so 0x01C00000 would otherwise return the ROM at 0xC00000.
        // The reply keeps its length but reads as zeros.
        if (address > 0xFFFFFF)
            std::fill(data.begin(), data.end(), 0);
        set_read_reply(address, std::move(data));
        return;
    }
    case Code::BusWriteLong: {
        const uint32_t address = le32(s + 4);
        const size_t n = std::min<size_t>(le16(s + 8), kMaxSectorData);
        for (size_t i = 0; i < n && address <= 0xFFFFFF; ++i)
            cassette_.write((address + static_cast<uint32_t>(i)) & 0xFFFFFF, s[12 + i]);
        return;
    }
    case Code::DeviceSetBootMode:
        // Takes effect at the next power_up; what is running now carries on.
        boot_flag_ = s[4] != 0 ? 1 : 0;
        return;
    case Code::DeviceReboot:
        restart();
        return;
    case Code::DeviceReadSerial:
        set_reply(std::vector<uint8_t>(serial_.begin(), serial_.end()));
        return;
    case Code::DeviceBeginUpdate:
        return;
    case Code::DeviceEraseBlock: {
        // Any address within a page selects that page; the mask relies on the page size being a
        // power of two.
        const uint32_t page = le32(s + 3) & ~uint32_t(kDevicePageSize - 1);
        if (!device_flash_writable(page))
            return;
        std::fill_n(device_flash_.begin() + (page - kDeviceFlashBase), kDevicePageSize, 0xFF);
        hold_stuck_bits(page, page + kDevicePageSize);
        ++device_changes_;
        return;
    }
    case Code::DeviceBlockChecksum: {
        const uint32_t page = le32(s + 3) & ~uint32_t(kDevicePageSize - 1);
        // A page outside device flash gives the checksum of an erased one. Either running program
        // answers this command.
        std::vector<uint8_t> content(kDevicePageSize, 0xFF);
        if (page >= kDeviceFlashBase && page - kDeviceFlashBase < kDeviceFlashSize)
            std::copy_n(device_flash_.begin() + (page - kDeviceFlashBase), kDevicePageSize,
                        content.begin());
        const uint16_t crc = crc16_xmodem(content.data(), content.size());
        set_reply({static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)});
        return;
    }
    case Code::DeviceWriteData: {
        const uint32_t address = le32(s + 3);
        const size_t n = std::min<size_t>(le16(s + 7), kMaxSectorData);
        bool changed = false;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t a = address + static_cast<uint32_t>(i);
            if (!device_flash_writable(a))
                continue;
            // The device keeps the firmware keyed with its serial; like all flash, a write
            // can only clear bits.
            uint8_t &cell = device_flash_[a - kDeviceFlashBase];
            // The key byte depends on the absolute address, so data split across several sectors
            // is stored as if sent in one. With the default serial and a % 8 == 0, writing 0x00 to
            // an erased cell stores 0x3A; writing 0xFF there next gives 0x3A & 0xC5 = 0x00.
            const uint8_t stored = static_cast<uint8_t>(s[12 + i] ^ serial_[a % 8]);
            changed = changed || (cell & stored) != cell;
            cell &= stored;
        }
        hold_stuck_bits(address, address + static_cast<uint32_t>(n));
        if (changed)
            ++device_changes_;
        return;
    }
    }
}

// Only the boot loader rewrites device flash, and it never touches its own pages.
bool Device::device_flash_writable(uint32_t address) const {
    if (!boot_loader_running_)
        return false;
    // Also rejects addresses below the flash, so the subtraction that follows cannot wrap.
    if (address < kDeviceFlashBase + kBootSize)
        return false;
    return address - kDeviceFlashBase < kDeviceFlashSize;
}

void Device::add_device_stuck_bit(const StuckBit &stuck) {
    device_stuck_bits_.push_back(stuck);
    // Applied at once, so the bit shows its stuck value before any erase or write.
    hold_stuck_bits(stuck.address, stuck.address + 1);
}

void Device::hold_stuck_bits(uint32_t first, uint32_t end) {
    for (const StuckBit &stuck : device_stuck_bits_) {
        // The range excludes end. A stuck address below the flash wraps to a huge offset and is
        // skipped by the size test.
        if (stuck.address < first || stuck.address >= end ||
            stuck.address - kDeviceFlashBase >= kDeviceFlashSize)
            continue;
        uint8_t &cell = device_flash_[stuck.address - kDeviceFlashBase];
        const uint8_t mask = static_cast<uint8_t>(1u << stuck.bit);
        cell = static_cast<uint8_t>(stuck.value ? cell | mask : cell & ~mask);
    }
}

// ---- identity and restarts -------------------------------------------------------------------

void Device::set_boot_build(BootBuild build) {
    boot_build_ = build;
    const std::vector<uint8_t> boot = boot_loader_image(build);
    std::copy(boot.begin(), boot.end(), device_flash_.begin());
    ++device_changes_;
}

void Device::power_up() {
    // The flag is not cleared here, so the boot loader starts at every restart until the flag is
    // set back to 0.
    boot_loader_running_ = boot_flag_ != 0;
    if (boot_loader_running_) {
        running_identity_ =
            boot_identity_.empty() ? default_boot_identity(boot_build_) : boot_identity_;
        return;
    }
    const std::vector<uint8_t> updated = new_firmware_image();
    // Compares the bytes as stored, after the serial was applied, and needs the whole image: a
    // partly written update still shows the application identity.
    const bool holds_update =
        std::equal(updated.begin(), updated.end(), device_flash_.begin() + kFirmwareOffset);
    running_identity_ = holds_update ? kUpdatedIdentity : application_identity_;
}

void Device::restart() {
    if (ignore_restart_)
        return;
    power_up();
    if (unreadable_ms_ > 0)
        unreachable_until_ = now_() + std::chrono::milliseconds(unreadable_ms_);
    // Reloaded rather than added to, so failures left from an earlier restart do not pile up.
    failed_reads_left_ = unreadable_reads_;
    if (restart_hook_)
        restart_hook_();
}

// ---- faults ----------------------------------------------------------------------------------

void Device::set_unplug_after(int64_t sectors) {
    unplug_after_ = sectors;
    // The limit counts from the device's creation, not from this call. With five sectors taken, a
    // limit of 3 unplugs at once; a negative value plugs the device back in.
    unplugged_ = sectors >= 0 && sectors_taken_ >= static_cast<uint64_t>(sectors);
}

void Device::set_unreadable_after_restart(int ms, int reads) {
    unreadable_ms_ = ms;
    unreadable_reads_ = reads;
}

void Device::add_garbled_read(uint32_t address, int64_t nth) {
    garbled_reads_.push_back({address, nth});
}

bool Device::reachable() const {
    if (unplugged_)
        return false;
    return now_() >= unreachable_until_;
}

bool Device::take_failed_read() {
    // sim_read asks this after reachable(), so reads refused during the timed window do not use up
    // the count.
    if (failed_reads_left_ <= 0)
        return false;
    --failed_reads_left_;
    return true;
}

} // namespace sim
