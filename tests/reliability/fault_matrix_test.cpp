// Every operation against a device that fails it: unplugged at points spread over the run,
// answering with corrupted bytes, a flash erase that never ends, slow requests, flash chips of
// the wrong kind and a power-locked cassette. Whatever happens, the run ends in bounded time
// with exactly one verdict as its last signal; a failure says in a line what went wrong,
// never ends in a success claim, and leaves no file that the log presents as good when it is
// not.
#include "firmware/firmware_data.h"
#include "tests/reliability/reliability.h"

#include <QDir>
#include <QElapsedTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace reliability;

namespace {

// Unplug: the drive's files are gone (ENODEV at every open). UnplugEio: the drive was pulled
// out while still mounted (opens work, every read and write fails with EIO); every Unplug row
// runs with it too, as "<row>_eio".
enum class Fault {
    Unplug,
    UnplugEio,
    Corrupt,
    Garble,
    // The first read (GarbleRead) or every read (GarbleReads) that covers one bus address is
    // garbled, however many requests come before it; `at` gives the address.
    GarbleRead,
    GarbleReads,
    EraseNeverReady,
    Delay,
    WrongFlashId,
    // Both chips answer ids no chip gives: a cassette that is not there, or not seated.
    NoCassette,
    PowerLocked
};

// Where in the operation's clean run the fault strikes: a sector count for Unplug, a reply
// number for Corrupt and Garble (from it on); nullptr for a fault that holds for the whole run.
using Point = long (*)(const Trace &clean);

struct Case {
    const char *name; // "<operation>_<what>"; the test's name, and the filter ctest splits by
    int op;
    Fault fault;
    Point at;
    int verdict;
    // A failure's line ("err:..."; "msg:..." for Update, which logs everything through msg);
    // for a success, a line it must have said (a reply outvoted by a third read).
    const char *line;
    // For Update: what the device runs when the run starts.
    enum Start { BootLoader, BootLoaderV2, Application } start = BootLoader;
    // The dumps read every chunk once (vantle-cli --single-read).
    bool single_read = false;
    // The run's reason when it is not the line itself; "{place}" stands for where the device
    // was found ("D: (mount point)").
    const char *reason = nullptr;
};
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

const char *const GONE_IN_INIT = "err:The device did not answer{why}.";
const char *const GONE = GONE_IN_INIT;
const char *const POWER_LOCKED = "err:Power Cassette locked,please reinsert cassette or usb cable.";
const char *const NO_CASSETTE =
    "err:The cassette does not answer (flash ids ffff and ffff): is it inserted?";

long end_of_run(const Trace &t) {
    return sectors_total(t);
}
long first_id_read(const Trace &t) {
    return sectors_through(t, "cmd 0F02 bus_read addr=C00000");
}
long first_id_read_reply(const Trace &t) {
    return reply_of(t, "cmd 0F02 bus_read addr=C00000");
}

// clang-format off
const Case cases[] = {
    // ---- Init: 24 requests when the port is already unlocked ----
    {"init_gone_before_any_request", OP_INIT, Fault::Unplug, [](const Trace &) { return 0L; },
     0, "err:No device."},
    // The port's answers can never come: said at once, not after 19 s of unlock tries.
    {"init_gone_after_the_opening_command", OP_INIT, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1401"); }, 0, GONE_IN_INIT},
    {"init_gone_in_the_first_id_read", OP_INIT, Fault::Unplug, first_id_read, 0, GONE_IN_INIT},
    {"init_gone_in_the_second_id_read", OP_INIT, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=E00000"); },
     0, GONE_IN_INIT},
    {"init_gone_before_the_last_reset", OP_INIT, Fault::Unplug,
     [](const Trace &t) { return sectors_total(t) - 1; }, 0, GONE_IN_INIT},
    // No answer is ever '*' (about 19 s).
    {"init_every_reply_corrupted", OP_INIT, Fault::Corrupt, nullptr,
     0, "err:Initial menu failed. please try agian."},
    {"init_erase_never_ready", OP_INIT, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"init_slow_requests", OP_INIT, Fault::Delay, nullptr, 1, nullptr},
    {"init_wrong_flash_id", OP_INIT, Fault::WrongFlashId, nullptr, 1, nullptr},
    {"init_power_locked", OP_INIT, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"init_no_cassette", OP_INIT, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Dump All: the menu (512 KB at 0xC0), 512 KB at 0xC8, 1 MB at 0xD0 ----
    {"dumpall_gone_at_the_signature", OP_DUMP_ALL, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=C07FC0"); },
     0, "err:Cannot read the menu: the device did not answer{why}."},
    {"dumpall_gone_in_the_directory", OP_DUMP_ALL, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=C60000"); },
     0, "err:Cannot read the menu: the device did not answer{why}."},
    {"dumpall_gone_in_the_menu_entry", OP_DUMP_ALL, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=C40000"); },
     0, "err:Read error at 0xC40000: the device did not answer{why}. Nothing was saved."},
    {"dumpall_gone_in_the_last_game", OP_DUMP_ALL, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=D80000"); },
     0, "err:Read error at 0xD80000: the device did not answer{why}. Nothing was saved."},
    {"dumpall_gone_at_the_last_chunk", OP_DUMP_ALL, Fault::Unplug, end_of_run,
     0, "err:Read error at 0xDFE000: the device did not answer{why}. Nothing was saved."},
    // The signature and every directory byte are read twice, as the chunks are: one garbled
    // reply is outvoted, and the files are the entries the cassette lists, whole.
    {"dumpall_signature_corrupted", OP_DUMP_ALL, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=C07FC0"); },
     1, "msg:Two reads at 0xC07FC0 differed; a third read settled it."},
    {"dumpall_signature_garbled", OP_DUMP_ALL, Fault::GarbleRead,
     [](const Trace &) { return 0xC07FC0L; }, 1, nullptr},
    {"dumpall_index_byte_garbled", OP_DUMP_ALL, Fault::GarbleRead,
     [](const Trace &) { return 0xC62000L; }, 1, nullptr},
    {"dumpall_start_byte_garbled", OP_DUMP_ALL, Fault::GarbleRead,
     [](const Trace &) { return 0xC64001L; }, 1, nullptr},
    {"dumpall_size_byte_garbled", OP_DUMP_ALL, Fault::GarbleRead,
     [](const Trace &) { return 0xC62003L; }, 1, nullptr},
    {"dumpall_save_byte_garbled", OP_DUMP_ALL, Fault::GarbleRead,
     [](const Trace &) { return 0xC64005L; }, 1, nullptr},
    {"dumpall_directory_replies_garbled", OP_DUMP_ALL, Fault::GarbleReads,
     [](const Trace &) { return 0xC64001L; },
     0, "err:Cannot read the menu at 0xC64001: three reads gave three different answers. "
        "Nothing was saved."},
    // Read once, the garbled signature is taken as it came.
    {"dumpall_single_read_signature_corrupted", OP_DUMP_ALL, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=C07FC0"); },
     0, "err:No menu found,maybe it's a simple game cartridge.", Case::BootLoader, true},
    {"dumpall_erase_never_ready", OP_DUMP_ALL, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"dumpall_slow_requests", OP_DUMP_ALL, Fault::Delay, nullptr, 1, nullptr},
    {"dumpall_wrong_flash_id", OP_DUMP_ALL, Fault::WrongFlashId, nullptr, 1, nullptr},
    {"dumpall_power_locked", OP_DUMP_ALL, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"dumpall_no_cassette", OP_DUMP_ALL, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Dump 4MB ----
    {"dump4mb_gone_in_the_resets", OP_DUMP_4MB, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd 1403 ") - 3; },
     0, "err:Read error at 0xC00000: the device did not answer{why}. Nothing was saved."},
    {"dump4mb_gone_at_the_first_chunk", OP_DUMP_4MB, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 "); },
     0, "err:Read error at 0xC00000: the device did not answer{why}. Nothing was saved."},
    {"dump4mb_gone_in_the_second_chip", OP_DUMP_4MB, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=E00000"); },
     0, "err:Read error at 0xE00000: the device did not answer{why}. Nothing was saved."},
    {"dump4mb_gone_in_the_last_bank", OP_DUMP_4MB, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=FF0000"); },
     0, "err:Read error at 0xFF0000: the device did not answer{why}. Nothing was saved."},
    {"dump4mb_gone_at_the_last_chunk", OP_DUMP_4MB, Fault::Unplug, end_of_run,
     0, "err:Read error at 0xFFE000: the device did not answer{why}. Nothing was saved."},
    // The port's first answer is garbled; the next unlock test gets through.
    {"dump4mb_port_answer_corrupted", OP_DUMP_4MB, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=002400"); }, 1, nullptr},
    // Every chunk is read twice: a garbled chunk is read again and the file is still the
    // cassette's; three different answers save nothing.
    {"dump4mb_chunk_corrupted", OP_DUMP_4MB, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=D00000"); },
     1, "msg:Two reads at 0xD00000 differed; a third read settled it."},
    {"dump4mb_chunks_garbled", OP_DUMP_4MB, Fault::Garble,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=D00000"); },
     0, "err:Read error at 0xD00000: three reads gave three different answers. Nothing was saved."},
    {"dumpall_chunk_corrupted", OP_DUMP_ALL, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=C80000"); },
     1, "msg:Two reads at 0xC80000 differed; a third read settled it."},
    // Read once, a chunk that never arrives still fails the run and saves nothing.
    {"dump4mb_single_read_gone_in_the_second_chip", OP_DUMP_4MB, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=E00000"); },
     0, "err:Read error at 0xE00000: the device did not answer{why}. Nothing was saved.",
     Case::BootLoader, true},
    {"dump4mb_erase_never_ready", OP_DUMP_4MB, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"dump4mb_slow_requests", OP_DUMP_4MB, Fault::Delay, nullptr, 1, nullptr},
    {"dump4mb_wrong_flash_id", OP_DUMP_4MB, Fault::WrongFlashId, nullptr, 1, nullptr},
    {"dump4mb_power_locked", OP_DUMP_4MB, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"dump4mb_no_cassette", OP_DUMP_4MB, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Dump Map ----
    {"dumpmap_gone_in_the_write_unlock", OP_DUMP_MAP, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=002401"); },
     0, GONE},
    // An id that never came is no unsupported chip, and a request that failed no refused
    // unlock, however the drive failed it: the device did not answer.
    {"dumpmap_gone_in_the_id_check", OP_DUMP_MAP, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=C00000", 2); },
     0, GONE},
    {"dumpmap_gone_entering_map_read", OP_DUMP_MAP, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F03 bus_write_byte addr=C00000 value=38"); },
     0, "err:Read error in the map areas: the device did not answer{why}. Nothing was saved."},
    {"dumpmap_gone_at_the_first_map", OP_DUMP_MAP, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=C0FF00"); },
     0, "err:Read error in the map areas: the device did not answer{why}. Nothing was saved."},
    {"dumpmap_gone_at_the_second_map", OP_DUMP_MAP, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=E0FF00"); },
     0, "err:Read error in the map areas: the device did not answer{why}. Nothing was saved."},
    // Chip 0's manufacturer byte comes back inverted: 0xC2 reads as 0x3D.
    {"dumpmap_flash_id_corrupted", OP_DUMP_MAP, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=C00000", 2); },
     0, "err:Flash id not support:3df3"},
    // The map is read twice: one garbled reply is outvoted, three different answers fail.
    {"dumpmap_map_reply_corrupted", OP_DUMP_MAP, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=E0FF00"); }, 1,
     "msg:Two reads of the map areas differed; a third read settled it."},
    {"dumpmap_map_replies_garbled", OP_DUMP_MAP, Fault::Garble,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=C0FF00"); },
     0, "err:Read error in the map areas: three reads gave three different answers. Nothing was "
        "saved."},
    {"dumpmap_erase_never_ready", OP_DUMP_MAP, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"dumpmap_slow_requests", OP_DUMP_MAP, Fault::Delay, nullptr, 1, nullptr},
    {"dumpmap_wrong_flash_id", OP_DUMP_MAP, Fault::WrongFlashId, nullptr,
     0, "err:Flash id not support:c2f1"},
    {"dumpmap_power_locked", OP_DUMP_MAP, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"dumpmap_no_cassette", OP_DUMP_MAP, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Flash: a 1 MB image and a map file ----
    {"flash_gone_in_the_write_unlock", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=002401"); },
     0, GONE},
    // The chip ids of the write unlock, and the map read back after it was written: a request
    // that failed is no unsupported chip, and a map that could not be read back no wrong map.
    {"flash_gone_in_the_id_check", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=C00000", 2); },
     0, GONE},
    {"flash_gone_in_the_map_check", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=C0FF00", 3); },
     0, "err:Check map failed: the device did not answer{why}."},
    {"flash_gone_in_the_map_erase", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1407 "); }, 0, GONE},
    {"flash_gone_in_the_chip_erase", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1407 cassette_status chip=C0"); },
     0, GONE},
    // Two whole 64 KB blocks are taken; the third request finds no device.
    {"flash_gone_in_the_programming", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd 1405 ") + 2 * 171; },
     0, "err:Flash rom failed at 131072: the device did not take the request{why}."},
    {"flash_gone_in_the_verify", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=C28000", 3); },
     0, "err:Check flash failed at 131072: the device did not answer{why}."},
    {"flash_gone_at_the_last_verify_chunk", OP_FLASH, Fault::Unplug, end_of_run,
     0, "err:Check flash failed at 2031616: the device did not answer{why}."},
    // Every chip Flash erases is kept first, read twice; a chunk that cannot be settled stops
    // the run before the first erase.
    {"flash_gone_in_the_rom_backup", OP_FLASH, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 1403 cassette_read addr=C40000"); },
     0, "err:Cannot back up the flash chips: the device did not answer at 262144{why}."},
    {"flash_backup_rom_reply_corrupted", OP_FLASH, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=C10000"); },
     1, "msg:Two reads of the cassette at 65536 differed; a third read settled it."},
    {"flash_backup_rom_replies_garbled", OP_FLASH, Fault::Garble,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=C10000"); },
     0, "err:Cannot back up the flash chips: three reads at 65536 gave three different answers."},
    // The map areas' backup, read before anything is erased, is read twice as Dump Map reads.
    {"flash_backup_map_reply_corrupted", OP_FLASH, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=E0FF00"); }, 1,
     "msg:Two reads of the map areas differed; a third read settled it."},
    {"flash_backup_map_replies_garbled", OP_FLASH, Fault::Garble,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=C0FF00"); },
     0, "err:Cannot back up the map areas: three reads gave three different answers."},
    {"flash_verify_reply_corrupted", OP_FLASH, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 1403 cassette_read addr=C10000", 3); },
     0, "err:Check error at 0xC10000 (chip 0): wrote 0x9B, read 0x64."},
    // The map areas are erased first; the ROM half does not start on a chip still erasing.
    {"flash_erase_never_ready", OP_FLASH, Fault::EraseNeverReady, nullptr,
     0, "err:The chip was still erasing after 50 status polls."},
    {"flash_slow_requests", OP_FLASH, Fault::Delay, nullptr, 1, nullptr},
    {"flash_wrong_flash_id", OP_FLASH, Fault::WrongFlashId, nullptr,
     0, "err:Flash id not support:c2f1"},
    {"flash_power_locked", OP_FLASH, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"flash_no_cassette", OP_FLASH, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Read SRAM: 16 reads of 2048 bytes ----
    {"readsram_gone_in_the_initialisation", OP_READ_SRAM, Fault::Unplug, first_id_read,
     0, GONE_IN_INIT},
    {"readsram_gone_before_the_first_chunk", OP_READ_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd 0F09 "); },
     0, "err:Read sram failed at 0: the device did not answer{why}."},
    {"readsram_gone_at_the_first_chunk", OP_READ_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F09 "); },
     0, "err:Read sram failed at 0: the device did not answer{why}."},
    {"readsram_gone_in_the_middle", OP_READ_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F09 ", 16); },
     0, "err:Read sram failed at 14336: the device did not answer{why}."},
    {"readsram_gone_at_the_last_chunk", OP_READ_SRAM, Fault::Unplug, end_of_run,
     0, "err:Read sram failed at 30720: the device did not answer{why}."},
    {"readsram_port_answer_corrupted", OP_READ_SRAM, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F02 bus_read addr=002400"); }, 1, nullptr},
    // Each chunk is read twice: one garbled reply is outvoted, three different answers fail.
    {"readsram_chunk_reply_corrupted", OP_READ_SRAM, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F09 ", 5); }, 1,
     "msg:Two reads of the save memory at 4096 differed; a third read settled it."},
    {"readsram_chunk_replies_garbled", OP_READ_SRAM, Fault::Garble,
     [](const Trace &t) { return reply_of(t, "cmd 0F09 ", 5); },
     0, "err:Read sram failed at 4096: three reads gave three different answers. Nothing was "
        "saved."},
    {"readsram_erase_never_ready", OP_READ_SRAM, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"readsram_slow_requests", OP_READ_SRAM, Fault::Delay, nullptr, 1, nullptr},
    {"readsram_wrong_flash_id", OP_READ_SRAM, Fault::WrongFlashId, nullptr, 1, nullptr},
    {"readsram_power_locked", OP_READ_SRAM, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"readsram_no_cassette", OP_READ_SRAM, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Write SRAM: 32 reads for the backup (each chunk twice), 16 requests of 5 sectors,
    // 16 reads back ----
    {"writesram_gone_in_the_initialisation", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F02 bus_read addr=E00000"); },
     0, GONE_IN_INIT},
    // Its last reply is lost: the backup is not whole, so nothing is written.
    {"writesram_gone_at_the_last_backup_read", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd 0F0A "); },
     0, "err:Cannot back up the save memory: the device did not answer at 30720{why}."},
    {"writesram_gone_in_the_middle", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd 0F0A ") + 8 * 5; },
     0, "err:Write sram failed at 16384: the device did not take the request{why}."},
    {"writesram_gone_before_the_last_chunk", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F0A ", 15 * 5); },
     0, "err:Write sram failed at 30720: the device did not take the request{why}."},
    // The last chunk's header reached the device, its data did not: the write that was under
    // way ends in an I/O error, whichever way the drive went.
    {"writesram_gone_inside_the_last_chunk", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F0A ", 15 * 5 + 3); },
     0, "err:Write sram failed at 30720: the device did not take the request (Input/output error)."},
    // Every chunk was taken, but nothing shows that it took.
    {"writesram_gone_after_the_last_chunk", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F0A ", 16 * 5); },
     0, "err:Check sram failed at 0: the device did not answer{why}."},
    {"writesram_gone_at_the_last_read_back", OP_WRITE_SRAM, Fault::Unplug, end_of_run,
     0, "err:Check sram failed at 30720: the device did not answer{why}."},
    // The backup is read as Read SRAM reads: one garbled reply is outvoted, and it is the
    // cassette's save memory that is kept; three different answers keep nothing and write
    // nothing.
    {"writesram_backup_reply_corrupted", OP_WRITE_SRAM, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd 0F09 ", 5); }, 1,
     "msg:Two reads of the save memory at 4096 differed; a third read settled it."},
    {"writesram_backup_replies_garbled", OP_WRITE_SRAM, Fault::Garble,
     [](const Trace &t) { return reply_of(t, "cmd 0F09 ", 5); },
     0, "err:Cannot back up the save memory: three reads at 4096 gave three different answers. "
        "Nothing was written."},
    // The backup could not be read whole: nothing is written.
    {"writesram_gone_in_the_backup", OP_WRITE_SRAM, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd 0F09 ", 3); },
     0, "err:Cannot back up the save memory: the device did not answer at 2048{why}."},
    {"writesram_flash_id_corrupted", OP_WRITE_SRAM, Fault::Corrupt, first_id_read_reply,
     1, nullptr},
    {"writesram_erase_never_ready", OP_WRITE_SRAM, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"writesram_slow_requests", OP_WRITE_SRAM, Fault::Delay, nullptr, 1, nullptr},
    {"writesram_wrong_flash_id", OP_WRITE_SRAM, Fault::WrongFlashId, nullptr, 1, nullptr},
    {"writesram_power_locked", OP_WRITE_SRAM, Fault::PowerLocked, nullptr, 0, POWER_LOCKED},
    {"writesram_no_cassette", OP_WRITE_SRAM, Fault::NoCassette, nullptr, 0, NO_CASSETTE},

    // ---- Update, from the boot loader: banks 35, 20, 7, 1 and 0 are rewritten ----
    {"update_gone_at_the_serial", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd F004"); },
     0, "msg:read serial number error."},
    // A checksum that cannot be read is a gone device, not a boot loader of the wrong kind.
    {"update_gone_in_the_boot_loader_check", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd F0E2", 2); },
     0, GONE},
    // The last boot-loader checksum is lost: even the V2 boot loader, whose check does not
    // count, is not written to.
    {"update_gone_before_the_begin", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd F00A"); },
     0, GONE, Case::BootLoaderV2},
    {"update_gone_after_the_first_erase", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) { return sectors_through(t, "cmd F0E0"); },
     0, "err:Cannot read the checksum of bank 35: The device did not answer{why}."},
    {"update_gone_writing_bank_20", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) {
         return sectors_through(t, "cmd F0E4 device_write_data addr=08009100");
     },
     0, "err:Cannot read the checksum of bank 20: The device did not answer{why}."},
    {"update_gone_before_the_restart", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) { return sectors_total(t) - 1; },
     0, "msg:The firmware is written, but the device did not take the command to restart into "
        "it. Unplug the device and plug it in again."},
    // The application takes the two restart requests and is gone once it has restarted: its
    // identity cannot be read, and nothing is sent to be written.
    {"update_gone_after_the_restart_into_the_boot_loader", OP_UPDATE_FIRMWARE, Fault::Unplug,
     [](const Trace &t) { return sectors_before(t, "cmd F00A") + 2; },
     0,
     "err:Nothing was changed, but the device may still be in its boot loader: unplug it and "
     "plug it in again.",
     Case::Application, false,
     "The device did not come back at {place} within 15 s of its restart."},
    // Bank 20's re-check after its write: 0x08009000.
    {"update_bank_checksum_corrupted", OP_UPDATE_FIRMWARE, Fault::Corrupt,
     [](const Trace &t) { return reply_of(t, "cmd F0E2 device_block_checksum addr=08009000", 2); },
     0, "msg:Error Write Firmware: 20"},
    {"update_erase_never_ready", OP_UPDATE_FIRMWARE, Fault::EraseNeverReady, nullptr, 1, nullptr},
    {"update_slow_requests", OP_UPDATE_FIRMWARE, Fault::Delay, nullptr, 1, nullptr},
    {"update_wrong_flash_id", OP_UPDATE_FIRMWARE, Fault::WrongFlashId, nullptr, 1, nullptr},
    {"update_power_locked", OP_UPDATE_FIRMWARE, Fault::PowerLocked, nullptr, 1, nullptr},
};
// clang-format on

// The line that claims the whole operation went well; it must not follow a failure.
QString success_claim(int op) {
    switch (op) {
    case OP_INIT:
        return QStringLiteral("ok:Initial menu success.");
    case OP_DUMP_4MB:
        return QStringLiteral("msg:Dump rom success.");
    case OP_DUMP_MAP:
        return QStringLiteral("msg:Save file to:");
    case OP_FLASH:
        return QStringLiteral("ok:Flash success.");
    case OP_READ_SRAM:
        return QStringLiteral("msg:Save file success.");
    case OP_WRITE_SRAM:
        return QStringLiteral("msg:Write sram success.");
    case OP_UPDATE_FIRMWARE:
        return QStringLiteral("msg:Update firmware successful.");
    default: // Dump All saves entry by entry; each file is judged on its own below.
        return QString();
    }
}

std::vector<std::string> fault_options(const Case &c, const Trace &clean) {
    switch (c.fault) {
    case Fault::Unplug:
        return {"--unplug-after", std::to_string(c.at(clean))};
    case Fault::UnplugEio:
        return {"--unplug-eio-after", std::to_string(c.at(clean))};
    case Fault::Corrupt:
        return {"--corrupt-reply", c.at ? std::to_string(c.at(clean)) : std::string("all")};
    case Fault::Garble:
        return {"--garble-replies-from", std::to_string(c.at(clean))};
    case Fault::GarbleRead:
    case Fault::GarbleReads: {
        char address[16];
        std::snprintf(address, sizeof address, "%lX", c.at(clean));
        return {"--garble-read",
                std::string(address) + (c.fault == Fault::GarbleReads ? ":all" : ":1")};
    }
    case Fault::EraseNeverReady:
        return {"--erase-never-ready"};
    case Fault::Delay:
        return {"--delay-ms", "2"};
    case Fault::WrongFlashId:
        return {"--flash-id", "1=C2F1"};
    case Fault::NoCassette:
        return {"--flash-id", "0=FFFF", "--flash-id", "1=FFFF"};
    case Fault::PowerLocked:
        return {"--port-mode", "power-locked"};
    }
    return {};
}

std::vector<uint8_t> stored_image() {
    return std::vector<uint8_t>(firmware_image, firmware_image + FIRMWARE_IMAGE_SIZE);
}

// One run of an operation against a fresh simulator whose cassette is known_rom(); afterwards
// the cassette's and the device's state as the simulator saved it.
struct Outcome {
    RunLog log;
    Trace trace;
    QByteArray rom, map, sram;
    qint64 ms = 0;
    QString place; // where the device was found, as the log names it
};

class Faults : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        VANTLE_REQUIRE_FUSE();
        ASSERT_TRUE(QDir().mkpath(in_dir()) && QDir().mkpath(out_dir()));
        ASSERT_TRUE(write_file(rom_in(), rom_image));
        ASSERT_TRUE(write_file(map_in(), map_image));
        ASSERT_TRUE(write_file(sram_in(), sram_image));
    }

    QString in_dir() const { return dir.path() + QStringLiteral("/in"); }
    QString out_dir() const { return dir.path() + QStringLiteral("/out"); }
    QString rom_in() const { return in_dir() + QStringLiteral("/image.sfc"); }
    QString map_in() const { return in_dir() + QStringLiteral("/image.map"); }
    QString sram_in() const { return in_dir() + QStringLiteral("/save.srm"); }

    static std::vector<std::string> device_options(int op, Case::Start start) {
        if (op != OP_UPDATE_FIRMWARE)
            return {};
        switch (start) {
        case Case::Application:
            return {"--identity", "GEN_KVB05_FW313"};
        case Case::BootLoaderV2:
            return {"--in-boot-loader", "--boot-identity", "BOOT_GEN_V2_400"};
        case Case::BootLoader:
            break;
        }
        return {"--in-boot-loader"};
    }

    void run(int op, const std::vector<std::string> &options, Outcome *out,
             bool single_read = false) {
        QDir(out_dir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out_dir()));
        SimCassette device;
        ASSERT_TRUE(device.set_rom(known_rom()));
        ASSERT_TRUE(device.set_map(map_before));
        ASSERT_TRUE(device.set_sram(sram_before));
        ASSERT_TRUE(device.start(options)) << device.sim.error();

        device.verify_reads = !single_read;
        QString file, map;
        switch (op) {
        case OP_DUMP_ALL:
            file = out_dir() + QStringLiteral("/cart.sfc");
            break;
        case OP_DUMP_4MB:
            file = out_dir() + QStringLiteral("/whole.bin");
            break;
        case OP_DUMP_MAP:
            map = out_dir() + QStringLiteral("/cart.map");
            break;
        case OP_FLASH:
            file = rom_in();
            map = map_in();
            break;
        case OP_READ_SRAM:
            file = out_dir() + QStringLiteral("/save.srm");
            break;
        case OP_WRITE_SRAM:
            file = sram_in();
            break;
        }
        QElapsedTimer clock;
        clock.start();
        out->place = QStringLiteral("D: (%1)").arg(QString::fromStdString(device.sim.mountpoint()));
        out->log = device.run(op, file, map);
        out->ms = clock.elapsed();
        ASSERT_TRUE(device.finish());
        out->trace = device.trace;
        out->rom = device.rom;
        out->map = device.map;
        out->sram = device.sram;
    }

    // The clean run of each operation (read once or verified), once per process; its trace
    // places the faults.
    const Trace &clean_trace(int op, bool single_read) {
        static std::map<std::pair<int, bool>, Trace> traces;
        const std::pair<int, bool> key{op, single_read};
        auto found = traces.find(key);
        if (found != traces.end())
            return found->second;
        Outcome clean;
        run(op, device_options(op, Case::BootLoader), &clean, single_read);
        EXPECT_EQ(clean.log.verdict(), 1) << clean.log.lines().join('\n').toStdString();
        return traces[key] = clean.trace;
    }

    // Every file in the output directory is one the log says was saved, and it holds what the
    // cassette holds.
    void check_files(int op, const Outcome &r) {
        const std::vector<SavedClaim> claims = saved_claims(r.log.lines());
        QStringList claimed;
        for (const SavedClaim &c : claims) {
            claimed << QFileInfo(c.path).fileName();
            const QByteArray file = read_file(c.path);
            if (c.bytes >= 0) {
                EXPECT_EQ(file.size(), c.bytes) << c.path.toStdString();
            }
            if (op == OP_DUMP_ALL || op == OP_DUMP_4MB) {
                ASSERT_GE(c.bank, 0xC0);
                EXPECT_TRUE(file == r.rom.mid((c.bank - 0xC0) * 64 * KB, file.size()))
                    << c.path.toStdString() << " is not the cassette's bytes";
            } else if (op == OP_DUMP_MAP) {
                EXPECT_TRUE(file == r.map) << "the map file is not the cassette's map";
            } else if (op == OP_READ_SRAM) {
                EXPECT_TRUE(file == r.sram) << "the save file is not the cassette's save memory";
            }
        }
        claimed.sort();
        EXPECT_EQ(files_in(out_dir()), claimed) << "files the log does not present as saved";

        // A backup the log names holds what the cassette held before the run: it is the only
        // copy of what the write destroys.
        const std::pair<QString, QByteArray> backups[] = {
            {QStringLiteral("msg:Save memory backed up to "), sram_before},
            {QStringLiteral("msg:Map areas backed up to "), map_before}};
        for (const QString &line : r.log.lines()) {
            for (const auto &[prefix, before] : backups) {
                if (line.startsWith(prefix)) {
                    EXPECT_TRUE(read_file(line.mid(prefix.size())) == before)
                        << line.toStdString() << " is not what the cassette held";
                }
            }
        }
    }

    QTemporaryDir dir;
    const QByteArray rom_image = game_rom(1024 * KB, 31);
    const QByteArray map_image = pattern(512, 32);
    const QByteArray sram_image = pattern(SRAM_BYTES, 33);
    // What the cassette's map areas and save memory hold before each run.
    const QByteArray map_before = pattern(512, 34);
    const QByteArray sram_before = pattern(SRAM_BYTES, 35);
};

// A row's line with "{why}" given as the system's reason for a failed request or reply: a drive
// whose files are gone says ENODEV, one pulled out while mounted EIO; other faults give none.
QString expected_line(const Case &c) {
    const QString why = c.fault == Fault::Unplug ? QStringLiteral(" (%1)").arg(strerror(ENODEV))
                        : c.fault == Fault::UnplugEio ? QStringLiteral(" (%1)").arg(strerror(EIO))
                                                      : QString();
    return QString::fromLatin1(c.line).replace(QLatin1String("{why}"), why);
}

TEST_P(Faults, EndWithTheRightVerdictAndClaimNothingFalse) {
    const Case &c = GetParam();
    const Trace &clean = clean_trace(c.op, c.single_read);
    ASSERT_FALSE(clean.empty());
    if (c.at && (c.fault == Fault::Unplug || c.fault == Fault::UnplugEio)) {
        ASSERT_GE(c.at(clean), 0) << "the point is not in the clean run";
    }
    if (c.at && (c.fault == Fault::Corrupt || c.fault == Fault::Garble)) {
        ASSERT_GT(c.at(clean), 0) << "the point is not a reply of the clean run";
    }

    std::vector<std::string> options = device_options(c.op, c.start);
    const std::vector<std::string> fault = fault_options(c, clean);
    options.insert(options.end(), fault.begin(), fault.end());

    const std::vector<uint8_t> image_before = stored_image();
    const PollLimit limit(50);
    Outcome r;
    ASSERT_NO_FATAL_FAILURE(run(c.op, options, &r, c.single_read));
    const QStringList lines = r.log.lines();
    const std::string shown = lines.join('\n').toStdString();

    ASSERT_TRUE(r.log.finished) << "the run did not end; log so far:\n" << shown;
    EXPECT_EQ(r.log.verdict_count(), 1) << shown;
    ASSERT_EQ(r.log.verdict(), c.verdict) << "after " << r.ms << " ms:\n" << shown;
    // Update's five-second restart countdown comes first by design: a device that restarts
    // vanishes for a moment anyway, so only the read after it can tell that it is gone.
    if (c.line == GONE_IN_INIT && c.op != OP_UPDATE_FIRMWARE) {
        // Said at once: the unlock tries alone would take 19 s. A drive that only answers EIO
        // is taken for gone after 2 s of that.
        EXPECT_LT(r.ms, c.fault == Fault::UnplugEio ? 5000 : 3000) << shown;
    }

    if (c.verdict == 0) {
        const QString line = expected_line(c);
        EXPECT_TRUE(lines.contains(line)) << shown;
        // The row's line is the cause, and the cause is what the run gives as its reason.
        const QString reason =
            c.reason ? QString::fromLatin1(c.reason).replace(QLatin1String("{place}"), r.place)
                     : line.mid(line.indexOf(QLatin1Char(':')) + 1);
        EXPECT_EQ(r.log.reason(), reason) << shown;
        const QString claim = success_claim(c.op);
        if (!claim.isEmpty()) {
            for (const QString &line : lines)
                EXPECT_FALSE(line.startsWith(claim)) << shown;
        }
    } else {
        if (c.line) {
            EXPECT_TRUE(lines.contains(QString::fromLatin1(c.line))) << shown;
        }
        for (const QString &line : lines)
            EXPECT_FALSE(line.startsWith(QLatin1String("err:"))) << shown;
        EXPECT_EQ(r.log.failed_count(), 0) << shown;
    }

    check_files(c.op, r);
    switch (c.op) {
    case OP_DUMP_ALL:
        if (c.verdict == 1) {
            // The entries known_rom() lists, each from its own place and at its own size.
            QStringList whole;
            for (const auto &[offset, length] :
                 {std::pair<int, int>{0, 512 * KB}, {0x80000, 512 * KB}, {0x100000, 1024 * KB}}) {
                const QByteArray entry = r.rom.mid(offset, length);
                whole << QStringLiteral("cart_%1.sfc")
                             .arg(crc_hex(zlib_crc(reinterpret_cast<const uint8_t *>(entry.data()),
                                                   size_t(entry.size()))));
            }
            whole.sort();
            EXPECT_EQ(files_in(out_dir()), whole) << "the menu and both games, whole";
            // And the log lists them as the directory does, save codes included.
            const QStringList listed = {QStringLiteral("msg:Game 0 address: 192"),
                                        QStringLiteral("msg:Game 0 save: 0"),
                                        QStringLiteral("msg:Game 1 address: 200"),
                                        QStringLiteral("msg:Game 1 size: 512"),
                                        QStringLiteral("msg:Game 1 save: 3"),
                                        QStringLiteral("msg:Game 2 address: 208"),
                                        QStringLiteral("msg:Game 2 size: 1024"),
                                        QStringLiteral("msg:Game 2 save: 1")};
            for (const QString &line : listed)
                EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << shown;
        }
        break;
    case OP_DUMP_4MB:
    case OP_DUMP_MAP:
    case OP_READ_SRAM:
        EXPECT_EQ(files_in(out_dir()).size(), c.verdict == 1 ? 1 : 0);
        break;
    case OP_FLASH:
        if (c.verdict == 1) {
            EXPECT_TRUE(r.rom.left(rom_image.size()) == rom_image) << "the cassette's ROM";
            EXPECT_TRUE(r.map == map_image) << "the cassette's map";
        }
        if (c.fault == Fault::WrongFlashId || c.fault == Fault::EraseNeverReady ||
            c.fault == Fault::NoCassette) {
            // Nothing is programmed after a failed erase; chips of an unknown kind, or none at
            // all, are not even erased.
            EXPECT_TRUE(starting_with(r.trace, "cmd 1405 ").empty());
            EXPECT_TRUE(starting_with(r.trace, "cmd 1406 ").empty());
            EXPECT_EQ(starting_with(r.trace, "cmd 1407 ").empty(),
                      c.fault != Fault::EraseNeverReady);
        }
        break;
    case OP_WRITE_SRAM:
        if (c.verdict == 1) {
            EXPECT_TRUE(r.sram == sram_image) << "the cassette's save memory";
        }
        if (c.fault == Fault::NoCassette) {
            EXPECT_TRUE(starting_with(r.trace, "cmd 0F0A ").empty()) << "written to no cassette";
        }
        break;
    case OP_UPDATE_FIRMWARE:
        EXPECT_TRUE(stored_image() == image_before) << "the image is back in its stored form";
        break;
    }
}

// The table, and each Unplug row again with the drive pulled out while mounted.
std::vector<Case> all_cases() {
    static std::vector<std::string> names;
    names.reserve(std::size(cases));
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const Case &c : cases) {
        if (c.fault != Fault::Unplug)
            continue;
        names.push_back(std::string(c.name) + "_eio");
        Case eio = c;
        eio.name = names.back().c_str();
        eio.fault = Fault::UnplugEio;
        all.push_back(eio);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Matrix, Faults, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
