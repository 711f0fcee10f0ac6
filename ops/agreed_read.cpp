// How an agreed read came out, as the log says it: one place for every operation's reads, so
// that a failed, a disputed and a settled read are told the same way wherever they happen.
#include "ops/agreed_read.h"

#include "ops/dump_thread.h"

// Puts an agreed read's outcome into words and tells the caller whether to go on. True means the
// bytes are agreed: silently for FirstTwo, by a third read for ByThird. False means that fail or
// fail_in_white has already been called, so the caller has only to stop. `what` picks the wording
// and `where` names the place in those lines that mention one.
bool DumpThread::report_read(Agreement outcome, ReadOf what, const QString &where,
                             int *settled_by_third) {
    if (outcome == Agreement::FirstTwo)
        return true;
    // Counted before the wording is chosen, so a settled serial number counts too, although
    // nothing is logged for it. Callers that keep no count pass null.
    if (outcome == Agreement::ByThird && settled_by_third)
        ++*settled_by_third;
    // Two flags tell the three remaining outcomes apart: when both are false, the three reads all
    // differed, which is what the last branch of each case reports.
    const bool no_answer = outcome == Agreement::ReadFailed;
    const bool settled = outcome == Agreement::ByThird;
    switch (what) {
    // The no-answer line gives the reason but not the place; `where` appears only when the reads
    // differed.
    case ReadOf::Menu:
        if (settled)
            emit msg(tr("Two reads at %1 differed; a third read settled it.").arg(where));
        else if (no_answer)
            fail(tr("Cannot read the menu: the device did not answer%1.").arg(call_reason()));
        else
            fail(tr("Cannot read the menu at %1: three reads gave three different answers. "
                    "Nothing was saved.")
                     .arg(where));
        break;
    // Place and reason go in through a single arg() call, which fills both markers in one pass;
    // with chained calls, a marker-like "%2" inside the place text would be replaced as well.
    case ReadOf::RomChunk:
        if (settled)
            emit msg(tr("Two reads at %1 differed; a third read settled it.").arg(where));
        else if (no_answer)
            fail(tr("Read error at %1: the device did not answer%2. Nothing was saved.")
                     .arg(where, call_reason()));
        else
            fail(tr("Read error at %1: three reads gave three different answers. Nothing "
                    "was saved.")
                     .arg(where));
        break;
    // Both areas are reported as one read, so `where` is not used here or in the backup case
    // below.
    case ReadOf::MapAreas:
        if (settled)
            emit msg(tr("Two reads of the map areas differed; a third read settled it."));
        else if (no_answer)
            fail(tr("Read error in the map areas: the device did not answer%1. Nothing was "
                    "saved.")
                     .arg(call_reason()));
        else
            fail(tr("Read error in the map areas: three reads gave three different answers. "
                    "Nothing was saved."));
        break;
    case ReadOf::MapAreasBackup:
        if (settled)
            emit msg(tr("Two reads of the map areas differed; a third read settled it."));
        else if (no_answer)
            fail(tr("Cannot back up the map areas: the device did not answer%1.")
                     .arg(call_reason()));
        else
            fail(tr("Cannot back up the map areas: three reads gave three different "
                    "answers."));
        break;
    // In the no-answer line the reason follows the place directly ("%1%2"), so any space or
    // punctuation between them has to come with the text of call_reason().
    case ReadOf::ChipsBackup:
        if (settled)
            emit msg(tr("Two reads of the cassette at %1 differed; a third read settled it.")
                         .arg(where));
        else if (no_answer)
            fail(tr("Cannot back up the flash chips: the device did not answer at %1%2.")
                     .arg(where, call_reason()));
        else
            fail(tr("Cannot back up the flash chips: three reads at %1 gave three different "
                    "answers.")
                     .arg(where));
        break;
    case ReadOf::SaveMemory:
        if (settled)
            emit msg(tr("Two reads of the save memory at %1 differed; a third read settled it.")
                         .arg(where));
        else if (no_answer)
            fail(tr("Read sram failed at %1: the device did not answer%2.")
                     .arg(where, call_reason()));
        else
            fail(tr("Read sram failed at %1: three reads gave three different answers. "
                    "Nothing was saved.")
                     .arg(where));
        break;
    // The disputed line says that nothing was written, which holds only if the caller makes this
    // read before its first write to the save memory.
    case ReadOf::SaveMemoryBackup:
        if (settled)
            emit msg(tr("Two reads of the save memory at %1 differed; a third read settled it.")
                         .arg(where));
        else if (no_answer)
            fail(tr("Cannot back up the save memory: the device did not answer at %1%2.")
                     .arg(where, call_reason()));
        else
            fail(tr("Cannot back up the save memory: three reads at %1 gave three different "
                    "answers. Nothing was written.")
                     .arg(where));
        break;
    // A settled serial number takes neither branch: nothing is logged and true is returned. The
    // disputed line promises that nothing was changed, so this read has to come before the
    // caller's first change.
    case ReadOf::Serial:
        // The update's long-standing line for a serial that did not arrive is white.
        if (no_answer)
            fail_in_white(tr("read serial number error."));
        else if (!settled)
            fail(tr("Three reads of the device's serial number gave three different answers; "
                    "nothing was changed."));
        break;
    }
    // FirstTwo has returned long before this point, so true here stands for ByThird alone.
    return settled;
}
