// Operations that are not built yet. Each one says so and fails: none may ever look like
// it worked.
#include "ops/dump_thread.h"

bool DumpThread::init_cassette()
{
    // Unlike the operations made by the macro below, this emits no error(0): the failure goes back
    // as the result.
    emit err(tr("Cassette initialisation is not built yet."));
    return false;
}

// `text` must be a string literal, because it is joined to the rest before tr() is called: "Flash"
// becomes "Flash is not built yet." The log line goes out first, then error(0) as the failed
// verdict.
#define VANTLE_PENDING(name, text)                                                             \
    void DumpThread::name()                                                                    \
    {                                                                                          \
        emit err(tr(text " is not built yet."));                                               \
        emit error(0);                                                                         \
    }

VANTLE_PENDING(dump_all, "Dump All")
VANTLE_PENDING(dump_4mb, "Dump 4MB")
VANTLE_PENDING(dump_map, "Dump Map")
VANTLE_PENDING(flash_cassette, "Flash")
VANTLE_PENDING(read_sram, "Read SRAM")
VANTLE_PENDING(write_sram, "Write SRAM")
VANTLE_PENDING(update_firmware, "Update")

bool DumpThread::dump_rom(const char *, unsigned, int) { return false; }
// Fails without a log line; the result alone tells the caller.
bool DumpThread::unlock_and_check_chips() { return false; }
bool DumpThread::write_map() { return false; }
bool DumpThread::flash_rom() { return false; }
