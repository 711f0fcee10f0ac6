/*
 * Turns a command line into a DevsimOptions, and that into a configured, powered-up Device;
 * separately, it writes the generated firmware images to a directory. parse_options only checks
 * and records values, so nothing touches the simulated device until build_device applies them.
 * There the order decides who wins: generated cassette first, saved state over it, explicit
 * command-line changes over both, power-up at the end. The small parsers return false without a
 * message, and their callers add one that names the option. The range checks made while parsing
 * are what build_device relies on when it copies bytes into the ROM without checking again.
 */
#include "sim/options.h"

#include "sim/state.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

// Accepts text only if strtoll consumes it to the end and the result lies in min..max, both ends
// included. strtoll itself skips leading blanks, takes a sign and, in base 16, an optional 0x, so
// "C07FC0" and "0xC07FC0" give the same address. On failure *value keeps what it held before, so a
// caller's default survives.
bool parse_integer(const std::string &text, int base, long long min, long long max,
                   long long *value) {
    // With empty text strtoll converts nothing, returns 0 and leaves end at the terminator, which
    // would pass the test below whenever 0 is in range.
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success; an error left by an earlier
    // call would otherwise reject a good number.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, base);
    // The *end test refuses trailing characters, as in "12x", and errno catches numbers too large
    // for long long, which strtoll clamps instead of failing.
    if (errno != 0 || *end != '\0' || v < min || v > max)
        return false;
    *value = v;
    return true;
}

// Reads two digits per byte in the order written, after an optional 0x: "0xC2F3" becomes C2, F3.
// The text is taken by value because the prefix is cut off in place. After a failure *bytes may
// hold the pairs read so far, so use it only when the result is true.
bool parse_hex_bytes(std::string text, std::vector<uint8_t> *bytes) {
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
        text = text.substr(2);
    // An odd digit count is refused rather than padded, since "C2F" could mean C2 0F or 0C 2F. A
    // lone "0x" is empty by now and is refused too.
    if (text.empty() || text.size() % 2 != 0)
        return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        long long v = 0;
        if (!parse_integer(text.substr(i, 2), 16, 0, 255, &v))
            return false;
        bytes->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// Follows getline's rules: "1,,2" gives three parts with an empty one in the middle, but "1,2,"
// gives only two, as nothing follows the last separator, and empty text gives no parts. Callers
// therefore check the number of parts before they index them, and parse_integer turns down the
// empty ones.
std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Ties a relative path to the working directory at parsing time, so that a later change of
// directory cannot make it point elsewhere. It only joins strings: "..", symbolic links and
// missing files are left as they are. An empty path stays empty, which matters because empty means
// "not given" for the state directory and the mount point.
std::string absolute(const std::string &path) {
    if (path.empty() || path[0] == '/')
        return path;
    // Given a null buffer, getcwd allocates one of the right size, which has to be freed here. If
    // it fails, the path is returned as it came, and free accepts the null pointer.
    char *cwd = ::getcwd(nullptr, 0);
    std::string result = cwd ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return result;
}

} // namespace

// The defaults and ranges in this text are plain words, not taken from DevsimOptions or the checks
// in parse_options. Whoever changes a default, a limit or an option name has to change it here as
// well.
std::string usage_text(const char *program) {
    std::ostringstream out;
    out << "Usage: " << program << " MOUNTPOINT [options]\n"
        << "  or:  " << program << " --export-firmware DIR\n"
        << "\n"
        << "Simulates the cartridge reader/writer as a FUSE file system holding CMD.CMD and\n"
        << "T-DRIVER.DMP. Runs in the foreground and prints one line once it is ready; SIGINT\n"
        << "or SIGTERM unmounts and saves state. The mount point must exist.\n"
        << "\n"
        << "Program:\n"
        << "  -h, --help                    this text\n"
        << "  -f, --foreground              stay in the foreground (the default)\n"
        << "  --daemon                      detach once mounted\n"
        << "  --exit-with-parent            unmount and exit when the starting process dies\n"
        << "  --ready-file PATH             create PATH once the file system answers\n"
        << "  --trace FILE                  append one line per event to FILE\n"
        << "  --state DIR                   load rom.bin, map.bin, sram.bin, devflash.bin and\n"
        << "                                identity.txt from DIR; save them there when idle\n"
        << "                                (0.5 s without requests) and on exit\n"
        << "  --export-firmware DIR         write fw.bin, boot-a.bin, boot-b.bin and exit\n"
        << "\n"
        << "Cassette:\n"
        << "  --games N                     games behind the menu, 0..6 (default 3)\n"
        << "  --seed N                      seed of the generated contents (default 1)\n"
        << "  --blank-cassette              erased cassette without a menu\n"
        << "  --menu-index B,B,B,B,B,B,B    index bytes of the 7 directory slots (hex)\n"
        << "  --rom-poke ADDR=HEXBYTES      put bytes at a bus address (hex), repeatable\n"
        << "  --port-mode MODE              unlocked (default), locked, needs-7d, never,\n"
        << "                                power-locked\n"
        << "  --unlock-after N              the Nth port command 4 unlocks (implies locked)\n"
        << "  --write-enable-mode MODE      locked (default: port command 2 enables),\n"
        << "                                enabled, never\n"
        << "  --write-enable-after N        the Nth port command 2 enables writing\n"
        << "  --flash-id CHIP=HEX           id of chip 0|1|C0|E0 (default C2F3; 0000 or FFFF:\n"
        << "                                no chip answers), repeatable\n"
        << "  --erase-polls N               status polls until an erase shows ready (1)\n"
        << "  --erase-never-ready           an erase never shows ready\n"
        << "  --stuck-bit ADDR:BIT:VALUE    a ROM or save-memory bit that keeps VALUE (bus\n"
        << "                                address hex, say C10005 or 306000)\n"
        << "  --stale-after-erase ADDR:MASK a ROM byte whose bits in MASK (hex) keep their old\n"
        << "                                value through a chip erase\n"
        << "\n"
        << "Device:\n"
        << "  --identity TEXT               application identity (default SFC_KVB05_FW307)\n"
        << "  --boot-loader a|b             boot-loader build in device flash (default a)\n"
        << "  --boot-identity TEXT          boot-loader identity (default BOOT_GEN301 for a,\n"
        << "                                BOOT_GEN_V2_400 for b)\n"
        << "  --in-boot-loader              start in the boot loader, as F0 07 1 and a restart\n"
        << "                                would leave it\n"
        << "  --device-stuck-bit ADDR:BIT:VALUE\n"
        << "                                a device-flash bit that keeps VALUE through erase\n"
        << "                                and write (address hex, 08000000..0800CFFF)\n"
        << "  --serial HEX                  8-byte serial, 16 hex digits\n"
        << "\n"
        << "Faults:\n"
        << "  --unplug-after N              vanish after taking N sectors (EIO/ENODEV)\n"
        << "  --unplug-eio-after N          after N sectors, answer as a drive pulled out\n"
        << "                                while mounted: opens work, reads and writes\n"
        << "                                fail with EIO\n"
        << "  --delay-ms N                  wait N ms in every request write\n"
        << "  --hang-after K                after K requests (0: at once) the drive hangs:\n"
        << "                                every operation waits until --hang-ms have passed\n"
        << "  --hang-ms N                   how long the drive hangs (default 10000)\n"
        << "  --corrupt-reply N|all         invert the bytes of the Nth (from 1) or every reply\n"
        << "  --garble-replies-from N       from the Nth reply on, garble every reply in a way\n"
        << "                                of its own\n"
        << "  --garble-read ADDR[:N|:all]   garble the reply to the Nth (from 1; default 1) or\n"
        << "                                every read whose bytes cover bus address ADDR (hex),\n"
        << "                                each time in a way of its own; repeatable\n"
        << "  --unreadable-after-restart-ms N     every file operation fails for N ms after\n"
        << "                                      a restart (F0 FF)\n"
        << "  --unreadable-after-restart-reads N  the next N reads of T-DRIVER.DMP after a\n"
        << "                                      restart fail\n"
        << "  --refuse-direct-io            opens with O_DIRECT fail (EINVAL), as on drives\n"
        << "                                that cannot bypass the page cache\n"
        << "  --read-only                   mount the drive read-only: every request write\n"
        << "                                fails (EROFS)\n"
        << "  --read-only-after N           after taking N requests the drive turns read-only,\n"
        << "                                as one the system remounts so after errors: every\n"
        << "                                later request write fails (EROFS)\n"
        << "  --ignore-restart              a restart request (F0 FF) changes nothing: the\n"
        << "                                application keeps running\n"
        << "  --restart-remounts            a restart unmounts the drive and mounts it again\n"
        << "                                at the same place after a pause (a new device id)\n"
        << "  --restart-elsewhere DIR       the same, but it comes back mounted at DIR\n";
    return out.str();
}

// Walks the arguments once from left to right. For an option with a single value the last one
// given wins, while the repeatable ones append to their lists. False means *error names the
// offending argument; *o then already holds everything parsed before it. A missing mount point is
// not an error here: o->mountpoint just stays empty, and --help does not end the parsing.
bool parse_options(const std::vector<std::string> &args, DevsimOptions *o, std::string *error) {
    bool unlock_after_set = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_inline_value = false;
        // Splits at the first '=' only, so --rom-poke=C07FC0=4142 becomes the name --rom-poke and
        // the value C07FC0=4142. Arguments without the leading "--" are left whole, which lets a
        // mount point contain an '='.
        if (name.rfind("--", 0) == 0) {
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                has_inline_value = true;
            }
        }
        // Fetches the value from behind the '=' or else from the next argument, moving i past it
        // so the loop does not see it again. Call it once per option: a second call would swallow
        // another argument. The next argument is taken even if it starts with '-', and an inline
        // value may be empty, as in "--seed=", which counts as present and is left to the parser
        // of that option to judge.
        const auto need_value = [&]() {
            if (has_inline_value)
                return true;
            if (i + 1 >= args.size()) {
                *error = name + ": missing value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Returns false so that a branch can report and leave in a single "return bad()", and so
        // that it can end the condition in number below.
        const auto bad = [&]() {
            *error = name + ": bad value '" + value + "'";
            return false;
        };
        // The && keeps the two messages apart: if the value is missing, need_value has already set
        // the error and bad is not reached to replace it. Numbers read this way are decimal.
        const auto number = [&](long long min, long long max, long long *v) {
            return need_value() && (parse_integer(value, 10, min, max, v) || bad());
        };
        // Scratch value shared by the branches below; each range passed to number fits the type
        // its result is cast to, so the casts lose nothing.
        long long v = 0;

        if (name == "-h" || name == "--help") {
            o->help = true;
        } else if (name == "-f" || name == "--foreground") {
            o->daemon = false;
        } else if (name == "--daemon") {
            o->daemon = true;
        } else if (name == "--exit-with-parent") {
            o->exit_with_parent = true;
        } else if (name == "--ready-file") {
            if (!need_value())
                return false;
            o->ready_file = absolute(value);
        } else if (name == "--trace") {
            if (!need_value())
                return false;
            o->trace_path = absolute(value);
        } else if (name == "--state") {
            if (!need_value())
                return false;
            o->state_dir = absolute(value);
        } else if (name == "--export-firmware") {
            if (!need_value())
                return false;
            o->export_dir = absolute(value);
        } else if (name == "--games") {
            if (!number(0, kMaxGames, &v))
                return false;
            o->games = static_cast<int>(v);
        } else if (name == "--seed") {
            if (!number(0, UINT32_MAX, &v))
                return false;
            o->seed = static_cast<uint32_t>(v);
        } else if (name == "--blank-cassette") {
            o->blank_cassette = true;
        } else if (name == "--menu-index") {
            if (!need_value())
                return false;
            // One hex byte per directory slot, for instance 0,1,2,3,FF,FF,FF. All seven are
            // required, and the flag is set only after the last has parsed, since build_device
            // writes the whole row or none of it.
            const std::vector<std::string> parts = split(value, ',');
            if (parts.size() != kMenuSlots)
                return bad();
            for (size_t k = 0; k < parts.size(); ++k) {
                if (!parse_integer(parts[k], 16, 0, 255, &v))
                    return bad();
                o->menu_index[k] = static_cast<uint8_t>(v);
            }
            o->menu_index_set = true;
        } else if (name == "--rom-poke") {
            if (!need_value())
                return false;
            const size_t eq = value.find('=');
            std::vector<uint8_t> bytes;
            // The tests depend on their order: v and bytes are filled by the earlier ones before
            // the last compares the end of the poke with the end of the ROM. C07FC0=4142 puts 41
            // at C07FC0 and 42 at C07FC1, while FFFFFF=4142 is refused because its second byte
            // would fall past the ROM. build_device copies without a bounds check of its own, so
            // this one must stay.
            if (eq == std::string::npos ||
                !parse_integer(value.substr(0, eq), 16, kRomBase, kRomBase + kRomSize - 1, &v) ||
                !parse_hex_bytes(value.substr(eq + 1), &bytes) ||
                v + static_cast<long long>(bytes.size()) >
                    kRomBase + static_cast<long long>(kRomSize))
                return bad();
            o->rom_pokes.emplace_back(static_cast<uint32_t>(v), bytes);
        } else if (name == "--port-mode") {
            if (!need_value())
                return false;
            if (value == "unlocked")
                o->port_mode = PortMode::Unlocked;
            else if (value == "locked")
                o->port_mode = PortMode::Locked;
            else if (value == "needs-7d")
                o->port_mode = PortMode::Needs7D;
            else if (value == "never")
                o->port_mode = PortMode::Never;
            else if (value == "power-locked")
                o->port_mode = PortMode::PowerLocked;
            else
                return bad();
            // Remembers that the mode was chosen explicitly, so that --unlock-after does not
            // replace it, whichever of the two comes first.
            o->port_mode_set = true;
        } else if (name == "--unlock-after") {
            if (!number(1, INT_MAX, &v))
                return false;
            o->unlock_after = static_cast<int>(v);
            // Only noted here; whether it implies a locked port is decided after the loop, when a
            // --port-mode further along has been seen too.
            unlock_after_set = true;
        } else if (name == "--write-enable-mode") {
            if (!need_value())
                return false;
            if (value == "enabled")
                o->write_enable_mode = WriteEnableMode::Enabled;
            else if (value == "locked")
                o->write_enable_mode = WriteEnableMode::Locked;
            else if (value == "never")
                o->write_enable_mode = WriteEnableMode::Never;
            else
                return bad();
        } else if (name == "--write-enable-after") {
            if (!number(1, INT_MAX, &v))
                return false;
            o->write_enable_after = static_cast<int>(v);
        } else if (name == "--flash-id") {
            if (!need_value())
                return false;
            const size_t eq = value.find('=');
            if (eq == std::string::npos)
                return bad();
            // A chip goes by its number or by the top byte of its address: 0 or C0 is the first, 1
            // or E0 the second. So E0=C2F3 stores 0xC2F3 in flash_id[1]. The index stays -1 for
            // any other name, which the test below refuses before it is used.
            const std::string chip = value.substr(0, eq);
            int index = -1;
            if (chip == "0" || chip == "C0" || chip == "c0")
                index = 0;
            else if (chip == "1" || chip == "E0" || chip == "e0")
                index = 1;
            if (index < 0 || !parse_integer(value.substr(eq + 1), 16, 0, 0xFFFF, &v))
                return bad();
            // Kept in a signed type wider than the 16-bit id, because a negative entry means "not
            // given" to build_device, while every value from 0000 to FFFF can be asked for.
            o->flash_id[index] = static_cast<int32_t>(v);
        } else if (name == "--erase-polls") {
            if (!number(1, INT_MAX, &v))
                return false;
            o->erase_polls = static_cast<int>(v);
        } else if (name == "--erase-never-ready") {
            o->erase_never_ready = true;
        } else if (name == "--stuck-bit") {
            if (!need_value())
                return false;
            // C10005:3:0 holds bit 3 of that ROM byte at 0. An address below the ROM passes only
            // if sram_offset maps it to save memory, that is, gives no negative result; the
            // address must have been parsed before that question is put.
            const std::vector<std::string> parts = split(value, ':');
            long long address = 0, bit = 0, level = 0;
            // A ROM byte, or a save-memory byte through its window.
            if (parts.size() != 3 || !parse_integer(parts[0], 16, 0, 0xFFFFFF, &address) ||
                (address < kRomBase && Cassette::sram_offset(static_cast<uint32_t>(address)) < 0) ||
                !parse_integer(parts[1], 10, 0, 7, &bit) ||
                !parse_integer(parts[2], 10, 0, 1, &level))
                return bad();
            o->stuck_bits.push_back(
                {static_cast<uint32_t>(address), static_cast<int>(bit), static_cast<int>(level)});
        } else if (name == "--stale-after-erase") {
            if (!need_value())
                return false;
            // The mask is a set of bits, not a bit number: C00010:81 picks bits 7 and 0. Zero is
            // refused, as it would pick none.
            const std::vector<std::string> parts = split(value, ':');
            long long address = 0, mask = 0;
            if (parts.size() != 2 || !parse_integer(parts[0], 16, kRomBase, 0xFFFFFF, &address) ||
                !parse_integer(parts[1], 16, 1, 0xFF, &mask))
                return bad();
            o->stale_erases.push_back({static_cast<uint32_t>(address), static_cast<uint8_t>(mask)});
        } else if (name == "--device-stuck-bit") {
            if (!need_value())
                return false;
            // The address runs over the whole device flash, 0x08000000 to 0x0800CFFF, including
            // the gap between the boot-loader pages and the first firmware bank.
            const std::vector<std::string> parts = split(value, ':');
            long long address = 0, bit = 0, level = 0;
            if (parts.size() != 3 ||
                !parse_integer(parts[0], 16, kDeviceFlashBase,
                               kDeviceFlashBase + kDeviceFlashSize - 1, &address) ||
                !parse_integer(parts[1], 10, 0, 7, &bit) ||
                !parse_integer(parts[2], 10, 0, 1, &level))
                return bad();
            o->device_stuck_bits.push_back(
                {static_cast<uint32_t>(address), static_cast<int>(bit), static_cast<int>(level)});
        } else if (name == "--in-boot-loader") {
            o->in_boot_loader = true;
        } else if (name == "--identity") {
            if (!need_value())
                return false;
            if (value.size() > kIdentitySize)
                return bad();
            o->identity = value;
            // Tells build_device to use this identity even when a state directory is given,
            // instead of letting load_state supply one.
            o->identity_set = true;
        } else if (name == "--boot-loader") {
            if (!need_value())
                return false;
            if (value == "a" || value == "A")
                o->boot_build = BootBuild::A;
            else if (value == "b" || value == "B")
                o->boot_build = BootBuild::B;
            else
                return bad();
        } else if (name == "--boot-identity") {
            if (!need_value())
                return false;
            if (value.size() > kIdentitySize)
                return bad();
            o->boot_identity = value;
        } else if (name == "--serial") {
            std::vector<uint8_t> bytes;
            if (!need_value())
                return false;
            // The length test makes sure exactly 8 bytes, so 16 digits, reach the copy below,
            // which has no limit of its own.
            if (!parse_hex_bytes(value, &bytes) || bytes.size() != 8)
                return bad();
            std::copy(bytes.begin(), bytes.end(), o->serial.begin());
            o->serial_set = true;
        } else if (name == "--unplug-eio-after") {
            if (!number(0, INT64_MAX, &v))
                return false;
            // Shares its counter with --unplug-after, so the last of the two sets the count. The
            // EIO flag is only ever set here, and a later --unplug-after does not clear it.
            o->unplug_after = v;
            o->unplug_eio = true;
        } else if (name == "--hang-after") {
            if (!number(0, INT64_MAX, &v))
                return false;
            o->hang_after = v;
        } else if (name == "--hang-ms") {
            if (!number(1, 3600000, &v))
                return false;
            o->hang_ms = static_cast<int>(v);
        } else if (name == "--unplug-after") {
            if (!number(0, INT64_MAX, &v))
                return false;
            o->unplug_after = v;
        } else if (name == "--delay-ms") {
            if (!number(0, 60000, &v))
                return false;
            o->delay_ms = static_cast<int>(v);
        } else if (name == "--corrupt-reply") {
            if (!need_value())
                return false;
            // Replies are counted from 1, which leaves -1 free to stand for all of them.
            if (value == "all")
                o->corrupt_reply = -1;
            else if (parse_integer(value, 10, 1, INT64_MAX, &v))
                o->corrupt_reply = v;
            else
                return bad();
        } else if (name == "--unreadable-after-restart-ms") {
            if (!number(0, 600000, &v))
                return false;
            o->unreadable_after_restart_ms = static_cast<int>(v);
        } else if (name == "--unreadable-after-restart-reads") {
            if (!number(0, INT_MAX, &v))
                return false;
            o->unreadable_after_restart_reads = static_cast<int>(v);
        } else if (name == "--garble-replies-from") {
            if (!number(1, INT64_MAX, &v))
                return false;
            o->garble_replies_from = v;
        } else if (name == "--garble-read") {
            if (!need_value())
                return false;
            // The part after the colon picks the read: C00000 alone means the first, C00000:3 the
            // third, and C00000:all is stored as 0. As a typed number has to be at least 1, 0
            // cannot be confused with a count. An empty value gives no parts at all, hence the
            // test for that before parts[0] is read.
            const std::vector<std::string> parts = split(value, ':');
            long long address = 0, nth = 1;
            if (parts.empty() || parts.size() > 2 ||
                !parse_integer(parts[0], 16, 0, 0xFFFFFF, &address))
                return bad();
            if (parts.size() == 2) {
                if (parts[1] == "all")
                    nth = 0;
                else if (!parse_integer(parts[1], 10, 1, INT64_MAX, &nth))
                    return bad();
            }
            o->garbled_reads.emplace_back(static_cast<uint32_t>(address), nth);
        } else if (name == "--refuse-direct-io") {
            o->refuse_direct_io = true;
        } else if (name == "--read-only") {
            o->read_only = true;
        } else if (name == "--read-only-after") {
            if (!number(0, INT64_MAX, &v))
                return false;
            o->read_only_after = v;
        } else if (name == "--ignore-restart") {
            o->ignore_restart = true;
        } else if (name == "--restart-remounts") {
            o->restart_remounts = true;
        } else if (name == "--restart-elsewhere") {
            if (!need_value())
                return false;
            o->restart_elsewhere = value;
        } else if (!name.empty() && name[0] == '-') {
            *error = name + ": unknown option";
            return false;
        } else if (o->mountpoint.empty()) {
            // An empty o->mountpoint doubles as the mark that none was given yet; the next plain
            // argument falls through to the error below.
            o->mountpoint = absolute(name);
        } else {
            *error = name + ": only one mount point";
            return false;
        }
    }
    // A count of attempts only means something for a port that starts locked.
    if (unlock_after_set && !o->port_mode_set)
        o->port_mode = PortMode::Locked;
    return true;
}

// Applies the options in layers, each step able to replace what the earlier ones left. It can fail
// only while loading the state, and the device is then left half set up and not powered up.
// Options it does not pass on, such as the delay, the hang and the read-only settings, stay in
// DevsimOptions for other code to read.
bool build_device(const DevsimOptions &o, Device &device, std::string *error) {
    Cassette &cassette = device.cassette();
    // The generated menu is installed even when a state directory follows, so that loading starts
    // from a complete cassette.
    if (!o.blank_cassette)
        install_menu_cassette(cassette, o.games, o.seed);
    device.set_boot_build(o.boot_build);
    // The third argument is true only without --identity, so an identity given on the command line
    // is not taken from the saved state. With no state directory, && skips the load.
    if (!o.state_dir.empty() && !load_state(o.state_dir, device, !o.identity_set, error))
        return false;

    // From here on the command line changes the ROM after any load, so it overrides saved contents
    // too. Pokes follow the index bytes and run in the order given: where they overlap, the last
    // one stays.
    if (o.menu_index_set)
        write_menu_indexes(cassette.rom(), o.menu_index);
    // Subtracting kRomBase turns the bus address into an offset in the image, so C07FC0 becomes
    // 0x7FC0. parse_options has checked that start and end lie within kRomSize, which holds only
    // as long as the ROM vector has that size.
    for (const auto &poke : o.rom_pokes)
        std::copy(poke.second.begin(), poke.second.end(),
                  cassette.rom().begin() + (poke.first - kRomBase));
    cassette.set_port_mode(o.port_mode, o.unlock_after);
    cassette.set_write_enable_mode(o.write_enable_mode, o.write_enable_after);
    // A negative entry means no --flash-id for that chip, and the cassette keeps the id it already
    // has.
    for (int chip = 0; chip < 2; ++chip) {
        if (o.flash_id[chip] >= 0)
            cassette.set_flash_id(chip, static_cast<uint16_t>(o.flash_id[chip]));
    }
    cassette.set_erase_polls(o.erase_polls);
    cassette.set_erase_never_ready(o.erase_never_ready);
    for (const StuckBit &stuck : o.stuck_bits)
        cassette.add_stuck_bit(stuck);
    for (const StaleErase &stale : o.stale_erases)
        cassette.add_stale_erase(stale);

    // Without a state directory this sets the default or the given identity. With one, only an
    // explicit --identity is applied; otherwise setting the default here would wipe out what
    // load_state provided.
    if (o.identity_set || o.state_dir.empty())
        device.set_identity(o.identity);
    device.set_boot_identity(o.boot_identity);
    for (const StuckBit &stuck : o.device_stuck_bits)
        device.add_device_stuck_bit(stuck);
    device.set_boot_flag(o.in_boot_loader ? 1 : 0);
    device.set_serial(o.serial);
    device.set_unplug_after(o.unplug_after);
    device.set_corrupt_reply(o.corrupt_reply);
    device.set_garble_replies_from(o.garble_replies_from);
    for (const auto &aim : o.garbled_reads)
        device.add_garbled_read(aim.first, aim.second);
    device.set_unreadable_after_restart(o.unreadable_after_restart_ms,
                                        o.unreadable_after_restart_reads);
    device.set_ignore_restart(o.ignore_restart);
    // Last, so that the device starts with all the settings above in place, among them the boot
    // flag that --in-boot-loader asks for.
    device.power_up();
    return true;
}

// Writes the 36864-byte firmware image and the two 4096-byte boot-loader builds, replacing files
// of the same name. The result of mkdir is not looked at because the directory may well exist
// already; if it cannot be created, opening the first file fails and that is what gets reported.
// Only the last path component is created, not its parents.
bool export_firmware(const std::string &dir, std::string *error) {
    ::mkdir(dir.c_str(), 0755);
    const auto write = [&](const char *name, const std::vector<uint8_t> &data) {
        const std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        // A file that could not be opened leaves the stream in a failed state in which write does
        // nothing, so this one test covers opening as well as the write call.
        if (!out)
            *error = path + ": cannot write";
        return static_cast<bool>(out);
    };
    // The && stops at the first failure, so *error names that file, and those written before it
    // stay on disk.
    return write("fw.bin", new_firmware_image()) &&
           write("boot-a.bin", boot_loader_image(BootBuild::A)) &&
           write("boot-b.bin", boot_loader_image(BootBuild::B));
}

} // namespace sim
