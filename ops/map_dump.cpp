// Not built yet: says so and fails, so it can never look like it worked.
#include "ops/dump_thread.h"

void DumpThread::dump_map()
{
    emit err(tr("Dump Map is not built yet."));
    emit error(0);
}
