// Not built yet: says so and fails, so it can never look like it worked.
#include "ops/dump_thread.h"

void DumpThread::flash_cassette()
{
    emit err(tr("Flash is not built yet."));
    emit error(0);
}

bool DumpThread::write_map() { return false; }
bool DumpThread::flash_rom() { return false; }
