// Not built yet: says so and fails, so it can never look like it worked.
#include "ops/dump_thread.h"

void DumpThread::read_sram()
{
    emit err(tr("Read SRAM is not built yet."));
    emit error(0);
}

void DumpThread::write_sram()
{
    emit err(tr("Write SRAM is not built yet."));
    emit error(0);
}
