// Not built yet: says so and fails, so it can never look like it worked.
#include "ops/dump_thread.h"

void DumpThread::update_firmware()
{
    emit err(tr("Update is not built yet."));
    emit error(0);
}
