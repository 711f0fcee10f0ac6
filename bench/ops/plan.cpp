// Rebuilding requests from the simulator's trace. The sectors are made here from the device's
// wire format alone (nothing from link/), so a replay whose own trace matches the client's
// shows that the two sent the same requests.
#include "bench/ops/plan.h"

#include "sim/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace plan {

namespace {

// Turns a parsed trace into a byte stream of tagged records. build first emits the LOAD records,
// then walks the trace: each write line and the sector lines after it become one REQUEST, each
// read line a REPLY. encode makes every sector of a request, taking payload bytes from the ROM,
// map or save data in Inputs. The last request decides where its reply goes, so the lines must be
// handled in trace order. Replies to consecutive bulk reads are laid end to end in a buffer, and
// such a run can close with a SAVE record.
constexpr uint32_t SECTOR = 512;
constexpr uint32_t ROM_BASE = 0xC00000;
constexpr uint32_t SRAM_WINDOW = 0x2000;
constexpr uint8_t SRAM_FIRST_BANK = 0x30;
constexpr uint32_t MAP_HALF = 256;
// A single-sector read request counts as bulk in build only when its length is exactly ROM_CHUNK
// or SRAM_CHUNK for its command.
constexpr uint32_t ROM_CHUNK = 8192;
constexpr uint32_t SRAM_CHUNK = 2048;

// Bitwise CRC, top bit first, polynomial 0x1021, starting from 0. The casts drop the bit shifted
// out of 16. A single byte 0x01 becomes 0x0100, reaches 0x8000 after seven shifts, and the eighth
// gives 0x1021.
uint16_t crc16_xmodem(const uint8_t *data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = uint16_t(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

void put_u16(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The payload starts at byte 12 and must stop before the CRC at 510, so 498 bytes is the most that
// fits. On false the sector is untouched and the caller sets the error.
bool copy_payload(uint8_t *sector, const std::vector<uint8_t> &source, size_t from, uint32_t len) {
    if (len > 510 - 12 || from + len > source.size())
        return false;
    std::copy(source.begin() + long(from), source.begin() + long(from + len), sector + 12);
    return true;
}

// Fills one sector from its trace line, in the layout the device expects.
bool encode(const sim::TraceCommand &c, const Inputs &inputs, uint8_t *s, std::string *error) {
    auto field = [&](const char *key) { return c.field(key); };
    // The code goes high byte first, unlike the fields below: 0x1403 is stored as 14 03. Bytes
    // that no case writes keep the zeros from build's block, and the CRC covers them too.
    s[1] = uint8_t(c.code >> 8);
    s[2] = uint8_t(c.code);
    const uint32_t len = field("len");
    switch (c.code) {
    case 0x1401: // cassette_begin: no fields
        break;
    case 0x1403: // cassette_read: bank in 4, offset in 6-7, length in 8-9
        s[4] = uint8_t(field("addr") >> 16);
        // put_u16 keeps only the low 16 bits, the bank being in byte 4 already: address 0xC12000
        // gives C1 there and 00 20 here.
        put_u16(s + 6, field("addr"));
        put_u16(s + 8, len);
        break;
    case 0x1405: // cassette_program: chip, bank, offset, length, data from 12
    case 0x1406: // cassette_program_map: the same, 256 bytes at most
        s[3] = uint8_t(field("chip"));
        s[4] = uint8_t(field("bank"));
        put_u16(s + 6, field("offset"));
        put_u16(s + 8, len);
        // ROM data is located by its address, map data by its chip: 0xE0 and above read from byte
        // 256 of the map, lower chips from byte 0.
        if (c.code == 0x1405) {
            // Bank 0xC1 with offset 0x0200 gives 0x10200 in the image. For a bank below 0xC0 the
            // subtraction wraps, but the bank test comes first and rejects it before the value is
            // used.
            const uint32_t at = (field("bank") << 16 | field("offset")) - ROM_BASE;
            if (field("bank") < (ROM_BASE >> 16) || !copy_payload(s, inputs.rom, at, len)) {
                *error = "program data outside the ROM image";
                return false;
            }
        } else if (!copy_payload(s, inputs.map, field("chip") >= 0xE0 ? MAP_HALF : 0, len)) {
            *error = "map data outside the map file";
            return false;
        }
        break;
    case 0x1407: // cassette_status: chip in 3
        s[3] = uint8_t(field("chip"));
        break;
    case 0x0F02: // bus_read: 24-bit address in 3-5, length in 6-7
        s[3] = uint8_t(field("addr"));
        s[4] = uint8_t(field("addr") >> 8);
        s[5] = uint8_t(field("addr") >> 16);
        put_u16(s + 6, len);
        break;
    case 0x0F03: // bus_write_byte: 24-bit address in 3-5, value in 7
        s[3] = uint8_t(field("addr"));
        s[4] = uint8_t(field("addr") >> 8);
        s[5] = uint8_t(field("addr") >> 16);
        s[7] = uint8_t(field("value"));
        break;
    case 0x0F09: // bus_read_long: 32-bit address in 4-7, length in 8-9
    case 0x0F0A: // bus_write_long: the same, data from 12
        // Two halves, low one first, make a little-endian 32-bit address: 0x306000 becomes 00 60
        // 30 00.
        put_u16(s + 4, field("addr"));
        put_u16(s + 6, field("addr") >> 16);
        put_u16(s + 8, len);
        if (c.code == 0x0F0A) {
            const uint32_t addr = field("addr");
            // Each bank holds 0x2000 bytes of the save file, so the banks are packed together:
            // 0x316100 is bank 1 of the file plus 0x100, or 0x2100.
            const size_t at = ((addr >> 16) - SRAM_FIRST_BANK) * SRAM_WINDOW + (addr & 0x1FFF);
            if (!copy_payload(s, inputs.sram, at, len)) {
                *error = "save-memory data outside the save file";
                return false;
            }
        }
        break;
    default:
        *error = "no encoder for command " + std::to_string(c.code);
        return false;
    }
    // The marker must be in place before the CRC is taken, as bytes 0 to 509 are all covered. The
    // CRC is stored high byte first.
    s[0] = 'Z';
    const uint16_t crc = crc16_xmodem(s, 510);
    s[510] = uint8_t(crc >> 8);
    s[511] = uint8_t(crc);
    return true;
}

// A 16-bit length, low byte first, then the characters with no terminator: "backups" starts with
// 07 00.
void put_name(std::vector<uint8_t> &out, const std::string &name) {
    out.push_back(uint8_t(name.size()));
    out.push_back(uint8_t(name.size() >> 8));
    out.insert(out.end(), name.begin(), name.end());
}

} // namespace

// Returns false with *error set at the first line it can't turn into a record. By then out and
// counts may be partly filled, so use them only when it returns true.
bool build(const std::vector<std::string> &trace, const Inputs &inputs, std::vector<uint8_t> *out,
           Counts *counts, std::string *error) {
    out->clear();
    *counts = Counts();
    for (const auto &load : inputs.loads) {
        // LOAD, SAVE and SAVE_NEW share one shape: tag, 32-bit value, 32-bit zero, name.
        out->push_back(LOAD);
        put_u32(*out, load.second);
        put_u32(*out, 0);
        put_name(*out, load.first);
    }

    // Where the backup is saved: after the reply on this trace line.
    size_t backup_after = trace.size();
    // A separate pass, because the last matching read before the first write is only known after
    // looking ahead. Each match overwrites backup_after; trace.size() means none was found, and no
    // line index in the main loop can equal it.
    if (inputs.backup_bytes > 0) {
        bool backup_pending = false;
        for (size_t i = 0; i < trace.size(); ++i) {
            sim::TraceCommand c;
            sim::TraceRead read;
            if (sim::parse_trace_command(trace[i], &c)) {
                if (c.code == inputs.first_write)
                    break;
                // Every command line sets this afresh, so another command between the read and its
                // reply cancels the match.
                backup_pending =
                    c.code == inputs.backup_read && c.field("len") == inputs.backup_read_len;
            } else if (backup_pending && sim::parse_trace_read(trace[i], &read)) {
                backup_after = i;
                backup_pending = false;
            }
        }
        if (backup_after == trace.size()) {
            *error = "no reads for the backup before the first write";
            return false;
        }
    }

    bool bulk_pending = false; // the last request asks for a bulk reply
    // It asks again for the bulk reply before it (a verified read): the client keeps that
    // read beside the first only to compare, so it goes to the scratch area.
    bool reread_pending = false;
    uint16_t last_bulk_code = 0;
    uint32_t last_bulk_addr = 0xFFFFFFFF;
    uint32_t run_bytes = 0; // of the current run of bulk reads
    int saved_files = 0;
    auto end_run = [&] {
        // An empty run emits nothing and uses up no file number. The byte count is reset even when
        // saving is off, so the next run starts at buffer offset 0 again.
        if (inputs.save_bulk_runs && run_bytes > 0) {
            out->push_back(SAVE);
            put_u32(*out, run_bytes);
            put_u32(*out, 0);
            put_name(*out, "saved_" + std::to_string(saved_files++) + ".bin");
            counts->saved_bytes += run_bytes;
        }
        run_bytes = 0;
    };

    for (size_t i = 0; i < trace.size(); ++i) {
        const std::string &line = trace[i];
        sim::TraceRead read;
        if (sim::parse_trace_read(line, &read)) {
            const uint64_t offset = read.offset;
            const size_t len = read.length;
            uint32_t dest = NO_DEST;
            if (bulk_pending && !reread_pending) {
                // Checked before the reply is placed, so a run may fill the buffer exactly but not
                // pass its end. Two ROM replies of 8192 bytes land at 0 and 8192.
                if (run_bytes + len > BUFFER_SIZE) {
                    *error = "a run of bulk reads longer than the buffer";
                    return false;
                }
                dest = run_bytes;
                run_bytes += uint32_t(len);
            }
            // One request gives a destination to one reply only; a further read line before the
            // next request gets NO_DEST.
            bulk_pending = false;
            reread_pending = false;
            out->push_back(REPLY);
            put_u32(*out, uint32_t(offset));
            put_u32(*out, uint32_t(len));
            put_u32(*out, dest);
            ++counts->replies;
            if (i == backup_after) {
                out->push_back(SAVE_NEW);
                put_u32(*out, inputs.backup_bytes);
                put_u32(*out, 0);
                put_name(*out, "backups");
                counts->saved_bytes += inputs.backup_bytes;
            }
            continue;
        }
        sim::TraceWrite write;
        // The sector lines follow the write line, so all of them must exist: a two-sector write at
        // index 10 needs indexes 11 and 12.
        if (!sim::parse_trace_write(line, &write) || write.length != write.sectors * SECTOR ||
            write.sectors == 0 || i + write.sectors >= trace.size()) {
            *error = "cannot read trace line: " + line;
            return false;
        }
        const size_t sectors = write.sectors;
        std::vector<uint8_t> block(write.length, 0);
        sim::TraceCommand first;
        for (size_t k = 0; k < sectors; ++k) {
            sim::TraceCommand c;
            const std::string &sector_line = trace[i + 1 + k];
            if (!sim::parse_trace_command(sector_line, &c)) {
                *error = "not an executed sector: " + sector_line;
                return false;
            }
            if (!encode(c, inputs, block.data() + k * SECTOR, error))
                return false;
            if (k == 0)
                first = c;
        }
        // Steps over the sector lines just encoded; the loop's own increment then moves to the
        // line after them.
        i += sectors;

        const uint32_t len = first.field("len");
        const bool bulk = sectors == 1 && ((first.code == 0x1403 && len == ROM_CHUNK) ||
                                           (first.code == 0x0F09 && len == SRAM_CHUNK));
        if (!bulk) {
            // Closing the run here puts its SAVE record ahead of this request's. Forgetting the
            // address makes a later read of the same place start a new run instead of passing for
            // a reread.
            end_run();
            last_bulk_addr = 0xFFFFFFFF;
        }
        bulk_pending = bulk;
        if (bulk) {
            const uint32_t addr = first.field("addr");
            // Compared before the last values are replaced. For reads at 0xC00000, 0xC00000 and
            // 0xC02000, the second is a reread with no destination and the third continues the run
            // at 8192.
            reread_pending = first.code == last_bulk_code && addr == last_bulk_addr;
            last_bulk_code = first.code;
            last_bulk_addr = addr;
        }
        // These count requests by their first sector, adding 0 or 1 each. Rereads are included,
        // and save-memory reads count at any length, ROM reads only at full chunk size.
        counts->rom_reads += first.code == 0x1403 && len == ROM_CHUNK;
        counts->sram_reads += first.code == 0x0F09;
        counts->program_writes += first.code == 0x1405;
        counts->sram_writes += first.code == 0x0F0A;
        ++counts->requests;
        counts->sectors += int(sectors);
        out->push_back(REQUEST);
        put_u32(*out, uint32_t(write.length));
        out->insert(out->end(), block.begin(), block.end());
    }
    // The trace can end inside a run, whose SAVE record would otherwise be lost.
    end_run();
    return true;
}

} // namespace plan
