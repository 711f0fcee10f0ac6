// Not built yet: says so and fails, so it can never look like it worked.
#include "ops/dump_thread.h"

void DumpThread::dump_all()
{
    emit err(tr("Dump All is not built yet."));
    emit error(0);
}

void DumpThread::dump_4mb()
{
    emit err(tr("Dump 4MB is not built yet."));
    emit error(0);
}

bool DumpThread::dump_rom(const char *, unsigned, int) { return false; }
