// Saving the cassette's ROM: every menu entry into a file named by its CRC-32, or the whole
// 4 MB into the one file the user chose.
#include "insight/hashes.h"
#include "link/commands.h"
#include "link/drive.h"
#include "link/menu_directory.h"
#include "link/sequences.h"
#include "link/system_error.h"
#include "link/transport.h"
#include "ops/agreed_read.h"
#include "ops/buffers.h"
#include "ops/cassette_contents.h"
#include "ops/dump_thread.h"
#include "ops/hash_along.h"
#include "ops/hex_text.h"
#include "ops/host_path.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

constexpr int WHOLE_CASSETTE_KB = ROM_SIZE / 1024;

// "cart.sfc", "cart.smc", "cart.bin" -> "cart"; names without a three-letter ending stay.
// Only the file's own name is cut: in "backup.1/a" the full stop belongs to a folder, and
// cutting there would put the files in the folder above.
QByteArray base_name(const QByteArray &path) {
    if (path.size() >= 4 && path.at(path.size() - 4) == '.' && !path.right(3).contains('/'))
        return path.left(path.size() - 4);
    return path;
}

// write_host_file reports 0 for an empty file too; an empty dump counts only if it is there.
bool saved(const char *path, uint32_t length, uint32_t written) {
    if (length > 0)
        return written == length;
    const HostFileInfo info(path_from_host(path));
    return info.exists() && info.isFile() && info.size() == 0;
}

} // namespace

// How dump_rom names its file: `name` as chosen (Dump 4MB), or `name` + "_" + the CRC-32 of the
// bytes + ".sfc" (Dump All), with ".partial" before ".sfc" for an entry that could not be read
// whole.
enum class DumpThread::RomFileName { AsChosen, ByCrc, ByCrcPartial };

// What a dump's reads came to, for the line that ends it.
struct DumpThread::DumpTally {
    int files_saved = 0;
    int chunks_settled_by_third = 0;
    // Dump All: the menu's signature and directory bytes, read as the chunks are.
    bool covers_menu = false;
    int menu_reads_settled_by_third = 0;
    // Each file saved, as the summary names it: "cart_e08af77c.sfc: GAME 2, 640 KB".
    QString folder;
    QStringList saved;
};

void DumpThread::dump_4mb() {
    const QString &file_name = inputs.file_name;
    emit msg(tr("Dump to: ") + file_name);
    flash_reset(CHIP0, answers.call());
    flash_reset(CHIP1, answers.call());
    const QByteArray name = host_path(file_name);
    DumpTally tally;
    const bool whole = dump_rom(name.constData(), menu::FIRST_ROM_BANK, WHOLE_CASSETTE_KB,
                                RomFileName::AsChosen, tally);
    report_verification(tally);
    verdict(whole ? 1 : 0);
}

void DumpThread::report_verification(const DumpTally &tally) {
    // A dump that saved nothing has nothing to vouch for; its last line is why it failed.
    if (tally.files_saved == 0)
        return;
    // Dump All's files are only as good as the menu's directory that said where and how long.
    const QString what =
        tally.covers_menu ? tr("the menu, its directory and every chunk") : tr("every chunk");
    if (!inputs.verify_reads)
        emit msg(tr("Not verified: %1 read once.").arg(what));
    else
        report_agreement(tally, what);
    // Among the hashes and headers of every file, where they went is easily lost.
    emit msg(
        tr("Saved in %1: %2.")
            .arg(QDir::toNativeSeparators(tally.folder),
                 tally.files_saved == 1 ? tr("1 file") : tr("%1 files").arg(tally.files_saved)));
    for (const QString &line : tally.saved)
        emit msg(line);
}

void DumpThread::report_agreement(const DumpTally &tally, const QString &what) {
    QStringList differed;
    if (tally.chunks_settled_by_third > 0)
        differed << (tally.chunks_settled_by_third == 1
                         ? tr("1 chunk")
                         : tr("%1 chunks").arg(tally.chunks_settled_by_third));
    if (tally.menu_reads_settled_by_third > 0)
        differed << (tally.menu_reads_settled_by_third == 1
                         ? tr("1 menu read")
                         : tr("%1 menu reads").arg(tally.menu_reads_settled_by_third));
    if (differed.isEmpty())
        emit msg(tr("Verified: %1 read twice and equal.").arg(what));
    else
        emit msg(tr("Verified: %1 read twice; %2 differed, and a third read agreed with one of "
                    "the two.")
                     .arg(what, differed.join(tr(" and "))));
}

void DumpThread::dump_all() {
    const QString &file_name = inputs.file_name;
    const bool verify_reads = inputs.verify_reads;
    emit msg(tr("Dump to: ") + file_name);
    flash_reset(CHIP0, answers.call());
    flash_reset(CHIP1, answers.call());

    DumpTally tally;
    tally.covers_menu = true;
    // The signature and the directory decide what is saved, from where and how much: one
    // garbled byte would save a game at half its size or from the wrong place. They are read
    // as the chunks are, and all of them before the first file is saved. A device that stopped
    // answering must not pass for a cassette without a menu, nor its zero bytes for a
    // directory.
    const auto read_menu = [&](uint32_t address, uint8_t *out, uint32_t length) {
        const auto read = [&](uint8_t *into) {
            if (length != 1)
                return cassette_read(address, into, length, answers.call()) == length;
            LinkStatus *why = answers.call();
            *into = cassette_read_byte(address, why);
            return why->ok();
        };
        uint8_t second[menu::SIGNATURE_LENGTH], third[menu::SIGNATURE_LENGTH];
        const Agreement agreement = verify_reads
                                        ? read_agreed(out, second, third, length, read)
                                        : (read(out) ? Agreement::FirstTwo : Agreement::ReadFailed);
        return report_read(agreement, ReadOf::Menu, hex_address(address),
                           &tally.menu_reads_settled_by_third);
    };

    char signature[menu::SIGNATURE_LENGTH];
    if (!read_menu(menu::SIGNATURE_ADDRESS, reinterpret_cast<uint8_t *>(signature),
                   menu::SIGNATURE_LENGTH)) {
        verdict(0);
        return;
    }
    if (std::memcmp(signature, menu::SIGNATURE, menu::SIGNATURE_LENGTH) != 0) {
        fail(tr("No menu found,maybe it's a simple game cartridge."));
        // After a Flash of one game this is what every such cassette looks like.
        emit msg(tr("Dump 4MB saves the whole cassette, whatever it holds."));
        verdict(0);
        return;
    }

    // All 7 index bytes are read, whatever the first ones hold.
    uint8_t index[menu::SLOTS];
    for (int k = 0; k < menu::SLOTS; ++k) {
        if (!read_menu(menu::DIRECTORY + k * menu::SLOT_STRIDE, &index[k], 1)) {
            verdict(0);
            return;
        }
    }
    const int count = menu::count_entries(index);
    // The entries' own bytes: where each starts, how long it is, its save code.
    uint8_t start_slot[menu::SLOTS], size_units[menu::SLOTS], save[menu::SLOTS];
    for (int i = 0; i < count; ++i) {
        const uint32_t entry = menu::DIRECTORY + i * menu::SLOT_STRIDE;
        if (!read_menu(entry + menu::SLOT_START, &start_slot[i], 1) ||
            !read_menu(entry + menu::SLOT_SIZE, &size_units[i], 1) ||
            !read_menu(entry + menu::SLOT_SAVE, &save[i], 1)) {
            verdict(0);
            return;
        }
    }
    // %n takes no negative count: a directory without even the menu's own entry finds -1.
    const int games = count - 1;
    emit msg(
        tr("Find %n games.", nullptr, games).replace(QLatin1String("%n"), QString::number(games)));
    // Not even the menu's own entry: a Dump All that saved nothing has not succeeded.
    if (count == 0) {
        fail(tr("The menu lists no entries; nothing was saved."));
        verdict(0);
        return;
    }

    const QByteArray base = base_name(host_path(file_name));
    // Every way out after the first read of a game ends with the verification line.
    const auto finish = [&](int outcome) {
        report_verification(tally);
        verdict(outcome);
    };
    // Entries that could not be saved whole are logged and passed over, so that the rest is
    // still saved; the run then does not count as a success.
    bool every_entry_whole = true;
    for (int i = 0; i < count; ++i) {
        const menu::EntryPlan plan = menu::plan_entry(i, start_slot[i], size_units[i]);
        emit msg(tr("Game %1 address: %2").arg(i).arg(plan.bank));
        emit msg(tr("Game %1 size: %2").arg(i).arg(plan.size_kb));
        emit msg(tr("Game %1 save: %2").arg(i).arg(save[i] >> 3));
        emit msg(QString());

        if (plan.outside) {
            fail(tr("Game %1 starts past the end of the cassette (bank %2); it is not dumped.")
                     .arg(i)
                     .arg(plan.bank));
            every_entry_whole = false;
            continue;
        }
        // An empty file would look like a game that was saved; there is nothing to save.
        if (plan.dump_kb == 0) {
            fail(tr("Game %1 is listed with size 0; no file is saved for it.").arg(i));
            every_entry_whole = false;
            continue;
        }
        // What the cassette holds of such an entry is still saved, but under a name that
        // does not pass it off as the whole game.
        if (plan.clamped) {
            fail(tr("Game %1 reaches past the end of the cassette; only its first %2 KB are "
                    "dumped, into a file marked .partial.")
                     .arg(i)
                     .arg(plan.dump_kb));
            every_entry_whole = false;
        }
        // The later entries would fail the same way (device gone, directory not writable):
        // the first failure ends the run.
        if (!dump_rom(base.constData(), plan.bank, plan.dump_kb,
                      plan.clamped ? RomFileName::ByCrcPartial : RomFileName::ByCrc, tally)) {
            finish(0);
            return;
        }
    }
    if (!every_entry_whole) {
        emit err(tr("Not every game could be saved whole."));
        finish(0);
        return;
    }
    finish(1);
}

bool DumpThread::dump_rom(const char *name, unsigned first_bank, int size_kb, RomFileName naming,
                          DumpTally &tally) {
    const bool verify_reads = inputs.verify_reads;
    emit msg(tr("Dumping %1 ...").arg(path_from_host(name)));
    emit set_progress(0, 1);

    size_kb = std::max(size_kb, 0);
    if (size_kb > menu::readable_kb(first_bank)) {
        // Callers keep within the cassette; this guards the buffer should one ever not.
        fail(tr("Cannot dump %1 KB from bank %2: that reaches past the end of the cassette.")
                 .arg(size_kb)
                 .arg(first_bank));
        return false;
    }

    const uint32_t length = uint32_t(size_kb) * 1024;
    const uint32_t first_address = first_bank << 16;
    // The other reads of a verified chunk; the agreed bytes go to the transfer buffer.
    uint8_t *const second = readback_buffer;
    uint8_t *const third = readback_buffer + READ_CHUNK;
    // Each chunk is hashed once it is final; the CRC-32 names the file, and all go to the log.
    HashAlong hashing;
    for (uint32_t done = 0; done < length;) {
        if (cancel_requested())
            return false;
        const uint32_t chunk = std::min(READ_CHUNK, length - done);
        const uint32_t address = first_address + done;
        // A chunk that did not arrive leaves older bytes in the buffer: nothing is saved then.
        const auto read = [&](uint8_t *into) {
            return cassette_read(address, into, chunk, answers.call()) == chunk;
        };
        const Agreement agreement =
            verify_reads
                ? read_agreed(transfer_buffer + done, second, third, chunk, read)
                : (read(transfer_buffer + done) ? Agreement::FirstTwo : Agreement::ReadFailed);
        if (!report_read(agreement, ReadOf::RomChunk, hex_address(address),
                         &tally.chunks_settled_by_third))
            return false;
        hashing.add(transfer_buffer + done, chunk);
        done += chunk;
        emit set_progress(int(done), int(length));
    }
    emit msg(tr("Dump rom success."));

    const insight::Hashes hashes = hashing.result();
    QByteArray path = name;
    if (naming != RomFileName::AsChosen) {
        path += '_' + hashes.crc32_hex();
        if (naming == RomFileName::ByCrcPartial)
            path += ".partial";
        path += ".sfc";
    }

    clear_system_error();
    // Where a save that failed after the old file was gone kept the new one.
    std::string kept_at;
    const uint32_t written = write_host_file(path.constData(), transfer_buffer, length, &kept_at,
                                             [this] { return cancel_asked(); });
    const int why = last_system_error();
    if (!saved(path.constData(), length, written)) {
        // One substitution: a "%2" in the path must show as it is.
        fail(tr("Cannot write file %1%2.").arg(path_from_host(path), reason(why)));
        const QString kept = kept_copy_line(kept_at);
        if (!kept.isEmpty())
            emit err(kept);
        return false;
    }
    // One substitution for both: a '%' in the path must not be taken for a place holder.
    emit msg(
        tr("Save rom to file %1(%2 bytes)").arg(path_from_host(path), QString::number(written)));
    ++tally.files_saved;
    // Made absolute from the working folder's own name, which QFileInfo may spell otherwise.
    const QFileInfo saved_as(absolute_host_path(path_from_host(path)));
    tally.folder = saved_as.path();
    const CassetteContents contents = image_contents(transfer_buffer, length);
    QString title;
    if (contents.kind == CassetteContents::Kind::Menu)
        title = length <= uint32_t(menu::MENU_ENTRY_KB) * 1024
                    ? tr("the menu")
                    : tr("the whole cassette, %1").arg(contents.held_text());
    else if (contents.kind == CassetteContents::Kind::Game)
        title = contents.games.front().title;
    else
        title = tr("no game header");
    tally.saved
        << tr("%1: %2, %3 KB").arg(saved_as.fileName(), title, QString::number(length / 1024));
    report_image(path_from_host(path), transfer_buffer, length, &hashes);
    return true;
}
